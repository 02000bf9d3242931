/*
 * Turns ad formats and app states into fixed text; the returned pointers are string literals, so
 * callers must not free them.
 */
#include "platform/sdk/mobile_ads.h"

namespace sdk {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::RewardedInterstitial:
            return "rewarded interstitial";
        case AdFormat::AppOpen:
            return "app open";
    }
    // Only a value outside the enum gets here.
    return "unknown";
}

const char* AppStateName(AppState state) {
    return state == AppState::Foreground ? "Foreground" : "Background";
}

}  // namespace sdk
