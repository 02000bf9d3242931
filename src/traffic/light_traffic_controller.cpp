/*
 * Runs a traffic light as an endless routine and converts light states and stop bar directions to
 * and from names. Awake loads both sprites and reads the starting state, so it must come before
 * OnEnable starts ChangeState. Each pass there tells the handlers, then awaits one phase routine,
 * which shows its sprite, waits and sets currentState, the value that picks the next phase.
 */
#include "traffic/light_traffic_controller.h"

#include <fmt/format.h>

#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/sprite_renderer.h"

namespace {

// Indexed by the enumeration's value, so the order must follow StopBarDirection, and the spelling
// must stay as level files have it.
constexpr std::string_view kStopBarDirectionNames[] = {"stopBarVerticle", "stopBarHorizontal"};

bool SameImage(const engine::Sprite& a, const engine::Sprite& b) {
    // Two empty sprites do not match, so a sprite that failed to load is not taken for a renderer
    // without an image.
    return a.image && a.image == b.image;
}

}  // namespace

std::string_view TrafficLightStateName(TrafficLightState state) {
    switch (state) {
        case TrafficLightState::Red:
            return "Red";
        case TrafficLightState::Green:
            return "Green";
        case TrafficLightState::Yellow:
            return "Yellow";
    }
    return "";
}

std::span<const std::string_view> StopBarDirectionNames() {
    return kStopBarDirectionNames;
}

std::string_view StopBarDirectionName(StopBarDirection direction) {
    const auto i = static_cast<size_t>(direction);
    // A negative value turns into a huge size_t, so this one comparison rejects both ends.
    return i < std::size(kStopBarDirectionNames) ? kStopBarDirectionNames[i] : std::string_view();
}

std::optional<StopBarDirection> ParseStopBarDirection(std::string_view text) {
    for (size_t i = 0; i < std::size(kStopBarDirectionNames); ++i)
        if (kStopBarDirectionNames[i] == text) return static_cast<StopBarDirection>(i);
    return std::nullopt;
}

void LightTrafficController::Awake() {
    spriteRenderer = GetComponent<engine::SpriteRenderer>();
    if (engine::Assets* assets = engine().module<engine::Assets>()) {
        redTrafficLight = assets->LoadSprite(kRedSpritePath);
        greenTrafficLight = assets->LoadSprite(kGreenSpritePath);
    }
    // Written as a negation so that NaN is caught too; "<= 0" would let it through.
    if (!(stateChangeDelay > 0)) {
        // A phase of no time would switch the light forever within one frame.
        engine::Debug::LogError(
            fmt::format("LightTrafficController on '{}': stateChangeDelay {} is not above 0; "
                        "using {} s",
                        gameObject().name(), stateChangeDelay, kDefaultDelaySeconds));
        stateChangeDelay = kDefaultDelaySeconds;
    }
    // Must follow the loading above, because GetStatus compares against those two images.
    currentState = GetStatus();
}

void LightTrafficController::OnEnable() {
    StartRoutine(ChangeState());
}

TrafficLightState LightTrafficController::GetStatus() const {
    const engine::SpriteRenderer* renderer = spriteRenderer.get();
    // Yellow is not Red, so ChangeState begins with a green phase in this case.
    if (!renderer) return TrafficLightState::Yellow;
    if (SameImage(renderer->sprite(), greenTrafficLight)) return TrafficLightState::Green;
    if (SameImage(renderer->sprite(), redTrafficLight)) return TrafficLightState::Red;
    return TrafficLightState::Yellow;
}

void LightTrafficController::SetGreen() {
    currentState = TrafficLightState::Green;
    Show(greenTrafficLight);
}

void LightTrafficController::SetRed() {
    currentState = TrafficLightState::Red;
    Show(redTrafficLight);
}

engine::Routine LightTrafficController::ChangeState() {
    while (true) {
        // A copy: a handler may add or remove handlers.
        auto handlers = onLightChanged_;
        // A handler removed during this loop is still called in this pass; one added is first
        // called in the next.
        for (auto& [id, handler] : handlers) handler(currentState);
        if (currentState == TrafficLightState::Red)
            co_await WaitForGreen();
        else
            co_await WaitForRed();
    }
}

engine::Routine LightTrafficController::WaitForGreen() {
    currentState = TrafficLightState::Red;
    Show(redTrafficLight);
    co_await engine::Wait(stateChangeDelay);
    SetGreen();
}

engine::Routine LightTrafficController::WaitForRed() {
    currentState = TrafficLightState::Green;
    Show(greenTrafficLight);
    // Counts whole seconds: a delay of 2.5 goes 1.5, 0.5, -0.5 and so lasts 3 s, while the red
    // phase lasts 2.5 s.
    float timeLeft = stateChangeDelay;
    while (timeLeft > 0) {
        co_await engine::Wait(1);
        timeLeft -= 1;
    }
    SetRed();
}

int32_t LightTrafficController::AddOnLightChanged(LightChangedEventHandler handler) {
    const int32_t id = nextHandlerId_++;
    onLightChanged_.emplace_back(id, std::move(handler));
    return id;
}

void LightTrafficController::RemoveOnLightChanged(int32_t id) {
    std::erase_if(onLightChanged_, [id](const auto& entry) { return entry.first == id; });
}

void LightTrafficController::Show(const engine::Sprite& sprite) {
    engine::SpriteRenderer* renderer = spriteRenderer.get();
    // With no renderer or an empty sprite the picture stays as it is, but the state and timing
    // carry on.
    if (renderer && sprite) renderer->SetSprite(sprite);
}
