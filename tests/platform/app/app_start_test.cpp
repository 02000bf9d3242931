#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/app/app.h"
#include "platform/core/scene.h"
#include "platform/render/render_module.h"

namespace fs = std::filesystem;

// In a window the game's content is registered while the window opens, on a thread of its own and before
// the render module exists; what it registered is there when the app is made, and the window draws it.
// Headless, it runs on the calling thread once the engine stands.
TEST(AppStart, ContentIsRegisteredWhileTheWindowOpens) {
    const fs::path dir = fs::temp_directory_path() / ("streetscribe_app_start_" + std::to_string(::getpid()));
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    for (bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "window");
        engine::AppOptions options;
        options.headless = headless;
        options.frames = 2;
        options.dataDir = dir.string();
        int calls = 0;
        bool renderModuleSeen = false;
        std::thread::id registeredOn;
        engine::App app(options, [&](engine::Engine& e) {
            ++calls;
            registeredOn = std::this_thread::get_id();
            renderModuleSeen = e.module<engine::RenderModule>() != nullptr;
            e.RegisterScene(0, {"Registered", nullptr, [](engine::Scene& s) { s.CreateObject("thing"); }});
        });
        ASSERT_TRUE(app.ready());
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(registeredOn != std::this_thread::get_id(), !headless);
        EXPECT_EQ(renderModuleSeen, headless);
        ASSERT_NE(app.engine().module<engine::RenderModule>(), nullptr);
        app.engine().LoadSceneNow(0);
        EXPECT_EQ(app.engine().activeScene().name(), "Registered");
        EXPECT_EQ(app.Run(), 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
