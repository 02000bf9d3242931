#pragma once
// The main menu (scene 0), a normal run's first scene:
//   Main Camera (Camera) tagged "MainCamera", over a sky-blue background
//   Backdrop: Sun, Clouds (CustomAnimator), FarSkyline and Skyline (BackgroundMove, two copies each),
//             Street (BackgroundMove), Ground, Bus (BackgroundAnimator)
//   SoundSettings (SoundManager: applies the saved volumes, drives the settings panel's icons)
//   AudioManager     FirebaseInit
//   MenuCanvas (the menu screen): TopPanel { SettingsButton, KeyIcon (MainScreenManager),
//              RubyIcon, CoinIcon (CurrencyView on the canvas) }, Title,
//              Garage (PlayerManager, RelatedParameter, ActionUpgrade) { Frame, Car, ButtonLeft,
//              ButtonRight, Stats { SpeedRow, ArmorRow, EarningRow } }, TapToPlay (Button, TapToPlay)
//   Settings (canvas over the menu, hidden until the gear is tapped): Dim, Panel { Title, MusicRow,
//              SoundRow, CloseButton }
// The garage shares the vehicle catalogue (GameData::players) with the level scene, so stats loaded in
// the menu reach the cars.
#include "content/level_scene.h"

namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace content {

void BuildMenuScene(engine::Scene& scene, const GameData& data);
// Registers scene 0 as the main menu.
void RegisterMenuScene(engine::Engine& engine, GameData data);

}  // namespace content
