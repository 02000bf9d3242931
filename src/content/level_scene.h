#pragma once
// The level scene (scene 1) and the data it is built from:
//   Main Camera (Camera, CameraShake) tagged "MainCamera"
//   Canvas (Canvas, CanvasScaler) with the HUD strips TopPanel and BottomPanel
//   SoundSettings (SoundManager without icons: applies the saved volumes)
//   GameManager (MapManager, MapResult)     ScreenManager     AudioManager     ParticleManager
//   FirebaseInit     TutorialManager (the overlays of levels 1 and 5)
// The level and vehicle catalogues are loaded once per app run and shared by every copy of the scene.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "level/catalogues.h"

class SoundManager;
namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace content {

struct GameData {
    std::shared_ptr<MapInfoSO> maps;
    std::shared_ptr<PlayerSO> players;
};

// The authored values of the scene.
struct LevelSceneSettings {
    float referenceWidth = 1080;
    float referenceHeight = 1920;
    float canvasMatch = 0.5f;
    float topPanelHeight = 180;     // canvas units
    float bottomPanelHeight = 120;  // canvas units
    float orthographicSize = 8.9f;  // a 9:16 screen then shows a 10-unit-wide map at its own scale
    int32_t mapPlay = 0;
};

// Registers the templates the level scene spawns: cars and their effects, the drawing line, the star,
// the win particles and the tutorial overlays.
void RegisterLevelSceneTemplates(engine::Engine& engine);
// Registers those templates and reads assets/data/maps.json and players.json.
GameData LoadGameData(engine::Engine& engine);
// A catalogue of the one level file (for playing a level outside the catalogue).
MapInfoSO LoadSingleLevel(engine::Engine& engine, const std::string& levelFile);
// The game's sound catalogue with its clips loaded (the audio module must exist for clips).
std::vector<Sound> MakeSoundCatalogue(engine::Engine& engine);

// The app's lifecycle settings (frame rate, screen sleep, focus handling) that every scene holds.
void BuildAppSettings(engine::Scene& scene);
// What every scene holds besides its own content: the sound settings and the audio manager (the saved
// volumes in the mixer, the catalogue loaded once per run), the app settings and the analytics start-up.
SoundManager& BuildSceneServices(engine::Scene& scene);

void BuildLevelScene(engine::Scene& scene, const GameData& data, const LevelSceneSettings& settings = {});
void RegisterLevelScene(engine::Engine& engine, GameData data, LevelSceneSettings settings = {});

}  // namespace content
