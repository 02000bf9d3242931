/*
 * Turns touch 0 into a list of world points held by the line's FollowPathManager and mirrored in a
 * line renderer. Update routes each touch phase to GetStartClick, GetMoveClick or
 * GetClickComplete, with touchId tying the stroke to one finger. Completion asks the round whether
 * the paths are drawn and, if so, waits in StartCars before HandPathsToCars, unless a Go button is
 * to start them. ClearDrawnLine takes a completed line back, which works only while no car has
 * started.
 */
#include "driving/line.h"

#include "driving/collision_box.h"
#include "driving/follow_path.h"
#include "driving/follow_path_manager.h"
#include "driving/start_cue.h"
#include "level/map_manager.h"
#include "outcome/level_round.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "progress/util/saved_entries.h"
#include "ui/tutorial_manager.h"

void Line::Awake() {
    tutorialManager = engine().FindObjectOfType<TutorialManager>();
    lineRenderer = GetComponent<engine::LineRenderer>();
    mapManager = engine().FindObjectOfType<MapManager>();
    input = engine().module<engine::Input>();
    startWithGoButton_ = Util::SavedEntries::StartWithGoButton();
}

void Line::OnEnable() {
    MarkCarsDrawable();
}

void Line::Start() {
    MarkCarsDrawable();
}

// Entries are keyed by object name, so cars with the same name share one entry.
void Line::MarkCarsDrawable() {
    FollowPathManager* manager = followPathManager.get();
    if (!manager) return;
    for (auto& car : manager->Cars())
        if (engine::SceneObject* c = car.get()) _carDrawStatus[c->name()] = true;
}

void Line::SetFollowPathManager(FollowPathManager* manager) {
    followPathManager = manager;
}

engine::SceneObject* Line::Car() const {
    FollowPathManager* manager = followPathManager.get();
    FollowPath* car = manager ? manager->currentCar.get() : nullptr;
    return car ? &car->gameObject() : nullptr;
}

engine::Vec3 Line::ToWorld(engine::Vec2 screenPx) const {
    engine::Camera* camera = engine::Camera::main(engine());
    // Without a main camera the pixel coordinates pass through unchanged.
    if (!camera) return {screenPx.x, screenPx.y, 0};
    engine::Vec3 w = camera->ScreenToWorldPoint({screenPx.x, screenPx.y, camera->nearClipPlane()});
    return {w.x, w.y, 0};
}

void Line::Update() {
    // A completed line with frame 0 was held from outside and ignores touches; one with a frame
    // set was drawn by the player and still listens for a redraw tap.
    if (!input || (isLineCompleted && completedFrame_ == 0)) return;
    if (input->touchCount() == 0) return;
    const engine::Touch& touch = input->GetTouch(0);
    if (isLineCompleted) {
        TakeRedrawTap(touch);
        return;
    }
    FollowPathManager* manager = followPathManager.get();
    const bool hasPoints = manager && !manager->Points().empty();
    if (touch.phase == engine::TouchPhase::Began && touchId == -1) {
        touchId = touch.fingerId;
        GetStartClick(touch.position);
    } else if (touch.phase == engine::TouchPhase::Moved && hasPoints && touch.fingerId == touchId) {
        GetMoveClick(touch.position);
    } else if (touch.phase == engine::TouchPhase::Ended && touch.fingerId == touchId) {
        // A stroke that never got a point only frees the finger, so the player can try again.
        if (hasPoints) GetClickComplete();
        touchId = -1;
    }
}

void Line::GetStartClick(engine::Vec2 touchPosition) {
    FollowPathManager* manager = followPathManager.get();
    engine::SceneObject* car = Car();
    if (!manager || !car) return;
    engine::Vec3 p = ToWorld(touchPosition);
    float d = engine::Vec3::Distance(p, car->transform().position());
    if (d <= kStartRadius) {
        auto& points = manager->Points();
        engine::LineRenderer* strip = lineRenderer.get();
        if (!points.empty()) {
            // The new start replaces the last stored point instead of adding to the list.
            points.pop_back();
            if (strip) {
                strip->SetPositionCount(static_cast<int>(points.size()));
                strip->SetPositions(points);
            }
        }
        points.push_back(p);
        if (strip) {
            strip->SetPositionCount(static_cast<int>(points.size()));
            strip->SetPosition(static_cast<int>(points.size()) - 1, p);
        }
        _previousPos = p;
        _carDrawStatus[car->name()] = true;
    } else {
        // Blocks GetMoveClick for this car until a later touch starts within the radius.
        _carDrawStatus[car->name()] = false;
        engine::Debug::Log("Start point too far from the car" + car->name());
        if (ShowsStartCue(p)) StartCue::Spawn(scene(), p, kStartRadius);
    }
}

bool Line::ShowsStartCue(engine::Vec3 touchWorld) const {
    MapManager* manager = mapManager.get();
    if (!manager) return true;
    // Every line reads the same touch: the first line still drawing speaks for all, and only when the
    // touch is near none of the cars that can still be drawn for.
    const Line* owner = nullptr;
    for (auto& path : manager->FollowPaths()) {
        FollowPathManager* other = path.get();
        Line* line = other ? other->GetComponent<Line>() : nullptr;
        if (!line || line->isLineCompleted) continue;
        // The loop goes on after the owner is found, because a later open line whose car is near
        // the touch still suppresses the cue. With two open lines and a touch near neither, both
        // pick the first, so one ring appears, not two.
        if (!owner) owner = line;
        if (engine::SceneObject* car = line->Car();
            car && engine::Vec3::Distance(touchWorld, car->transform().position()) <= kStartRadius)
            return false;
    }
    return owner == this;
}

