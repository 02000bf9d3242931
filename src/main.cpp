// Boots the game: parse the command line, register the content, run the app (or a tool).
#include <algorithm>
#include <cstdio>

#include "content/check_levels.h"
#include "content/content.h"
#include "content/headless_runner.h"
#include "content/test_scene.h"
#include "level/map_manager.h"
#include "platform/app/app.h"
#include "progress/util/saved_entries.h"

namespace {

// `--check-levels [FILES]`: the files are every extra argument after the flag that is not a flag.
bool CheckLevelsRequested(const std::vector<std::string>& extra, std::vector<std::string>& files) {
    auto it = std::find(extra.begin(), extra.end(), "--check-levels");
    if (it == extra.end()) return false;
    for (++it; it != extra.end() && it->rfind("--", 0) != 0; ++it) files.push_back(*it);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    engine::AppOptions options;
    std::string error = engine::ParseAppOptions(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), engine::AppUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", engine::AppUsage().c_str());
        std::printf(
            "       streetscribe --check-levels [FILES]\n"
            "       streetscribe --headless --level N --script FILE --frames F --report OUT.json\n");
        return 0;
    }
    if (options.version) {
        std::printf("streetscribe %s\n", STREETSCRIBE_VERSION);
        return 0;
    }
    std::vector<std::string> levelFiles;
    if (CheckLevelsRequested(options.extra, levelFiles)) return content::RunCheckLevels(levelFiles);
    if (options.headless && content::WantsHeadlessRun(options)) return content::RunHeadless(options);

    engine::App app(options);
    if (options.testScene) {
        content::Register(app.engine());
        app.engine().RegisterScene(0, {"RenderTest", nullptr, content::BuildRenderTestScene});
        app.engine().LoadSceneNow(0);
    } else {
        content::RegisterGame(app.engine());
        // In a window, --level and --script play a level with scripted strokes (for looking at it).
        if (content::WantsHeadlessRun(options)) {
            content::HeadlessOptions play;
            std::vector<content::ScriptStroke> strokes;
            std::string bad = content::ParseHeadlessOptions(options.extra, play);
            if (bad.empty() && !play.scriptPath.empty())
                bad = content::ParseStrokeScript(play.scriptPath, strokes);
            if (!bad.empty()) {
                std::fprintf(stderr, "%s\n", bad.c_str());
                return 2;
            }
            if (play.level >= 0) Util::SavedEntries::SetCurrentMapIndex(play.level);
            content::AddStrokeInput(app.engine(), std::move(strokes));
        }
        app.engine().LoadSceneNow(content::WantsHeadlessRun(options) ? MapManager::kLevelScene
                                                                     : content::kFirstScene);
    }
    return app.Run();
}
