/*
 * Assembles the level scene in code, from template registration to the wired objects. Templates
 * have to be registered before game data is loaded or a scene is built, because both look them up
 * by name in the engine's registry. The loaded catalogues are held by shared pointers in GameData,
 * which the registered scene keeps and passes to each build. Within a build, the camera, canvas,
 * panels and particle manager come first, since MapManager is then given pointers to them.
 */
#include "content/level_scene.h"

#include "content/ui_templates.h"
#include "platform/ui/text.h"

#include <fmt/format.h>

#include "audio/sound_manager.h"
#include "content/car_templates.h"
#include "content/effect_templates.h"
#include "content/level_classes.h"
#include "content/level_loader.h"
#include "content/line_template.h"
#include "content/tutorial_templates.h"
#include "effects/camera_shake.h"
#include "effects/particle_manager.h"
#include "level/map_manager.h"
#include "outcome/level_round.h"
#include "outcome/map_result.h"
#include "platform/assets/asset_paths.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "services/app_lifecycle.h"
#include "services/firebase_init.h"
#include "ui/screen_manager.h"

namespace content {

namespace {

using engine::SceneObject;

// One row of the sound table, copied into a Sound by MakeSoundCatalogue. The name is both the clip
// name and the stem of the file, so renaming a row means renaming its file and changing whoever
// plays it.
struct SoundEntry {
    const char* name;
    Sound::AudioTypes type;
    bool loop;
    bool playOnStart;
    float volume;
};

// Every clip the game plays by name; the file is assets/sounds/<name>.ogg except for the music.
const SoundEntry kSounds[] = {
    {"musicLoop", Sound::AudioTypes::music, true, true, 0.35f},
    {"carEngineSfx", Sound::AudioTypes::soundEffect, false, false, 0.4f},
    {"policeSfx", Sound::AudioTypes::soundEffect, false, false, 0.5f},
    {"ambulanceSfx", Sound::AudioTypes::soundEffect, false, false, 0.5f},
    {"motorcycleSfx", Sound::AudioTypes::soundEffect, false, false, 0.25f},
    {"crashSfx", Sound::AudioTypes::soundEffect, false, false, 0.8f},
    {"fireSfx", Sound::AudioTypes::soundEffect, false, false, 0.5f},
    {"humanSfx", Sound::AudioTypes::soundEffect, false, false, 0.7f},
    {"getStarSfx", Sound::AudioTypes::soundEffect, false, false, 0.7f},
    {"earnCoinSfx", Sound::AudioTypes::soundEffect, false, false, 0.7f},
    {"winSfx", Sound::AudioTypes::soundEffect, false, false, 0.8f},
    {"loseSfx", Sound::AudioTypes::soundEffect, false, false, 0.8f},
    {"clickSfx", Sound::AudioTypes::soundEffect, false, false, 0.6f},
    {"chestOpenSfx", Sound::AudioTypes::soundEffect, false, false, 0.7f},
};

// Both anchors sit on the same edge and span the full width, so a zero x in the size delta means
// as wide as the canvas and y is the height itself. The pivot lies on that edge too, so the strip
// grows inwards: a top panel of height 200 covers the uppermost 200 canvas units.
engine::RectTransform& AddPanel(SceneObject& canvas, const char* name, bool top, float height,
                                engine::Engine& engine) {
    SceneObject& panel = canvas.AddChild(name);
    auto& rect = panel.AddComponent<engine::RectTransform>();
    rect.SetAnchors({0, top ? 1.0f : 0.0f}, {1, top ? 1.0f : 0.0f});
    rect.SetPivot({0.5f, top ? 1.0f : 0.0f});
    rect.SetAnchoredPosition({0, 0});
    rect.SetSizeDelta({0, height});
    auto& image = panel.AddComponent<engine::Image>();
    if (auto* assets = engine.module<engine::Assets>())
        image.SetSprite(assets->LoadSprite(top ? "Sprites/UI/panel_top" : "Sprites/UI/panel_bottom"));
    // A strip is only a backdrop, so it is kept from being a target for pointer raycasts.
    image.SetRaycastTarget(false);
    return rect;
}

// A one-line reminder of the rule of play in the bottom strip.
void AddHint(SceneObject& panel, const char* text) {
    SceneObject& hint = panel.AddChild("Hint");
    auto& rect = hint.AddComponent<engine::RectTransform>();
    // With a zero size delta the label fills exactly the anchored part of the panel, 88% of its
    // width and 70% of its height, and follows the panel's size: in a strip 200 high it gets 140.
    rect.SetAnchors({0.06f, 0.15f}, {0.94f, 0.85f});
    rect.SetSizeDelta({0, 0});
    auto& label = hint.AddComponent<engine::Text>();
    label.SetText(text);
    label.SetFontSize(44);
    label.SetBold(true);
    label.SetColor(engine::Color::FromBytes(90, 96, 120));
    label.SetShrinkToFit(true);
}

}  // namespace

// Gives one Sound per table row, in table order, even when its file is missing: the entry then
// stays without a clip and the error is logged here. Without an audio module no file is looked for
// and nothing is logged.
std::vector<Sound> MakeSoundCatalogue(engine::Engine& engine) {
    auto* audio = engine.module<engine::Audio>();
    std::vector<Sound> sounds;
    for (const SoundEntry& entry : kSounds) {
        Sound s;
        s.clipName = entry.name;
        s.audioType = entry.type;
        s.isLoop = entry.loop;
        s.playOnStart = entry.playOnStart;
        s.volume = entry.volume;
        if (audio) {
            std::string tried;
            if (auto file =
                    engine::ResolveAssetPath(std::string("sounds/") + entry.name, {".ogg", ".wav"}, &tried))
                s.audioClip = audio->LoadClip(*file);
            else
                engine::Debug::LogError(fmt::format(
                    "Sound clip \"{}\" is missing (looked for {}); it will play nothing", entry.name, tried));
        }
        sounds.push_back(std::move(s));
    }
    return sounds;
}

// Has to run before levels are read, as the loaders below check template names against this
// registry. LoadGameData calls it itself; LoadSingleLevel does not, so its caller must have done
// so.
void RegisterLevelSceneTemplates(engine::Engine& engine) {
    RegisterLevelTemplates(engine.templates());
    RegisterEffectTemplates(engine);
    RegisterCarTemplates(engine);
    RegisterLineTemplate(engine.templates());
    RegisterTutorialTemplates(engine);
}

// Players are read at once, levels only when the map list is first used. Those later reads still
// go through the pointer to the engine's registry, so the engine has to outlive them. The local
// loader may go at the end, as the catalogue has its own.
GameData LoadGameData(engine::Engine& engine) {
    RegisterLevelSceneTemplates(engine);
    engine::TemplateRegistry& templates = engine.templates();

    GameData data;
    LevelLoaderOptions options;
    options.templates = &templates;
    LevelLoader loader(options);
    const std::string root = engine::AssetsRoot();
    data.maps = std::make_shared<MapInfoSO>(loader.LoadMapCatalogue(root + "/data/maps.json"));
    data.players = std::make_shared<PlayerSO>(LoadPlayerSO(root + "/data/players.json", templates));
    return data;
}

// Reads the level immediately, unlike the full catalogue. On failure the result is a catalogue
// with no maps, so callers should test for that before playing. The detailed reasons have already
// been logged by the loader.
MapInfoSO LoadSingleLevel(engine::Engine& engine, const std::string& levelFile) {
    LevelLoaderOptions options;
    options.templates = &engine.templates();
    LevelLoader loader(options);
    MapInfoSO catalogue;
    // This refers into the loader's cache, which dies with the function, so the template reference
    // is copied into the catalogue before returning.
    const LevelLoadResult& result = loader.Load(levelFile);
    if (result.levelTemplate)
        catalogue.maps.push_back({result.levelTemplate});
    else
        engine::Debug::LogError(fmt::format("{}: the level cannot be played", levelFile));
    return catalogue;
}

void BuildAppSettings(engine::Scene& scene) {
    // The run's single instances first, so that the scene's FrameRate has the last word on a focus change.
    scene.CreateObject("KeepGameActiveInNotification").AddComponent<KeepGameActiveInNotification>();
    scene.CreateObject("SetSleepTimeout").AddComponent<SetSleepTimeout>();
    scene.CreateObject("FrameRate").AddComponent<FrameRate>();
}

// Shared set of audio, application and Firebase objects for a scene. The returned SoundManager
// belongs to the scene; BuildLevelScene ignores it.
SoundManager& BuildSceneServices(engine::Scene& scene) {
    engine::Engine& engine = scene.engine();
    // The sound settings first: the saved volumes go into the mixer before the music starts, also when a
    // run opens on a level.
    auto& sound = scene.CreateObject("SoundSettings").AddComponent<SoundManager>();
    SceneObject& audio = scene.CreateObject("AudioManager");
    auto& audioManager = audio.AddComponent<AudioManager>();
    // Both managers get the same two groups, so that volumes set through one act on the sounds
    // played through the other. Without an audio module the groups keep their defaults.
    if (auto* module = engine.module<engine::Audio>()) {
        audioManager.musicMixerGroup = sound.musicMixerGroup = &module->musicGroup();
        audioManager.soundEffectsMixerGroup = sound.soundEffectsMixerGroup = &module->sfxGroup();
    }
    // Only the first manager keeps its catalogue; later copies remove themselves, so skip loading clips.
    if (!AudioManager::Instance()) audioManager.sounds = MakeSoundCatalogue(engine);
    BuildAppSettings(scene);
    scene.CreateObject("FirebaseInit").AddComponent<FirebaseInit>();
    return sound;
}

// Expects registered templates and loaded data. References to components are held across later
// AddComponent calls and then stored in MapManager as plain pointers, so the camera, scaler,
// panels and particle manager must live as long as it uses them.
void BuildLevelScene(engine::Scene& scene, const GameData& data, const LevelSceneSettings& settings) {
    engine::Engine& engine = scene.engine();

    SceneObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.SetTag(engine::Camera::kMainCameraTag);
    // The map centre lies at the origin, so the camera is centred on it and set back ten units
    // along z.
    cameraObject.transform().SetPosition({0, 0, -10});
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.SetOrthographicSize(settings.orthographicSize);
    camera.SetBackgroundColor(engine::Color::FromBytes(140, 200, 90));
    cameraObject.AddComponent<CameraShake>();

    SceneObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<engine::RectTransform>();
    auto& scaler = canvasObject.AddComponent<engine::CanvasScaler>();
    scaler.SetReferenceResolution({settings.referenceWidth, settings.referenceHeight});
    scaler.SetMatchWidthOrHeight(settings.canvasMatch);
    canvasObject.AddComponent<engine::Canvas>();
    engine::RectTransform& top = AddPanel(canvasObject, "TopPanel", true, settings.topPanelHeight, engine);
    engine::RectTransform& bottom =
        AddPanel(canvasObject, "BottomPanel", false, settings.bottomPanelHeight, engine);
    AddHint(bottom.gameObject(), "Draw a path from each car to its own colour");

    SceneObject& particles = scene.CreateObject("ParticleManager");
    auto& particleManager = particles.AddComponent<ParticleManager>();
    // Looked up by name at build time, so the names here must match the registered ones.
    particleManager.particleWinLeftTemplate = engine.templates().Find("ParticleWinLeft");
    particleManager.particleWinRightTemplate = engine.templates().Find("ParticleWinRight");

    BuildSceneServices(scene);

    SceneObject& game = scene.CreateObject("GameManager");
    auto& mapManager = game.AddComponent<MapManager>();
    game.AddComponent<MapResult>();
    game.AddComponent<LevelRound>();
    // These fields are filled after AddComponent has returned, so MapManager's constructor cannot
    // use them.
    mapManager.canvasScaling = &scaler;
    mapManager.topPanel = &top;
    mapManager.bottomPanel = &bottom;
    mapManager.mainCamera = &camera;
    mapManager.particleManager = &particleManager;
    mapManager.mapInfoSO = data.maps;
    mapManager.playerSO = data.players;
    // Both indices start from the same setting: a mapPlay of 3 makes the current map 3 as well.
    mapManager.mapPlay = settings.mapPlay;
    mapManager.currentMapIndex = settings.mapPlay;
    mapManager.drawLineTemplate = engine.templates().Find(kDrawLineTemplate);

    scene.CreateObject("ScreenManager").AddComponent<ScreenManager>();
    BuildTutorialManager(scene);
    BuildScreenFlow(scene);
}

// The builder runs after this call has returned, so it holds its own copies of data and settings.
// Each rebuild therefore starts from the same settings, while the catalogues behind the shared
// pointers are not loaded again.
void RegisterLevelScene(engine::Engine& engine, GameData data, LevelSceneSettings settings) {
    engine.RegisterScene(MapManager::kLevelScene, {"Level", nullptr, [data, settings](engine::Scene& scene) {
                                                       BuildLevelScene(scene, data, settings);
                                                   }});
}

}  // namespace content
