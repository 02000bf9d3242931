/*
 * Stores the requested setting first and passes it to SDL only when not headless and when the
 * renderer or video subsystem exists, so a read gives the stored value even if SDL refuses it.
 */
#include "platform/app/screen_settings.h"

#include <SDL.h>

#include <string>

#include "platform/core/log.h"
#include "platform/render/render_module.h"

namespace engine {

void ScreenSettings::SetVSyncCount(int count) {
    vSyncCount_ = count < 0 ? 0 : count;
    if (engine_.config().headless) return;
    RenderModule* render = engine_.module<RenderModule>();
    SDL_Renderer* renderer = render ? render->backend().sdlRenderer() : nullptr;
    if (renderer && SDL_RenderSetVSync(renderer, vSyncCount_ > 0 ? 1 : 0) != 0)
        Debug::LogWarning(std::string("Could not set vsync: ") + SDL_GetError());
}

void ScreenSettings::SetSleepTimeout(int timeout) {
    sleepTimeout_ = timeout;
    ++sleepTimeoutSets_;
    // Before SDL's video subsystem runs there is no screen saver to switch, so the value is only
    // kept.
    if (engine_.config().headless || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (timeout == kNeverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

}  // namespace engine
