// Feeds arbitrary bytes to the level loader as a map file, builds whatever loads and runs one physics step
// over it, so that every collider it builds reaches Box2D. The loader must turn every input into either a
// level or a list of errors: no crash, no hang, no sanitizer report. External tilesets resolve against the
// shipped levels folder, as for a file saved beside them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "content/level_classes.h"
#include "content/level_loader.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::Engine* engine = [] {
        engine::Debug::SetConsoleEnabled(false);
        auto* e = new engine::Engine();  // lives for the whole run, like the fuzzer process
        e->AddModule<engine::Assets>();
        e->AddModule<engine::Physics2D>(*e);
        content::RegisterLevelTemplates(e->templates());
        return e;
    }();
    static engine::Physics2D* physics = engine->module<engine::Physics2D>();
    static content::LevelLoader* loader = [] {
        content::LevelLoaderOptions options;
        options.logProblems = false;
        return new content::LevelLoader(options);
    }();

    std::string_view text(reinterpret_cast<const char*>(data), size);
    content::LevelLoadResult result =
        loader->Parse(text, "fuzz.tmj", content::DefaultAssetsRoot() + "/levels");
    // Every input becomes exactly one of: a level, or a list of errors.
    if (!result.levelTemplate == result.errors.empty()) __builtin_trap();
    if (result.levelTemplate) {
        if (engine::SceneObject* level = engine->activeScene().Instantiate(result.levelTemplate)) {
            physics->FixedStep(0.02f);
            engine->DestroyImmediate(*level);
        }
    }
    return 0;
}
