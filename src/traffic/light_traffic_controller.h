#pragma once
// A traffic light: switches between red and green forever on a fixed timer and shows the matching sprite.
// Nothing stops at it; its stop bars watch who drives through on red, and its crossings let people walk
// while it is red. Its first state is read from the sprite it was authored with.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace engine {
class SpriteRenderer;
}

enum class TrafficLightState : int32_t {
    Red = 0,
    Green = 1,
    Yellow = 2,  // the authored sprite was neither red nor green; left at the first switch
};

// A stop bar's orientation; it picks the route of the police car that a red-light run sends.
enum class StopBarDirection : int32_t {
    stopBarVerticle = 0,
    stopBarHorizontal = 1,
};

std::string_view TrafficLightStateName(TrafficLightState state);
// Names in value order, as authored in level files.
std::span<const std::string_view> StopBarDirectionNames();
std::string_view StopBarDirectionName(StopBarDirection direction);
std::optional<StopBarDirection> ParseStopBarDirection(std::string_view text);

class LightTrafficController : public engine::Component {
  public:
    static constexpr const char* kRedSpritePath = "Sprites/LightStatus/redTraffic";
    static constexpr const char* kGreenSpritePath = "Sprites/LightStatus/greenTraffic";
    static constexpr float kDefaultDelaySeconds = 3;

    using LightChangedEventHandler = std::function<void(TrafficLightState newState)>;

    // Seconds of a red phase, and the count-down start of a green phase (which lasts whole seconds).
    float stateChangeDelay = kDefaultDelaySeconds;
    TrafficLightState currentState = TrafficLightState::Red;
    engine::Handle<engine::SpriteRenderer> spriteRenderer;
    engine::Sprite redTrafficLight;
    engine::Sprite greenTrafficLight;

    void Awake() override;
    void OnEnable() override;

    // Green when the renderer shows the green image, else Red when it shows the red one, else Yellow.
    // Images are compared, not sprites: the level draws them at its own pixels per unit.
    TrafficLightState GetStatus() const;
    void SetGreen();
    void SetRed();

    engine::Routine ChangeState();
    engine::Routine WaitForGreen();
    engine::Routine WaitForRed();

    // Raised before each phase with the state that phase shows (the first time, with the state read on
    // creation). Returns the id to remove the handler with.
    int32_t AddOnLightChanged(LightChangedEventHandler handler);
    void RemoveOnLightChanged(int32_t id);

  private:
    void Show(const engine::Sprite& sprite);

    std::vector<std::pair<int32_t, LightChangedEventHandler>> onLightChanged_;
    int32_t nextHandlerId_ = 1;
};
