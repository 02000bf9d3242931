/*
 * Builds one playable level from the saved progress and takes it apart again. Awake settles the
 * level and vehicle indices and instantiates the level template; the first LateUpdate scales that
 * level to the camera and only then spawns cars, lines and stars at its markers. Later frames just
 * refit the camera when the screen size changes. OnEnable keeps another copy of the level scene
 * loading in the background, and ReloadGame lets it take over; that copy reads the saved index
 * afresh. The round's counters live in the LevelRound that Round() finds or creates.
 */
#include "level/map_manager.h"

#include <fmt/format.h>

#include <algorithm>

#include "audio/audio_manager.h"
#include "driving/collision_box.h"
#include "driving/follow_path.h"
#include "driving/follow_path_manager.h"
#include "driving/line.h"
#include "effects/camera_shake.h"
#include "effects/particle_manager.h"
#include "level/level_markers.h"
#include "level/star_point.h"
#include "outcome/level_round.h"
#include "outcome/map_result.h"
#include "outcome/player_info.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "progress/util/saved_entries.h"
#include "services/analytics.h"

namespace {

void StopVehicleSounds() {
    if (AudioManager* audio = AudioManager::Instance()) audio->StopAll();
}

}  // namespace

// On false, out keeps whatever it held, so callers must test the result before using the colour.
// The components are fractions of 1: 0.627451 is 160/255.
bool LineColorForCategory(PointCategory category, engine::Color& out) {
    switch (category) {
        case PointCategory::ShopA:
            out = {0, 0.627451f, 0.2901961f, 1};
            return true;
        case PointCategory::ShopB:
            out = {0.1215686f, 0.4627451f, 0.7333333f, 1};
            return true;
        case PointCategory::ShopC:
            out = {0.8274511f, 0.345098f, 1, 1};
            return true;
    }
    return false;
}

void MapManager::Awake() {
    ValidateNullTemplates();
    const int32_t levels = mapInfoSO ? static_cast<int32_t>(mapInfoSO->maps.size()) : 0;
    // Without a usable saved index the authored start index plays, when the catalogue has it.
    const int32_t fallback = mapPlay >= 0 && (levels == 0 || mapPlay < levels) ? mapPlay : 0;
    // The index has to be settled before InstantiateMap uses it. With 3 levels, a mapPlay of 2 is
    // passed as the fallback, while 5 or -1 becomes 0.
    currentMapIndex = Util::SavedEntries::CurrentMapIndex(fallback, levels);
    GetPlayerFromSO();
    InstantiateMap();
    // Levels are reported counting from 1: index 0 is sent as "level_1".
    Analytics::Send(engine(), "level_start", "total_start", fmt::format("level_{}", currentMapIndex + 1));
}

void MapManager::ValidateNullTemplates() {
    if (!mapInfoSO || mapInfoSO->maps.empty()) {
        engine::Debug::LogError("No maps found!");
    } else if (currentMapIndex < 0 || currentMapIndex >= static_cast<int32_t>(mapInfoSO->maps.size())) {
        engine::Debug::LogError("Invalid current map index!");
    }
}

// Without a catalogue the selection keeps its initial 0. SpawnPlayers checks the index against the
// catalogue again before using it.
void MapManager::GetPlayerFromSO() {
    if (!playerSO) {
        engine::Debug::Log("Please add data PlayerSO");
        return;
    }
    // Any saved index names no kind of an empty catalogue: kind 0 keeps the index arithmetic sound.
    const int32_t kinds = static_cast<int32_t>(playerSO->players.size());
    _idPlayerSelected = kinds > 0 ? Util::SavedEntries::PlayerSelected(kinds) : 0;
}

// Each early return leaves currentMapInstance unset. The later steps allow for that: fitting
// stops, SpawnPlayers finds no markers and sets the totals to 0, and SpawnStars only logs a
// warning.
void MapManager::InstantiateMap() {
    if (!mapInfoSO || currentMapIndex < 0 || currentMapIndex >= static_cast<int32_t>(mapInfoSO->maps.size()))
        return;
    const engine::TemplateRef& level = mapInfoSO->maps[currentMapIndex].mapObject;
    if (!level) {
        engine::Debug::LogError(
            fmt::format("MapManager: level index {} has no template; nothing to play", currentMapIndex));
        return;
    }
    currentMapInstance = scene().Instantiate(level);
}

// Starts loading the level scene again while this one is played. Activation is held back at once,
// since otherwise the new copy could replace the running level as soon as it had loaded;
// ReloadGame lifts the hold.
void MapManager::OnEnable() {
    followPaths.clear();
    async = engine().LoadSceneAsync(kLevelScene);
    async->SetAllowSceneActivation(false);
}

