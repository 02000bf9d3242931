#pragma once
// The level loader: it picks the level to play (the saved index), spawns its template, fits it to the
// camera between the HUD panels, spawns one car and one drawing line per start marker, places the stars,
// and holds the counters by which the level knows that every car has a path or has finished. It also
// keeps the next copy of the level scene loading in the background until the level is left.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "level/catalogues.h"
#include "level/level_enums.h"
#include "outcome/level_round.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/template.h"

namespace engine {
class Camera;
class CanvasScaler;
class RectTransform;
class SpriteRenderer;
}  // namespace engine

class FollowPathManager;
class ParticleManager;
class SpritePlayer;
class StarPoint;

// The start and end colour of a car's drawing line; false for a category outside the table.
bool LineColorForCategory(PointCategory category, engine::Color& out);
// The canvas scale factor: a straight blend from width/reference width to height/reference height.
float CanvasScaleFactor(engine::Vec2 referenceResolution, float matchWidthOrHeight, engine::Vec2 screenPx);

class MapManager : public engine::Component {
  public:
    static constexpr int kLevelScene = 1;
    static constexpr int kMenuScene = 0;

    // Authored in the level scene.
    engine::Handle<engine::CanvasScaler> canvasScaling;
    engine::Handle<engine::RectTransform> topPanel;
    engine::Handle<engine::RectTransform> bottomPanel;
    engine::Handle<engine::Camera> mainCamera;
    std::shared_ptr<engine::AsyncOperation> async;
    engine::Handle<ParticleManager> particleManager;
    std::shared_ptr<MapInfoSO> mapInfoSO;
    std::shared_ptr<PlayerSO> playerSO;
    int32_t currentMapIndex = 0;
    int32_t mapPlay = 0;
    engine::Handle<engine::SceneObject> currentMapInstance;
    engine::Handle<StarPoint> starPoint;
    engine::TemplateRef drawLineTemplate;
    bool mapInitialized = false;
    std::vector<engine::Handle<engine::SceneObject>> stars;

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

    void ValidateNullTemplates();
    void GetPlayerFromSO();
    void InstantiateMap();
    void InitializeMap();
    void FitMapToCameraView();
    void FitMapToCameraView(float distanceFromBottom, float distanceFromTop);
    // The world heights of the bottom and top HUD strips that the map is fitted between; false without
    // a camera.
    bool StripHeights(float& bottom, float& top) const;
    // Scales a level root so that its collision box fills the camera's view between the strips, and
    // returns where the camera's centre goes; nothing without a usable collision box.
    static std::optional<engine::Vec2> FitLevelRoot(engine::SceneObject& root, const engine::Camera& camera,
                                                    float distanceFromBottom, float distanceFromTop);
    // After the screen changed size (a window resize, a phone's rotation): fits the camera so that the
    // whole map shows between the HUD strips again. Nothing in the world moves.
    void RefitCameraToScreen();
    void SpawnPlayers();
    void ChangeSpriteRenderRotate(engine::SceneObject& playerCar, SpritePlayer& spritePlayer,
                                  RotatePlayer rotatePlayer);
    void SetupSpawnRotatePlayer(RotatePlayer rotatePlayer, engine::SpriteRenderer& carSprite,
                                SpritePlayer& spritePlayer);
    void SetupRotateSprite(RotatePlayer rotatePlayer, engine::SpriteRenderer& carSprite,
                           SpritePlayer& spritePlayer);
    void SpawnStars();
    void DisableStars();
    // Advances the saved level index, wrapping to 0 after the last level, and returns it.
    int32_t setCurrentMapIndex();
    // Stops the vehicle sounds and lets the pre-loaded copy of the level scene replace this one.
    void ReloadGame();
    void NextLevel();
    void ShowMainMenu();
    // Tears the level down: bots, sounds, cars and lines hidden, the level root destroyed, stars hidden.
    void DestroyMap();

    // The round's counters live in the level round beside this loader; these forward to it.
    int32_t TotalPlayerSpawn() const { return Round().TotalPlayerSpawn(); }
    void SetTotalPlayerSpawn(int32_t value) { Round().SetTotalPlayerSpawn(value); }
    int32_t LineUserDraw() const { return Round().LineUserDraw(); }
    void SetLineUserDraw(int32_t value) { Round().SetLineUserDraw(value); }
    std::vector<engine::Handle<FollowPathManager>>& FollowPaths() { return followPaths; }
    void SetFollowPaths(std::vector<engine::Handle<FollowPathManager>> value) {
        followPaths = std::move(value);
    }
    int32_t LineFinish() const { return Round().LineFinish(); }
    void SetLineFinish(int32_t value) { Round().SetLineFinish(value); }
    engine::SceneObject* CurrentMapInstance() const { return currentMapInstance.get(); }
    void SetCurrentMapInstance(engine::SceneObject* value) { currentMapInstance = value; }
    // The group of bots the level's traffic lives in. The pursuit sets its own group here in place of the
    // first; every group ever set is deactivated at tear-down, so no bot drives on behind the result.
    engine::SceneObject* BotCarGroup() const { return _botCarGroup.get(); }
    void SetBotCarGroup(engine::SceneObject* value);
    int32_t MapPlay() const { return mapPlay; }
    void SetMapPlay(int32_t value) { mapPlay = value; }

    int32_t IdPlayerSelected() const { return _idPlayerSelected; }
    engine::SceneObject* PlayerCarGroup() const { return _playerCarGroup.get(); }
    // The round of this level: its counters and its verdict. Added beside the loader if the scene has none.
    LevelRound& Round() const;

  private:
    std::vector<engine::Handle<FollowPathManager>> followPaths;
    engine::Handle<engine::SceneObject> _playerCarGroup;
    engine::Handle<engine::SceneObject> _botCarGroup;
    std::vector<engine::Handle<engine::SceneObject>> botGroups_;
    mutable engine::Handle<LevelRound> round_;
    int32_t _idPlayerSelected = 0;
    engine::ScreenInfo fittedScreen_;
};
