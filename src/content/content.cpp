#include "content/content.h"

#include "content/bot_templates.h"
#include "content/level_scene.h"
#include "platform/core/engine.h"
#include "services/firebase_init.h"
#include "services/mobile_ads.h"

namespace content {

void Register(engine::Engine& engine) {
    // Levels name bot templates in their routes: those must exist before any level file is read.
    RegisterBotTemplates(engine);
    engine.RegisterScene(0, {"Menu", nullptr, [](engine::Scene&) {}});
}

void RegisterGame(engine::Engine& engine) {
    Register(engine);
    // The stand-ins for the ads and analytics services the screen flow talks to.
    if (!engine.module<MobileAds::MobileAdsStandIn>()) engine.AddModule<MobileAds::MobileAdsStandIn>();
    if (!engine.module<FirebaseSdk>()) engine.AddModule<FirebaseSdk>();
    RegisterLevelScene(engine, LoadGameData(engine));
}

}  // namespace content
