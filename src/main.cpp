// Boots the game: parse the command line, register the content, run the app.
#include <cstdio>

#include "content/content.h"
#include "platform/app/app.h"

int main(int argc, char** argv) {
    engine::AppOptions options;
    std::string error = engine::ParseAppOptions(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), engine::AppUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", engine::AppUsage().c_str());
        return 0;
    }
    if (options.version) {
        std::printf("streetscribe %s\n", STREETSCRIBE_VERSION);
        return 0;
    }
    engine::App app(options);
    content::Register(app.engine());
    app.engine().LoadSceneNow(0);
    return app.Run();
}
