/*
 * Finds the car and its picture once on enabling, then recomputes the smoke's sideways offset and
 * vertical mirroring from them in each update.
 */
#include "effects/smoke_vfx.h"

#include "outcome/player_info.h"
#include "platform/core/scene_object.h"
#include "platform/render/sprite_renderer.h"

void SmokeVFX::OnEnable() {
    PlayerInfo* info = gameObject().GetComponentInParent<PlayerInfo>();
    _playerInfo = info;
    _spriteRenderer = info ? info->gameObject().GetComponentInParent<engine::SpriteRenderer>() : nullptr;
}

void SmokeVFX::Update() {
    PlayerInfo* info = _playerInfo.get();
    if (!info) return;
    const engine::SpriteRenderer* renderer = _spriteRenderer.get();
    const bool mirrored = renderer && renderer->flipX();
    const bool horizontal = info->IsHorizontal();
    // A sideways car gets x -0.1 and y scale -1 when unflipped, x 0.1 and y scale 1 when flipped;
    // otherwise x is 0 and the scale is plain.
    const float x = horizontal ? (mirrored ? kHorizontalOffset : -kHorizontalOffset) : 0.0f;
    transform().SetLocalScale(horizontal && !mirrored ? engine::Vec3{1, -1, 1} : engine::Vec3{1, 1, 1});
    const engine::Vec3 local = transform().localPosition();
    transform().SetLocalPosition({x, local.y, local.z});
}
