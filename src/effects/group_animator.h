#pragma once
// Drives many sprite renderers from shared frame sequences: each renderer of a group cycles through the
// group's sprites at its own interval, and a non-zero start timer puts it out of step with the others.
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class SpriteRenderer;
}

namespace Animation {

struct GroupAnimation {
    engine::Handle<engine::SpriteRenderer> spriteRenderer;  // authored
    float speed = 0;                                        // authored: seconds between two frames
    int currentSpriteIndex = 0;                             // the frame shown next
    float timer = 0;  // authored start value: seconds since the last frame change
};

struct SpriteGroup {
    std::vector<engine::Sprite> sprites;
    std::vector<GroupAnimation> animations;
};

class GroupAnimator : public engine::Component {
  public:
    std::vector<SpriteGroup> spriteGroups;  // authored

    void Update() override;
};

}  // namespace Animation
