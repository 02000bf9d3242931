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
struct Touch;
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

    // Set from outside, it makes the line ignore touches without counting it as drawn. A touch held
    // across the change is dropped: the line would otherwise miss its end and wait for it forever.
    bool IsLineCompleted() const { return isLineCompleted; }
    void SetIsLineCompleted(bool value) {
        isLineCompleted = value;
        touchId = -1;
    }

    // Redraw before the start: a line the player completed (not one held back from outside) can be
    // cleared until the cars start, by a tap on its car or by the undo button. Clearing takes it off the
    // completion count and calls off a start that was waiting.
    bool CanRedraw() const;
    void ClearDrawnLine();
    // The frame the player completed the line on (0 when not completed by drawing); undo clears the
    // latest, and one stroke that completed two lines clears both.
    long long CompletedFrame() const { return completedFrame_; }
    // Gives every car of the level its path at once: the end of the start delay, and the Go button.
    void HandPathsToCars();
    // Whether this line waits out the start delay before handing the paths over.
    bool StartPending() const { return startPending_; }
    // With the "Start with a Go button" setting the last line starts nothing: the Go button does.
    void SetStartWithGoButton(bool on) { startWithGoButton_ = on; }

  private:
    void MarkCarsDrawable();
    // Whether this line draws the cue for a stroke that begins away from the cars.
    bool ShowsStartCue(engine::Vec3 touchWorld) const;
    engine::Vec3 ToWorld(engine::Vec2 screenPx) const;
    engine::SceneObject* Car() const;
    // A touch that begins on the car of a completed line clears the line; true when it did.
    bool TakeRedrawTap(const engine::Touch& touch);
    bool CarsStarted() const;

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
    long long completedFrame_ = 0;
    bool startPending_ = false;
    bool startWithGoButton_ = false;
    engine::RoutineId startRoutine_;
};
