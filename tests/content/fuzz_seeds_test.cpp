// Replays the fuzz seeds (the fuzz corpus and the shipped level files) through the fuzz entry point, so
// that every build, not only a clang one, runs the inputs the fuzzer starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "content/level_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(LevelLoaderFuzzSeeds, EverySeedRunsThroughTheFuzzEntry) {
    namespace fs = std::filesystem;
    int seeds = 0;
    for (const std::string& folder :
         {std::string(STREETSCRIBE_FUZZ_CORPUS), content::DefaultAssetsRoot() + "/levels"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()),
                                   bytes.size());  // traps on a broken invariant
            ++seeds;
        }
    }
    EXPECT_GT(seeds, 0);
}

}  // namespace
