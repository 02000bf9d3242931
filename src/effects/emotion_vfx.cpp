#include "effects/emotion_vfx.h"

#include <cmath>

#include "effects/helpers.h"
#include "outcome/player_info.h"
#include "platform/core/scene_object.h"

void DeathEmotionVFX::OnEnable() {
    _playerInfo = gameObject().GetComponentInParent<PlayerInfo>();
    PlayerInfo* info = _playerInfo.get();
    if (!info || placed_) return;
    placed_ = true;
    const engine::Vec3 local = transform().localPosition();
    const engine::Vec3 scale = transform().localScale();
    float x, y, scaleX;
    if (info->IsHorizontal()) {
        // Spawned upright under a turned car, the marker's own angle tells whether the car heads partly down.
        const bool headingDown = std::fabs(Util::Helpers::WrapAngle(transform().localRotation())) > 90;
        y = headingDown ? local.y - yOffset : local.y + yOffset;
        x = info->IsFlipX() ? local.x - xOffset : local.x + xOffset;
        scaleX = info->IsFlipX() ? -1.0f : 1.0f;
    } else {
        y = local.y;
        x = info->IsFlipY() ? local.x - xOffset : local.x + xOffset;
        scaleX = scale.x;
    }
    transform().SetLocalPosition({x, y, local.z});
    transform().SetLocalScale({scaleX, scale.y, scale.z});
}

void LoseEmotionVFX::OnEnable() {
    _playerInfo = gameObject().GetComponentInParent<PlayerInfo>();
    PlayerInfo* info = _playerInfo.get();
    if (!info || placed_) return;
    placed_ = true;
    const engine::Vec3 local = transform().localPosition();
    const engine::Vec3 scale = transform().localScale();
    float x, y, scaleX;
    if (info->IsHorizontal()) {
        y = local.y - yOffset;
        x = info->IsFlipX() ? local.x - xOffset : local.x + xOffset;
        scaleX = info->IsFlipX() ? -1.0f : 1.0f;
    } else {
        y = local.y;
        x = info->IsFlipY() ? local.x - xOffset : local.x + xOffset;
        scaleX = scale.x;
    }
    transform().SetLocalScale({scaleX, scale.y, scale.z});
    transform().SetLocalPosition({x, y, local.z});
}
