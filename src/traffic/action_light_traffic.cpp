/*
 * Keeps a red flag in step with a traffic light and, when a player enters the trigger while the
 * flag is set, has the level's PoliceBehaviour start a pursuit. The trigger handler reads the flag
 * and not the light, so it acts on the state seen in the last LateUpdate.
 */
#include "traffic/action_light_traffic.h"

#include <fmt/format.h>

#include "level/level_markers.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider2d.h"
#include "traffic/police_behaviour.h"

void ActionLightTraffic::Awake() {
    engine::SceneObject* light = lightTraffic.get();
    lightTrafficController = light ? light->GetComponent<LightTrafficController>() : nullptr;
    if (!lightTrafficController)
        engine::Debug::LogError(
            fmt::format("ActionLightTraffic on '{}': its light has no LightTrafficController; "
                        "the stop bar never sees red",
                        gameObject().name()));
    policeBehaviour = engine().FindObjectOfType<PoliceBehaviour>();
}

// States other than red and green leave the flag as it was, so after green the bar stays open
// until the light is actually red.
void ActionLightTraffic::LateUpdate() {
    const LightTrafficController* light = lightTrafficController.get();
    if (!light) return;
    if (light->currentState == TrafficLightState::Red)
        isRed = true;
    else if (light->currentState == TrafficLightState::Green)
        isRed = false;
}

void ActionLightTraffic::OnTriggerEnter2D(engine::Collider2D& other) {
    CheckCodition(other.gameObject());
}

void ActionLightTraffic::CheckCodition(engine::SceneObject& other) {
    if (!isRed) return;
    if (!other.CompareTag(TagName(Tag::Player))) return;
    // Searched again when Awake found none or the one it found has been removed.
    if (!policeBehaviour) policeBehaviour = engine().FindObjectOfType<PoliceBehaviour>();
    PoliceBehaviour* police = policeBehaviour.get();
    if (!police) {
        if (!missingPursuitLogged_)
            engine::Debug::LogWarning(
                fmt::format("ActionLightTraffic on '{}': the level has no PoliceBehaviour; "
                            "running this red light sends no police car",
                            gameObject().name()));
        missingPursuitLogged_ = true;
        return;
    }
    // Once the pursuit is set up, later runs stop here and leave pointCategoryCollide unchanged.
    if (police->Initialize) return;
    if (const Delivery* delivery = other.GetComponent<Delivery>())
        pointCategoryCollide = delivery->PointCategory();
    police->StartRoutine(police->InitializeBot(stopBarDirection, pointCategoryCollide));
}
