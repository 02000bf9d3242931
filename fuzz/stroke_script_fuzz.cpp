// Feeds arbitrary bytes to the stroke-script parser of the headless runner, as a script or a touch
// recording (--script, --replay). Every input must become either a script whose strokes, points and header
// lie in their documented ranges, or one error naming the file: no crash, no hang, no sanitizer report.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content/headless_runner.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser reads a file, as the runner's --script flag gives it; one file per process.
    static const std::string path = [] {
        engine::Debug::SetConsoleEnabled(false);
        return (std::filesystem::temp_directory_path() /
                ("stroke_script_fuzz_" + std::to_string(::getpid()) + ".json"))
            .string();
    }();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        __builtin_trap();  // the fuzzer cannot do its work without the file
    }

    // Read as a recording: the strokes and the header that --replay uses (level, seed, window).
    content::PlayScript script;
    const std::string error = content::ParseStrokeScript(path, script);
    if (!error.empty() && error.rfind(path, 0) != 0) __builtin_trap();  // an error names the file
    for (const content::ScriptStroke& stroke : script.strokes) {
        if (stroke.frame < 1 || stroke.frame > content::kMaxScriptFrame) __builtin_trap();
        if (stroke.finger < 0 || stroke.finger > content::kMaxScriptFinger) __builtin_trap();
        for (const engine::Vec2& p : stroke.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
    }
    if (error.empty()) {
        if (script.level && *script.level < 0) __builtin_trap();
        if (script.window && (script.window->first < 64 || script.window->first > 16384 ||
                              script.window->second < 64 || script.window->second > 16384))
            __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