// Does the one-time set-up on its first call and only watches the screen size after that. Fitting
// has to come first: it changes the root's scale and so moves the markers and star anchors whose
// world positions the spawning steps read.
void MapManager::LateUpdate() {
    if (mapInitialized) {
        RefitCameraToScreen();
        return;
    }
    FitMapToCameraView();
    SpawnPlayers();
    if (ParticleManager* particles = particleManager.get()) particles->InstantiateParticleSystems();
    SpawnStars();
    mapInitialized = true;
}

void MapManager::InitializeMap() {
    FitMapToCameraView();
    SpawnPlayers();
}

void MapManager::FitMapToCameraView() {
    float bottom = 0, top = 0;
    if (!StripHeights(bottom, top)) {
        engine::Debug::LogError("MapManager: no camera to fit the map to");
        return;
    }
    FitMapToCameraView(bottom, top);
}

// Converts panel heights from canvas units to world units. The canvas factor s gives pixels, and
// pixelsPerUnit turns those into world units: with a screen 1920 pixels high and an orthographic
// size of 5 there are 192 pixels per unit, so a panel 192 high at s = 1 covers 1 unit. A missing
// panel counts as 0, and a missing scaler leaves s at 1.
bool MapManager::StripHeights(float& bottom, float& top) const {
    engine::Camera* camera = mainCamera.get();
    if (!camera) return false;
    const engine::Vec2 screen{static_cast<float>(engine().screen().width),
                              static_cast<float>(engine().screen().height)};
    float s = 1;
    if (engine::CanvasScaler* scaler = canvasScaling.get()) {
        engine::Vec2 reference = scaler->referenceResolution();
        s = engine::CanvasScaler::ScaleFactor(screen.x, screen.y, reference.x, reference.y,
                                              scaler->matchWidthOrHeight());
    }
    const float pixelsPerUnit = screen.y / (2 * camera->orthographicSize());
    auto worldHeight = [&](const engine::Handle<engine::RectTransform>& panel) {
        return panel ? s * panel->rect().height / pixelsPerUnit : 0.0f;
    };
    bottom = worldHeight(bottomPanel);
    top = worldHeight(topPanel);
    return true;
}

// Cheap enough to call each frame, because it returns at once while the size equals the one last
// fitted. Unlike the first fit, it uses one scale for both axes, so a changed aspect ratio leaves
// spare room on one axis instead of stretching the map.
void MapManager::RefitCameraToScreen() {
    const engine::ScreenInfo& screen = engine().screen();
    if (screen.width == fittedScreen_.width && screen.height == fittedScreen_.height) return;
    engine::Camera* camera = mainCamera.get();
    engine::SceneObject* root = currentMapInstance.get();
    std::optional<engine::Bounds> box = root ? CollisionBoxBounds(*root) : std::nullopt;
    if (!camera || !box || box->size.x <= 0 || box->size.y <= 0 || screen.width <= 0 || screen.height <= 0)
        return;
    // Recorded only after the checks above have passed, so a frame without a camera, a usable box
    // or a real screen size is tried again on the next one.
    fittedScreen_ = screen;
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    float s = 1;
    if (engine::CanvasScaler* scaler = canvasScaling.get()) {
        engine::Vec2 reference = scaler->referenceResolution();
        s = engine::CanvasScaler::ScaleFactor(w, h, reference.x, reference.y, scaler->matchWidthOrHeight());
    }
    const float topPx = topPanel ? s * topPanel->rect().height : 0;
    const float bottomPx = bottomPanel ? s * bottomPanel->rect().height : 0;
    // The whole map between the strips at one scale: the map and everything on it stay where they are in
    // the world (cars, drawn paths, bots), only the camera's view changes.
    const float pixelsPerUnit = std::min(w / box->size.x, std::max(1.0f, h - topPx - bottomPx) / box->size.y);
    // Example: on a 500 by 1000 screen with strips of 50 (top) and 150 (bottom) pixels, a 5 by 8
    // box gives min(500/5, 800/8) = 100 pixels per unit and a size of 1000/200 = 5. The floor of 1
    // pixel above keeps the scale positive when the strips fill the screen.
    camera->SetOrthographicSize(h / (2 * pixelsPerUnit));
    engine::Transform& cam = camera->transform();
    // Shifts the view by half the difference of the strips, to centre the map in the free area:
    // (50 - 150)/200 lowers the camera by 0.5 units. The z position is kept.
    cam.SetPosition(
        {box->center.x, box->center.y + (topPx - bottomPx) / (2 * pixelsPerUnit), cam.position().z});
    // Comes after the move, so that the shake initialises from the camera's new position.
    if (CameraShake* shake = CameraShake::Instance()) shake->InitializeOriginalPosition();
}

