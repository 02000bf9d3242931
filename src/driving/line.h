#pragma once
// Lets the player draw, with one finger, the path that one car will drive. A stroke belongs to the car
// only if it starts within half a unit of it; it grows by points more than a tenth of a unit apart while
// it stays inside the map, and lifting the finger completes the line. When the last car's line is
// complete, every car starts half a second later.
#include <map>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace engine {
class Input;
class LineRenderer;
}  // namespace engine

class FollowPathManager;
class MapManager;
class TutorialManager;

class Line : public engine::Component {
  public:
    static constexpr float kStartRadius = 0.5f;
    static constexpr float kPointSpacing = 0.1f;
    static constexpr float kStartDelaySeconds = 0.5f;
    static constexpr const char* kMapTag = "Map";

    void Awake() override;
    void OnEnable() override;
    // The spawner hands over the car list after spawning, so the car's draw status is set here as well.
    void Start() override;
    void Update() override;

    void SetFollowPathManager(FollowPathManager* manager);
    FollowPathManager* GetFollowPathManager() const { return followPathManager.get(); }

    // The three phases of a stroke; positions in screen pixels.
    void GetStartClick(engine::Vec2 touchPosition);
    void GetMoveClick(engine::Vec2 touchPosition);
    void GetClickComplete();
    bool IsLineInsideMapBounds(engine::Vec3 startPoint2D, engine::Vec3 endPoint2D,
                               const std::string& targetTag);
    engine::Routine StartCars();

    // Set from outside, it makes the line ignore touches without counting it as drawn.
    bool IsLineCompleted() const { return isLineCompleted; }
    void SetIsLineCompleted(bool value) { isLineCompleted = value; }

  private:
    void MarkCarsDrawable();
    // Whether this line draws the cue for a stroke that begins away from the cars.
    bool ShowsStartCue(engine::Vec3 touchWorld) const;
    engine::Vec3 ToWorld(engine::Vec2 screenPx) const;
    engine::SceneObject* Car() const;

    engine::Handle<engine::LineRenderer> lineRenderer;
    engine::Handle<TutorialManager> tutorialManager;
    engine::Handle<FollowPathManager> followPathManager;
    std::map<std::string, bool> _carDrawStatus;
    bool isLineCompleted = false;
    engine::Handle<MapManager> mapManager;
    engine::Vec3 _previousPos;
    bool stopDrawLine = true;
    int32_t touchId = -1;
    engine::Input* input = nullptr;  // the engine's module, which outlives every scene
};
