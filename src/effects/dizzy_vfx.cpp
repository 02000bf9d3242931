#include "effects/dizzy_vfx.h"

#include "outcome/player_info.h"
#include "platform/core/scene_object.h"

void DizzyVFX::OnEnable() {
    PlayerInfo* info = gameObject().GetComponentInParent<PlayerInfo>();
    _playerInfo = info;
    if (!info) return;
    const engine::Vec3 local = transform().localPosition();
    float x = 0;
    if (info->IsHorizontal()) {
        transform().SetLocalRotation(90);
        // Heading left mirrors x on every showing, as the marker is authored for a car heading right.
        x = info->IsFlipX() ? local.x : -local.x;
    } else {
        transform().SetLocalRotation(0);
    }
    // y and z stay in the car's own frame, so the marker keeps its authored height over the car.
    transform().SetLocalPosition({x, local.y, local.z});
}

void DizzyVFX::SetActive(bool isActive) {
    gameObject().SetActive(isActive);
}