// The first fit: it scales the level root and leaves the camera's size alone, the reverse of
// RefitCameraToScreen. That is possible here because LateUpdate has not yet placed any cars or
// stars.
void MapManager::FitMapToCameraView(float distanceFromBottom, float distanceFromTop) {
    engine::Camera* camera = mainCamera.get();
    engine::SceneObject* root = currentMapInstance.get();
    if (!camera || !root) return;
    // Marks this size as fitted, so RefitCameraToScreen stays idle until the screen really
    // changes.
    fittedScreen_ = engine().screen();
    std::optional<engine::Vec2> centre = FitLevelRoot(*root, *camera, distanceFromBottom, distanceFromTop);
    if (!centre) {
        engine::Debug::LogError(fmt::format(
            "MapManager: the level root \"{}\" has no collision box; the map is not fitted", root->name()));
        return;
    }
    engine::Transform& cam = camera->transform();
    cam.SetPosition({centre->x, centre->y, cam.position().z});
    if (CameraShake* shake = CameraShake::Instance()) shake->InitializeOriginalPosition();
}

std::optional<engine::Vec2> MapManager::FitLevelRoot(engine::SceneObject& root, const engine::Camera& camera,
                                                     float distanceFromBottom, float distanceFromTop) {
    std::optional<engine::Bounds> box = CollisionBoxBounds(root);
    std::optional<engine::Vec3> localCenter = CollisionBoxLocalCenter(root);
    // A zero or negative extent would make the divisions below meaningless, so it is treated like
    // a missing box.
    if (!box || !localCenter || box->size.x <= 0 || box->size.y <= 0) return std::nullopt;
    const float a = camera.aspect();
    const float o = camera.orthographicSize();
    // Width and height are scaled independently. With size 5, aspect 0.5 and strips of 2 (bottom)
    // and 1 (top), the view is 5 by 10 units and the free area 5 by 7; a 10 by 14 box gets the
    // scale 0.5, 0.5.
    root.transform().SetLocalScale(
        {2 * o * a / box->size.x, (2 * o - distanceFromBottom - distanceFromTop) / box->size.y, 1});
    // Transformed only after scaling: the root scales about its own origin, so a box centre away
    // from that origin moves. The strips from the example put the camera 0.5 below this centre,
    // which leaves 3.5 free units on either side of it.
    engine::Vec3 c = root.transform().TransformPoint(*localCenter);
    return engine::Vec2{c.x, c.y + (distanceFromTop - distanceFromBottom) / 2};
}

