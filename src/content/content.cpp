#include "content/content.h"

#include "content/bot_templates.h"
#include "content/level_scene.h"
#include "content/menu_scene.h"
#include "platform/core/engine.h"
#include "platform/sdk/sdk_services.h"

namespace content {

void Register(engine::Engine& engine) {
    // Levels name bot templates in their routes: those must exist before any level file is read.
    RegisterBotTemplates(engine);
    engine.RegisterScene(0, {"Menu", nullptr, [](engine::Scene&) {}});
}

void RegisterGame(engine::Engine& engine, const std::string& levelFile) {
    Register(engine);
    // The local backends of the ads and analytics services the screen flow talks to, unless the app
    // picked others.
    if (!sdk::AdsOf(engine)) sdk::InstallLocalAds(engine);
    if (!sdk::AnalyticsOf(engine)) sdk::InstallLocalAnalytics(engine);
    // The menu and the level share one vehicle catalogue: stats the garage loads reach the cars.
    GameData data = LoadGameData(engine);
    RegisterMenuScene(engine, data);
    if (!levelFile.empty()) data.maps = std::make_shared<MapInfoSO>(LoadSingleLevel(engine, levelFile));
    RegisterLevelScene(engine, data);
    // With worker threads this runs on one of its own while the window opens: the catalogue's levels are
    // read here, in that wait, rather than by the first scene that needs them on the main thread. A run
    // without threads (headless, the browser) still reads them at the list's first use.
    if (engine.config().threadedLoads && levelFile.empty()) data.maps->maps.size();
}

}  // namespace content
