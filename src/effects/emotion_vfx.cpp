#include "effects/emotion_vfx.h"

#include <cmath>

#include "effects/helpers.h"
#include "outcome/player_info.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"

namespace {

// Moves an emotion marker off the car's corner and mirrors it so that it reads upright beside the car.
// `horizontalY` is its height when the car drives sideways (the two markers differ only there).
void PlaceEmotion(engine::Transform& t, const PlayerInfo& info, float xOffset, float horizontalY) {
    const engine::Vec3 local = t.localPosition();
    const engine::Vec3 scale = t.localScale();
    float x, y, scaleX;
    if (info.IsHorizontal()) {
        y = horizontalY;
        x = info.IsFlipX() ? local.x - xOffset : local.x + xOffset;
        scaleX = info.IsFlipX() ? -1.0f : 1.0f;
    } else {
        y = local.y;
        x = info.IsFlipY() ? local.x - xOffset : local.x + xOffset;
        scaleX = scale.x;
    }
    t.SetLocalPosition({x, y, local.z});
    t.SetLocalScale({scaleX, scale.y, scale.z});
}

}  // namespace

void DeathEmotionVFX::OnEnable() {
    _playerInfo = gameObject().GetComponentInParent<PlayerInfo>();
    PlayerInfo* info = _playerInfo.get();
    if (!info || placed_) return;
    placed_ = true;
    // Spawned upright under a turned car, the marker's own angle tells whether the car heads partly down.
    const bool headingDown = std::fabs(Util::Helpers::WrapAngle(transform().localRotation())) > 90;
    const float y = transform().localPosition().y;
    PlaceEmotion(transform(), *info, xOffset, headingDown ? y - yOffset : y + yOffset);
}

void LoseEmotionVFX::OnEnable() {
    _playerInfo = gameObject().GetComponentInParent<PlayerInfo>();
    PlayerInfo* info = _playerInfo.get();
    if (!info || placed_) return;
    placed_ = true;
    PlaceEmotion(transform(), *info, xOffset, transform().localPosition().y - yOffset);
}