// Creates one car and one drawing line per PlayerPoint and wires them together. It needs the
// fitted level root and the selected vehicle kind. The totals are set before the early returns, so
// a level without markers still starts with its counters reset.
void MapManager::SpawnPlayers() {
    MapResult* mapResult = GetComponent<MapResult>();
    engine::SceneObject* root = currentMapInstance.get();
    std::vector<PlayerPoint*> markers;
    if (root) markers = root->GetComponentsInChildren<PlayerPoint>();
    const int32_t n = static_cast<int32_t>(markers.size());
    SetTotalPlayerSpawn(n);
    if (mapResult) {
        mapResult->SetPoint(0);
        mapResult->SetTotalPointTarget(n);
        mapResult->ResetAllCollection();
    } else {
        engine::Debug::LogError(
            "MapManager: no MapResult beside the level loader; the level cannot be tallied");
    }
    // Cars hang under this group and not under the level root, so DestroyMap has to hide them
    // separately.
    engine::SceneObject& group = scene().CreateObject("PlayerCarGroup");
    _playerCarGroup = &group;
    if (n == 0) return;

    const InfoPlayerSO* kind = playerSO && _idPlayerSelected >= 0 &&
                                       _idPlayerSelected < static_cast<int32_t>(playerSO->players.size())
                                   ? &playerSO->players[_idPlayerSelected]
                                   : nullptr;
    if (!kind || kind->PlayerTemplates().empty()) {
        engine::Debug::LogError(fmt::format(
            "MapManager: vehicle kind {} has no car template; no cars are spawned", _idPlayerSelected));
        return;
    }
    const auto& templates = kind->PlayerTemplates();
    for (int32_t i = 0; i < n; ++i) {
        PlayerPoint* marker = markers[i];
        const engine::Transform& at = marker->transform();
        // Templates are handed out in turn: with 3 templates, markers 0 to 4 get templates 0, 1,
        // 2, 0, 1. The modulo relies on the check above that the list is not empty.
        engine::SceneObject* car =
            scene().Instantiate(templates[i % templates.size()], at.position(), at.rotation());
        if (!car) continue;
        car->SetName(fmt::format("Car_{}", i));
        car->SetParent(&group, true);

        PlayerContainer* container = car->GetComponent<PlayerContainer>();
        engine::SceneObject* vehicle = container ? container->Player() : nullptr;
        SpritePlayer* spritePlayer = vehicle ? vehicle->GetComponent<SpritePlayer>() : nullptr;
        Delivery* delivery = vehicle ? vehicle->GetComponent<Delivery>() : nullptr;
        PlayerInfo* playerInfo = vehicle ? vehicle->GetComponent<PlayerInfo>() : nullptr;
        FollowPath* followPath = vehicle ? vehicle->GetComponent<FollowPath>() : nullptr;
        // All four parts are needed below. A car lacking one stays in the scene with its
        // template's settings, gets no line, and the loop goes on to the next marker.
        if (!spritePlayer || !delivery || !playerInfo || !followPath) {
            engine::Debug::LogError(
                fmt::format("MapManager: car template \"{}\" lacks its vehicle object or one of "
                            "SpritePlayer, Delivery, PlayerInfo, FollowPath; {} is left standing",
                            templates[i % templates.size()]->name, car->name()));
            continue;
        }
        delivery->SetIsReceisve(marker->GetReceive());
        delivery->SetPointCategory(marker->GetPointCategory());
        playerInfo->SetPlayer_HP(kind->Health());
        playerInfo->SetSpeed(kind->Speed());

        engine::SceneObject* line =
            drawLineTemplate ? scene().Instantiate(drawLineTemplate, {0, 0, 0}, 0) : nullptr;
        FollowPathManager* followPathManager = line ? line->GetComponent<FollowPathManager>() : nullptr;
        // A car without a usable line is still turned to its start direction below; it just has no
        // entry in followPaths.
        if (!line || !followPathManager) {
            engine::Debug::LogError(
                fmt::format("MapManager: no drawing line template with a FollowPathManager; {} "
                            "cannot be given a path",
                            car->name()));
        } else {
            line->SetName(fmt::format("Line_{}", i));
            // As a child of the vehicle, the line is hidden together with the car when the car
            // group is deactivated.
            line->SetParent(vehicle, true);
            followPathManager->SetCurrentCar(followPath);
            followPathManager->SetPin(container->Pin());
            followPathManager->Cars().push_back(vehicle);
            followPaths.push_back(followPathManager);
            engine::Color color;
            // The colour is applied only when the category is in the table; otherwise the strip
            // keeps its template's colours.
            if (auto* strip = line->GetComponent<engine::LineRenderer>();
                strip && LineColorForCategory(marker->GetPointCategory(), color))
                strip->SetColors(color, color);
            if (Line* drawing = line->GetComponent<Line>()) drawing->SetFollowPathManager(followPathManager);
        }
        ChangeSpriteRenderRotate(*car, *spritePlayer, marker->GetRotateStart());
    }
}

// Missing pictures are only logged and the set-up continues, whereas a missing renderer ends it,
// since both helpers write to the renderer or its transform.
void MapManager::ChangeSpriteRenderRotate(engine::SceneObject& playerCar, SpritePlayer& spritePlayer,
                                          RotatePlayer rotatePlayer) {
    PlayerContainer* container = playerCar.GetComponent<PlayerContainer>();
    engine::SceneObject* vehicle = container ? container->Player() : nullptr;
    engine::SpriteRenderer* renderer = vehicle ? vehicle->GetComponent<engine::SpriteRenderer>() : nullptr;
    if (!spritePlayer.PlayerCarHorizontal() || !spritePlayer.PlayerCarVerticle())
        engine::Debug::Log("Please add sprite Horizontal Or Verhicle");
    if (!renderer) return;
    SetupSpawnRotatePlayer(rotatePlayer, *renderer, spritePlayer);
    SetupRotateSprite(rotatePlayer, *renderer, spritePlayer);
}

void MapManager::SetupSpawnRotatePlayer(RotatePlayer rotatePlayer, engine::SpriteRenderer& carSprite,
                                        SpritePlayer& spritePlayer) {
    switch (rotatePlayer) {
        case RotatePlayer::Up:
        case RotatePlayer::Down:
            carSprite.SetSprite(spritePlayer.PlayerCarVerticle());
            break;
        case RotatePlayer::Left:
        case RotatePlayer::Right:
            carSprite.SetSprite(spritePlayer.PlayerCarHorizontal());
            break;
    }
}

