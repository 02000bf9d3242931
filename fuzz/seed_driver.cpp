// Runs files and folders of inputs through LLVMFuzzerTestOneInput once each, for compilers without
// libFuzzer: `level_loader_seed_run fuzz/corpus assets/levels`.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Exits with 0 once at least one input has run, with 1 when nothing ran, so an empty corpus folder
// counts as a failure, and with 2 at the first argument that is neither a folder nor a regular
// file; the arguments before it have already run by then.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int runs = 0;
    auto runFile = [&](const fs::path& path) {
        // Binary mode keeps the bytes unchanged on platforms that translate line endings; an empty
        // file still counts as a run, with size 0.
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++runs;
    };
    for (int i = 1; i < argc; ++i) {
        fs::path arg(argv[i]);
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) runFile(entry.path());
        } else if (fs::is_regular_file(arg)) {
            runFile(arg);
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    std::printf("ran %d inputs\n", runs);
    return runs > 0 ? 0 : 1;
}
