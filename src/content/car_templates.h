#pragma once
// The player's car templates, one per vehicle kind, and the effect templates their status uses:
//   <kind> (PlayerContainer)
//     <Vehicle> tagged "Player": SpriteRenderer (hidden, set by the game), Rigidbody2D, trigger
//               BoxCollider2D, SpritePlayer, Delivery, PlayerInfo, FollowPath, TriggerController
//       Body             the drawn copy of the sprite, between physics ticks (InterpolatedSprite)
//       UIHealthPoint    hit-point loss indicator (inactive) with its label HPLostText
//       Smoke            smoke emitter
//       Dizzy            dizziness marker (inactive)
//       EmotionPoint_0   emotion anchor while facing sideways or upwards
//       EmotionPoint_1   emotion anchor otherwise
//     Pin                the car's pin, hidden once the cars drive
#include <string>
#include <vector>

#include "platform/core/template.h"

namespace engine {
class Engine;
}

namespace content {

struct CarKind {
    std::string templateName;  // as the vehicle catalogue names it
    std::string vehicleName;   // the vehicle object's name
    std::string spriteStem;    // Sprites/Cars/<stem>_vertical, _horizontal, _garage
    float length = 0.9f;       // drawn length in world units (the width follows the sprite)
};

const std::vector<CarKind>& CarKinds();

inline constexpr int kCarSortingOrder = 200;
inline constexpr int kEffectSortingOrder = 300;

// Registers every car template. The effect templates its status names (AnimCrash, AnimTouchWater,
// AnimDeathEmotion, AnimLoseEmotion) are looked up when a car is spawned, so register them too.
void RegisterCarTemplates(engine::Engine& engine);

}  // namespace content
