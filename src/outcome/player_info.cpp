/*
 * Keeps a car's hit-point indicator unrotated and its smoke effect placed; each method fetches its
 * object anew and skips an empty handle.
 */
#include "outcome/player_info.h"

void PlayerInfo::OnEnable() {
    if (engine::SceneObject* smoke = animSmoke.get()) currentTransformSmoke = &smoke->transform();
}

void PlayerInfo::Update() {
    if (engine::SceneObject* indicator = uIHealthPoint.get()) indicator->transform().SetRotation(0);
}

void PlayerInfo::SetPositionAnimSmoke(engine::Vec3 position) {
    if (engine::SceneObject* smoke = animSmoke.get()) smoke->transform().SetPosition(position);
}
