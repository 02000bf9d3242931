#include "effects/group_animator.h"

#include "platform/core/engine.h"
#include "platform/render/sprite_renderer.h"

namespace Animation {

void GroupAnimator::Update() {
    const float dt = engine().clock().deltaTime();
    for (SpriteGroup& group : spriteGroups) {
        if (group.sprites.empty()) continue;
        const int count = static_cast<int>(group.sprites.size());
        for (GroupAnimation& entry : group.animations) {
            entry.timer += dt;
            if (entry.timer < entry.speed) continue;
            // An authored index past the end (or negative) starts over rather than reading out of range.
            if (entry.currentSpriteIndex < 0 || entry.currentSpriteIndex >= count)
                entry.currentSpriteIndex = 0;
            if (engine::SpriteRenderer* renderer = entry.spriteRenderer.get())
                renderer->SetSprite(group.sprites[entry.currentSpriteIndex]);
            entry.currentSpriteIndex = (entry.currentSpriteIndex + 1) % count;
            entry.timer = 0;  // the time beyond the interval is dropped, not carried over
        }
    }
}

}  // namespace Animation
