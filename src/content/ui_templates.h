#pragma once
// The screen flow of the level scene as authored content: the result popup with its multiplier wheel,
// the bonus-chest popup, the background behind the popups, the offline notice, the HUD header (replay,
// level, keys, coins), the coin pile of the count-up, the ad layer and the play tracking. Canvas units
// are those of the HUD (1080 x 1920 reference, match 0.5); the art is the UI sheet under
// assets/sprites/UI.
//
//   Popups (PopupController)
//     Backdrop (canvas -1): Background (the popups' background image)
//     Result (canvas 10, UIResult): Rays, Panel { Ribbon/Title, Stars, GroupCoin, BoosterGroup/Wheel/Arrow,
//                                   LoseArt, ButtonADS, LoadButton }
//     InformAd (canvas 30): Dim, Panel { Icon, Title, Message, OkButton }
//     Bonus (canvas -1, UIBonus): Background, Rays, Panel { Ribbon/Title, SelectCheses/Hint,
//                                 SelectedCheses/ButtonMoreCheses, Chests/Chest_0..2 { Open, Closed
//                                 (ImageClickHandler), Prize, Burst }, TotalCoin, ButtonContinute },
//                                 ButtonCloseBonus
//   Canvas/TopPanel (the HUD): HomeIcon, ReplayIcon, ShowLevelIngame, KeyIcon, CoinIcon { Icon, Count }
//   RewardCanvas (canvas 20, RewardManager): PileOfCoins (ten coins)
//   AdmobManager (AdmobManager, AdmobController)   PlayCount   PlayDuration
#include "content/level_scene.h"

namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace content {

// Adds the screen flow to a level scene that BuildLevelScene has built (its "ScreenManager" and HUD
// "Canvas" are used when present, made otherwise). Building it twice into one scene changes nothing.
void BuildScreenFlow(engine::Scene& scene);

// Registers scene 1 as the level scene with its screen flow.
void RegisterLevelSceneWithFlow(engine::Engine& engine, GameData data, LevelSceneSettings settings = {});

}  // namespace content
