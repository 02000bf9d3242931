// Boots the game: parse the command line, register the content, run the app (or a tool).
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "content/check_levels.h"
#include "content/content.h"
#include "content/headless_runner.h"
#include "content/test_scene.h"
#include "content/touch_recorder.h"
#include "level/map_manager.h"
#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "progress/util/saved_entries.h"

namespace {

int Refuse(const std::string& error) {
    std::fprintf(stderr, "%s\n%s%s", error.c_str(), engine::AppUsage().c_str(), content::GameUsage().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    engine::AppOptions options;
    if (std::string error = engine::ParseAppOptions(argc, argv, options); !error.empty())
        return Refuse(error);
    content::HeadlessOptions game;
    if (std::string error = content::ParseHeadlessOptions(options.extra, game); !error.empty())
        return Refuse(error);
    if (options.help) {
        std::printf("%s%s", engine::AppUsage().c_str(), content::GameUsage().c_str());
        return 0;
    }
    if (options.version) {
        std::printf("streetscribe %s\n", STREETSCRIBE_VERSION);
        return 0;
    }
    if (game.checkLevels) return content::RunCheckLevels(game.checkLevelFiles);
    if (options.headless && content::WantsHeadlessRun(options)) return content::RunHeadless(options);

    // In a window, --script and --replay play strokes (a recording at normal speed), --level and
    // --level-file pick the level, and --record writes the player's touches.
    const std::string scriptPath = !game.replayPath.empty() ? game.replayPath : game.scriptPath;
    content::PlayScript script;
    if (!scriptPath.empty())
        if (std::string error = content::ParseStrokeScript(scriptPath, script); !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    if (game.level < 0 && game.levelFile.empty()) {
        if (script.level) game.level = *script.level;
        if (!script.levelFile.empty()) game.levelFile = script.levelFile;
    }
    if (!options.seedGiven && script.seed) options.seed = *script.seed;
    if (!options.windowGiven && script.window) {
        options.windowWidth = script.window->first;
        options.windowHeight = script.window->second;
    }
    options.fixedStep = !game.recordPath.empty() || !game.replayPath.empty();
    // A look at a level file keeps its progress in memory: the player's saved levels stay as they are.
    if (!game.levelFile.empty() && options.dataDir.empty()) options.memoryPrefs = true;

    // The game's content is registered while the window opens.
    engine::App app(options, [&](engine::Engine& e) {
        if (options.testScene) {
            content::Register(e);
            e.RegisterScene(0, {"RenderTest", nullptr, content::BuildRenderTestScene});
            return;
        }
        content::RegisterGame(e, game.levelFile);
        content::ApplyRunSettings(e, game);
    });
    engine::Engine& e = app.engine();
    content::TouchRecorder* recorder = nullptr;
    if (options.testScene) {
        e.LoadSceneNow(0);
    } else {
        if (!game.levelFile.empty()) {
            Util::SavedEntries::SetCurrentMapIndex(0);
            engine::Debug::Log(
                fmt::format("Playing the level file {}; progress is kept in memory only", game.levelFile));
        } else if (game.level >= 0) {
            Util::SavedEntries::SetCurrentMapIndex(game.level);
        }
        if (!script.strokes.empty()) content::AddStrokeInput(e, std::move(script.strokes), scriptPath);
        if (!game.recordPath.empty()) recorder = &e.AddModule<content::TouchRecorder>(e);
        // A level named on the command line (or by a script) opens on that level, not on the menu.
        const bool levelNamed = content::WantsHeadlessRun(options) || !game.replayPath.empty();
        const int scene = game.startScene == "menu"                  ? 0
                          : game.startScene == "level" || levelNamed ? MapManager::kLevelScene
                                                                     : content::kFirstScene;
        e.LoadSceneNow(scene);
        if (recorder) {
            MapManager* map = e.FindObjectOfType<MapManager>();
            recorder->level = map ? map->currentMapIndex : game.level;
            recorder->levelFile = game.levelFile;
            recorder->seed = options.seed;
        }
    }
    int code = app.Run();
    if (recorder && !recorder->Save(game.recordPath)) code = code ? code : 1;
    return code;
}
