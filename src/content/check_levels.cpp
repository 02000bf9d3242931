/*
 * Loads each level file, spawns its template once and destroys it again, and prints what went
 * wrong along the way. Problems come from two sources: the lists in the loader's result, and the
 * log lines captured while the catalogue is read or a template is spawned. Both feed one verdict,
 * so a warning fails a level just as an error does. Templates have to be registered before the
 * first load, because levels refer to them by name.
 */
#include "content/check_levels.h"

#include <cstdio>
#include <filesystem>

#include "content/content.h"
#include "content/level_classes.h"
#include "content/level_loader.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace content {

namespace {

// Prints the error and warning lines written while it lives; counts them as problems.
int PrintLogProblems(const engine::LogCapture& capture) {
    int problems = 0;
    for (const engine::LogLine& line : capture.Lines()) {
        if (line.level == engine::LogLevel::Message) continue;
        std::printf("%s: %s\n", engine::LogLevelName(line.level), line.text.c_str());
        ++problems;
    }
    return problems;
}

}  // namespace

int RunCheckLevels(const std::vector<std::string>& files) {
    return RunCheckLevels(files, DefaultAssetsRoot());
}

int RunCheckLevels(const std::vector<std::string>& files, const std::string& assetsRoot) {
    engine::Debug::SetConsoleEnabled(false);  // stdout carries the report alone
    engine::Engine engine;
    engine.AddModule<engine::Assets>();  // sprites resolve at spawn, so a missing file is reported
    Register(engine);
    // Registered only when the star template is absent, so level templates that Register has
    // already added stay as they are.
    if (!engine.templates().Has(std::string(kDefaultStarTemplate)))
        RegisterLevelTemplates(engine.templates());

    LevelLoaderOptions options;
    options.assetsRoot = assetsRoot;
    options.templates = &engine.templates();
    // Problems are taken from the load result below. Logged as well, they would land in the
    // capture around the catalogue and count against it too.
    options.logProblems = false;
    LevelLoader loader(options);

    int failed = 0;
    bool catalogueClean = true;
    std::vector<std::string> levels = files;
    if (levels.empty()) {
        engine::LogCapture capture;
        std::string catalog = (std::filesystem::path(assetsRoot) / "data" / "maps.json").string();
        // The callback collects the paths in catalogue order and hands back each template; the
        // loop below asks the same loader again and reports each level's own problems there.
        LoadMapInfoSO(catalog, [&](const std::string& path) {
            levels.push_back(path);
            return loader.Load(path).levelTemplate;
        });
        catalogueClean = PrintLogProblems(capture) == 0;
    }

    for (const std::string& file : levels) {
        const LevelLoadResult& result = loader.Load(file);
        for (const LevelError& e : result.errors) std::printf("error: %s\n", e.Text().c_str());
        for (const LevelError& w : result.warnings) std::printf("warning: %s\n", w.Text().c_str());
        int problems = static_cast<int>(result.errors.size() + result.warnings.size());
        if (result.levelTemplate) {
            // A spawn runs the builders, which resolve templates by name.
            engine::LogCapture capture;
            // Destroyed at once, so that the next level does not spawn beside this one.
            if (engine::SceneObject* level = engine.activeScene().Instantiate(result.levelTemplate))
                engine.DestroyImmediate(*level);
            problems += PrintLogProblems(capture);
        }
        // Counts levels, not problems: one loader warning and two logged errors make 3 problems
        // but add 1 here.
        if (problems > 0) ++failed;
    }
    engine::Debug::SetConsoleEnabled(true);
    // A bad catalogue fails the run even when each level passes; the line then starts with
    // "failed: 0 of".
    if (failed > 0 || !catalogueClean) {
        std::printf("failed: %d of %zu levels%s\n", failed, levels.size(),
                    catalogueClean ? "" : ", and the catalogue");
        return 1;
    }
    std::printf("ok: %zu levels\n", levels.size());
    return 0;
}

}  // namespace content
