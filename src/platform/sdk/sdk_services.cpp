/*
 * Keeps one record of backend pointers per engine, stored as an engine module, and routes service
 * lookups through it. Lookups never create the record, while choosing a backend creates it on
 * demand. The pointers do not own their backends.
 */
#include "platform/sdk/sdk_services.h"

#include "platform/sdk/local_ads.h"
#include "platform/sdk/local_analytics.h"

namespace sdk {

namespace {

class Services : public engine::EngineModule {
  public:
    MobileAds* ads = nullptr;
    AnalyticsSdk* analytics = nullptr;
};

Services& ServicesOf(engine::Engine& engine) {
    if (auto* s = engine.module<Services>()) return *s;
    return engine.AddModule<Services>();
}

}  // namespace

MobileAds* AdsOf(engine::Engine& engine) {
    auto* s = engine.module<Services>();
    // Null covers both an engine without the record and a record where only analytics was chosen.
    return s ? s->ads : nullptr;
}

AnalyticsSdk* AnalyticsOf(engine::Engine& engine) {
    auto* s = engine.module<Services>();
    return s ? s->analytics : nullptr;
}

void UseAds(engine::Engine& engine, MobileAds& backend) {
    ServicesOf(engine).ads = &backend;
}

void UseAnalytics(engine::Engine& engine, AnalyticsSdk& backend) {
    ServicesOf(engine).analytics = &backend;
}

LocalAds& InstallLocalAds(engine::Engine& engine) {
    LocalAds* ads = engine.module<LocalAds>();
    if (!ads) ads = &engine.AddModule<LocalAds>(engine);
    // Routing is repeated even when the module already exists, so this call also switches back
    // from another backend.
    UseAds(engine, *ads);
    return *ads;
}

LocalAnalytics& InstallLocalAnalytics(engine::Engine& engine) {
    LocalAnalytics* analytics = engine.module<LocalAnalytics>();
    if (!analytics) analytics = &engine.AddModule<LocalAnalytics>(engine);
    UseAnalytics(engine, *analytics);
    return *analytics;
}

}  // namespace sdk