void Line::GetMoveClick(engine::Vec2 touchPosition) {
    FollowPathManager* manager = followPathManager.get();
    engine::SceneObject* car = Car();
    if (!manager || !car || manager->Points().empty()) return;
    // stopDrawLine is true while drawing may go on. Once a point falls outside the map it turns
    // false and stays so until ClearDrawnLine; lifting the finger still completes the line with
    // the points stored so far.
    if (!_carDrawStatus[car->name()] || !stopDrawLine) return;
    engine::Vec3 p = ToWorld(touchPosition);
    auto& points = manager->Points();
    engine::Vec3 last = points.back();
    bool inside = IsLineInsideMapBounds(_previousPos, p, kMapTag);
    stopDrawLine = inside;
    // Distance is measured from the last stored point, so slow movement adds up: a touch 0.06 away
    // is skipped, the next at 0.12 is stored.
    if (engine::Vec3::Distance(p, last) > kPointSpacing && inside) {
        _previousPos = p;
        points.push_back(p);
        if (engine::LineRenderer* strip = lineRenderer.get()) {
            strip->SetPositionCount(static_cast<int>(points.size()));
            strip->SetPosition(static_cast<int>(points.size()) - 1, p);
        }
    }
}

bool Line::IsLineInsideMapBounds(engine::Vec3 startPoint2D, engine::Vec3 endPoint2D,
                                 const std::string& targetTag) {
    engine::SceneObject* map = engine().FindWithTag(targetTag);
    std::optional<engine::Bounds> box = map ? CollisionBoxBounds(*map) : std::nullopt;
    if (!box) {
        engine::Debug::LogError("No BoxCollider2D found on the object with tag " + targetTag);
        return false;
    }
    bool startInside = box->Contains(startPoint2D);
    bool endInside = box->Contains(endPoint2D);
    // A box is convex, so two ends inside mean the whole segment is inside.
    return startInside && endInside;
}

void Line::GetClickComplete() {
    isLineCompleted = true;
    completedFrame_ = engine().clock().frameCount();
    MapManager* manager = mapManager.get();
    if (!manager) return;
    if (manager->Round().PathDrawn()) {
        if (TutorialManager* tutorial = tutorialManager.get()) tutorial->setActiveTut();
        if (startWithGoButton_) return;
        // The flag and the routine sit on the line that completed the set, which is why
        // ClearDrawnLine searches the other lines too.
        startPending_ = true;
        startRoutine_ = StartRoutine(StartCars());
    }
}

engine::Routine Line::StartCars() {
    co_await engine::Wait(kStartDelaySeconds);
    // Cleared before the paths go out, since there is no longer a wait to call off.
    startPending_ = false;
    HandPathsToCars();
}

void Line::HandPathsToCars() {
    MapManager* manager = mapManager.get();
    if (!manager) return;
    // A copy, so that nothing a car does on receiving its path can disturb the loop.
    std::vector<engine::Handle<FollowPathManager>> paths = manager->FollowPaths();
    // Cars that have started are skipped, so a second call does not hand them a path again.
    for (auto& path : paths)
        if (FollowPathManager* p = path.get(); p && !p->HasStarted()) p->PathCompleted();
}

bool Line::CarsStarted() const {
    MapManager* manager = mapManager.get();
    if (!manager) return false;
    for (auto& path : manager->FollowPaths())
        if (FollowPathManager* p = path.get(); p && p->HasStarted()) return true;
    return false;
}

bool Line::CanRedraw() const {
    return isLineCompleted && completedFrame_ != 0 && !CarsStarted();
}

bool Line::TakeRedrawTap(const engine::Touch& touch) {
    if (touch.phase != engine::TouchPhase::Began || touchId != -1 || !CanRedraw()) return false;
    engine::SceneObject* car = Car();
    if (!car || engine::Vec3::Distance(ToWorld(touch.position), car->transform().position()) > kStartRadius)
        return false;
    // Comes before the finger is claimed, because clearing resets touchId to -1.
    ClearDrawnLine();
    // The tap itself draws nothing: the line follows this finger, with no points, until it lifts.
    touchId = touch.fingerId;
    if (engine::SceneObject* c = Car()) _carDrawStatus[c->name()] = false;
    return true;
}

void Line::ClearDrawnLine() {
    // Also keeps the count right: a second call finds isLineCompleted false and returns, so one
    // completion is subtracted once.
    if (!CanRedraw()) return;
    MapManager* manager = mapManager.get();
    if (manager) {
        for (auto& path : manager->FollowPaths()) {
            Line* line = path ? path->GetComponent<Line>() : nullptr;
            if (line && line->startPending_) {
                // The routine is stopped on the line that started it, which may not be the one
                // being cleared.
                line->StopRoutine(line->startRoutine_);
                line->startPending_ = false;
            }
        }
        manager->SetLineUserDraw(manager->LineUserDraw() - 1);
    }
    if (FollowPathManager* paths = followPathManager.get()) paths->Points().clear();
    if (engine::LineRenderer* strip = lineRenderer.get()) strip->SetPositionCount(0);
    isLineCompleted = false;
    completedFrame_ = 0;
    stopDrawLine = true;
    touchId = -1;
}
