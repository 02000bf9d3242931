// Feeds arbitrary bytes to the stroke-script parser of the headless runner, as a script file. Every input
// must become either a list of strokes or one error naming the file: no crash, no hang, no sanitizer report.
#include <unistd.h>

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

    std::vector<content::ScriptStroke> strokes;
    const std::string error = content::ParseStrokeScript(path, strokes);
    if (!error.empty() && error.rfind(path, 0) != 0) __builtin_trap();  // an error names the file
    for (const content::ScriptStroke& stroke : strokes)
        if (stroke.frame < 1) __builtin_trap();  // strokes start at the first frame or later
    std::remove(path.c_str());
    return 0;
}
