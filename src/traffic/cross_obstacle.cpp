#include "traffic/cross_obstacle.h"

#include <cmath>

#include <fmt/format.h>

#include "effects/sprite_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/sprite_renderer.h"
#include "traffic/bot_car_controller.h"

namespace {

// Faces the walker along its crossing: the sideways frames mirrored when it walks towards +x, the
// up-and-down frames turned over when it walks down.
void FaceWalker(engine::SceneObject& walker, engine::Vec3 direction) {
    auto* sprite = walker.GetComponent<engine::SpriteRenderer>();
    auto* animation = walker.GetComponent<Animation::SpriteAnimation>();
    const bool sideways = std::fabs(direction.x) > std::fabs(direction.y);
    if (animation)
        animation->SetStatusAnimation(sideways ? Animation::StatusAnimation::RunLeftOrRight
                                               : Animation::StatusAnimation::RunTopOrDown);
    if (sprite) sprite->SetFlipX(sideways && direction.x > 0);
    walker.transform().SetRotation(!sideways && direction.y < 0 ? 180.0f : 0.0f);
}

}  // namespace

void HumanCrossObstacle::Awake() {
    engine::SceneObject* light = lightTraffic.get();
    lightTrafficController = light ? light->GetComponent<LightTrafficController>() : nullptr;
}

void HumanCrossObstacle::LateUpdate() {
    const LightTrafficController* light = lightTrafficController.get();
    if (!light) {
        if (!missingLightLogged_)
            engine::Debug::LogError(
                fmt::format("HumanCrossObstacle on '{}': its light has no "
                            "LightTrafficController; nobody crosses here",
                            gameObject().name()));
        missingLightLogged_ = true;
        return;
    }
    if (light->currentState == TrafficLightState::Green) {
        if (humanObstacle) {
            RemoveWalker();
        }
    } else if (light->currentState == TrafficLightState::Red && !hasInstantiated) {
        if (!humanTemplate) return;
        humanObstacle = scene().Instantiate(humanTemplate, transform().position(), 0);
        if (!humanObstacle) return;
        // The walker is moved by the crossing, not by a route of its own; a car can still knock it aside.
        walkerBot_ = humanObstacle->GetComponent<BotCarController>();
        if (BotCarController* bot = walkerBot_.get()) bot->isMoving = false;
        hasInstantiated = true;
        StartRoutine(MoveAcrossCrosswalk());
    }
}

void HumanCrossObstacle::OnDisable() {
    if (humanObstacle) RemoveWalker();
}

void HumanCrossObstacle::RemoveWalker() {
    if (engine::SceneObject* walker = humanObstacle.get()) engine().Destroy(*walker);
    humanObstacle = nullptr;
    hasInstantiated = false;
}

engine::Routine HumanCrossObstacle::MoveAcrossCrosswalk() {
    const engine::Vec3 start = transform().position();
    const engine::SceneObject* far = crosswalk.get();
    const engine::Vec3 end = far ? far->transform().position() : start;
    const float distance = engine::Vec3::Distance(start, end);
    const LightTrafficController* light = lightTrafficController.get();
    const float totalTime = light ? light->stateChangeDelay : LightTrafficController::kDefaultDelaySeconds;
    if (!(distance > 0) || !(totalTime > 0)) {
        // No crossing to walk: the walk is over at once (rather than dividing nothing by nothing).
        RemoveWalker();
        co_return;
    }
    moveSpeed = distance / totalTime;
    const double startTime = engine().clock().time();
    if (engine::SceneObject* walker = humanObstacle.get()) FaceWalker(*walker, end - start);
    while (true) {
        const double now = engine().clock().time();
        engine::SceneObject* walker = humanObstacle.get();
        if (now >= startTime + totalTime || !hasInstantiated || !walker) {
            RemoveWalker();
            co_return;
        }
        // A knocked walker is left to slide and fade where the car sent it.
        const BotCarController* bot = walkerBot_.get();
        if (!bot || !bot->knocked()) {
            const float t = engine::Clamp01(static_cast<float>((now - startTime) / totalTime));
            walker->transform().SetPosition(start + (end - start) * t);
        }
        co_await engine::NextFrame();
    }
}