// Turns the object that carries the renderer, which is the vehicle and not the car's root. Up
// leaves the template's rotation untouched, so the template is expected to face up.
void MapManager::SetupRotateSprite(RotatePlayer rotatePlayer, engine::SpriteRenderer& carSprite,
                                   SpritePlayer& spritePlayer) {
    engine::Transform& vehicle = carSprite.transform();
    switch (rotatePlayer) {
        case RotatePlayer::Up:
            break;
        case RotatePlayer::Down:
            vehicle.SetRotation(-180);
            break;
        case RotatePlayer::Left:
            // -270 degrees is the same heading as +90, a quarter turn to the opposite side from
            // Right.
            vehicle.SetRotation(-270);
            break;
        case RotatePlayer::Right:
            vehicle.SetRotation(-90);
            // Left and Right share one picture, so this side is mirrored as well as turned.
            carSprite.SetFlipX(true);
            break;
    }
}

// Places one star per anchor of the first StarPoint found in the level, skipping anchors that no
// longer resolve. The stars are not parented to the level root here, so the stars list is what
// DisableStars uses to reach them.
void MapManager::SpawnStars() {
    engine::SceneObject* root = currentMapInstance.get();
    StarPoint* found = root ? root->GetComponentInChildren<StarPoint>() : nullptr;
    starPoint = found;
    if (!found) {
        engine::Debug::LogWarning("StarPoint component không tìm thấy trong CurrentMapInstance");
        return;
    }
    for (const auto& anchor : found->Points()) {
        engine::SceneObject* a = anchor.get();
        if (!a) continue;
        engine::SceneObject* star =
            scene().Instantiate(found->StarTemplate(), a->transform().position(), a->transform().rotation());
        if (star) stars.push_back(star);
    }
}

// Deactivates the stars without destroying them, then drops the handles, so a second call has
// nothing to do.
void MapManager::DisableStars() {
    for (auto& star : stars)
        if (engine::SceneObject* s = star.get()) s->SetActive(false);
    stars.clear();
}

// Changes only the index and its saved copy; the level on screen stays. With 10 levels, index 3
// becomes 4 and index 9 becomes 0.
int32_t MapManager::setCurrentMapIndex() {
    const int32_t levels = mapInfoSO ? static_cast<int32_t>(mapInfoSO->maps.size()) : 0;
    currentMapIndex = currentMapIndex == levels - 1 ? 0 : currentMapIndex + 1;
    Util::SavedEntries::SetCurrentMapIndex(currentMapIndex);
    return currentMapIndex;
}

// If OnEnable has not started a load, this only stops the sounds.
void MapManager::ReloadGame() {
    StopVehicleSounds();
    if (async) async->SetAllowSceneActivation(true);
}

// Does not advance the index itself: setCurrentMapIndex must have run before, or the reloaded
// scene picks the same level again.
void MapManager::NextLevel() {
    ReloadGame();
}

void MapManager::ShowMainMenu() {
    StopVehicleSounds();
    engine().LoadScene(kMenuScene);
}

// Looks the round up on first use and caches it, which is why round_ is mutable in a const method.
// As a missing one is added on the spot, the forwarding counters work without a null check.
LevelRound& MapManager::Round() const {
    if (!round_) round_ = GetComponent<LevelRound>();
    if (!round_) round_ = &gameObject().AddComponent<LevelRound>();
    return *round_;
}

// Passing null clears the current group but keeps the earlier ones in botGroups_, so DestroyMap
// can still deactivate them.
void MapManager::SetBotCarGroup(engine::SceneObject* value) {
    _botCarGroup = value;
    if (value) botGroups_.push_back(value);
}

// Hides everything before the level root is destroyed. The groups and the root are reached through
// handles and checked first, so a level that was only partly built can be torn down too.
void MapManager::DestroyMap() {
    for (auto& group : botGroups_)
        if (engine::SceneObject* bots = group.get()) bots->SetActive(false);
    StopVehicleSounds();
    if (engine::SceneObject* group = _playerCarGroup.get()) group->SetActive(false);
    engine::SceneObject* root = currentMapInstance.get();
    // Deactivated first, so the map is out of play however soon the Destroy call below takes
    // effect.
    if (root) root->SetActive(false);
    DisableStars();
    if (root) engine().Destroy(*root);
    followPaths.clear();
}
