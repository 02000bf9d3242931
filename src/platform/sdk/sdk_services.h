#pragma once
// Which backend serves the ads and analytics interfaces of one engine. The app (or a test) picks the
// backends once; game code asks AdsOf/AnalyticsOf and never names a backend. An engine with no backend
// for a service has none: no ad loads and no analytics start-up.
#include "platform/core/engine.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/sdk/mobile_ads.h"

namespace sdk {

class LocalAds;
class LocalAnalytics;

MobileAds* AdsOf(engine::Engine& engine);
AnalyticsSdk* AnalyticsOf(engine::Engine& engine);

// Routes the engine's service to a backend, which must live as long as the engine (an engine module does).
void UseAds(engine::Engine& engine, MobileAds& backend);
void UseAnalytics(engine::Engine& engine, AnalyticsSdk& backend);

// The local stand-ins, added as engine modules and routed to; a second call returns the first one.
LocalAds& InstallLocalAds(engine::Engine& engine);
LocalAnalytics& InstallLocalAnalytics(engine::Engine& engine);

}  // namespace sdk
