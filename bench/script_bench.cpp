// Reading a long stroke script: a 60 MB file of 32 strokes of 100,000 points each.
// Floors, measured in the same run on the same file: for time, the JSON library's own streaming parse
// keeping every number as a float pair in one list (the least any reader of the points must do); for
// memory, the points themselves (two floats each), against the peak the script reader adds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/play_script.h"
#include "figure.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStrokes = 32;
constexpr int kPointsPerStroke = 100000;

const std::string& ScriptFile() {
    static const std::string path = [] {
        const fs::path file =
            fs::temp_directory_path() / ("script_bench_" + std::to_string(::getpid()) + ".json");
        std::ofstream out(file, std::ios::binary);
        out << "{\"strokes\": [\n";
        char point[64];
        for (int s = 0; s < kStrokes; ++s) {
            out << (s ? ",\n" : "") << "{\"frame\": " << (1 + s * (kPointsPerStroke + 2))
                << ", \"finger\": 0, \"space\": \"screen\", \"points\": [";
            for (int i = 0; i < kPointsPerStroke; ++i) {
                std::snprintf(point, sizeof point, "%s[%.3f, %.3f]", i ? ", " : "", 10 + (i % 4000) * 0.1,
                              20 + (i % 7000) * 0.1);
                out << point;
            }
            out << "]}";
        }
        out << "\n]}\n";
        return file.string();
    }();
    return path;
}

struct RemoveScript {
    ~RemoveScript() {
        std::error_code ec;
        fs::remove(ScriptFile(), ec);
    }
};

void BM_ScriptRead(benchmark::State& state) {
    for (auto _ : state) {
        content::PlayScript script;
        if (!content::ParseStrokeScript(ScriptFile(), script).empty()) {
            state.SkipWithError("the script was refused");
            break;
        }
        benchmark::DoNotOptimize(script.strokes.data());
    }
}
BENCHMARK(BM_ScriptRead)->Unit(benchmark::kMillisecond);

// Every number of the file, kept in pairs: no checks, no entries, no names.
class BarePoints : public nlohmann::json_sax<nlohmann::json> {
  public:
    std::vector<float> numbers;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t v) override { return Keep(static_cast<float>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Keep(static_cast<float>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return Keep(static_cast<float>(v)); }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool Keep(float v) {
        numbers.push_back(v);
        return true;
    }
};

void BM_ScriptRead_FloorBareStream(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(ScriptFile(), std::ios::binary);
        BarePoints bare;
        if (!nlohmann::json::sax_parse(in, &bare)) {
            state.SkipWithError("the file is not JSON");
            break;
        }
        benchmark::DoNotOptimize(bare.numbers.data());
    }
}
BENCHMARK(BM_ScriptRead_FloorBareStream)->Unit(benchmark::kMillisecond);

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak the reader adds while it reads the file, once, before anything else has grown the process.
void ReportMemory() {
    const long before = PeakKilobytes();
    content::PlayScript script;
    if (!content::ParseStrokeScript(ScriptFile(), script).empty()) {
        std::printf("script memory: not measured (the script was refused)\n");
        return;
    }
    const double addedMb = (PeakKilobytes() - before) / 1024.0;
    const double pointsMb = double(kStrokes) * kPointsPerStroke * sizeof(engine::Vec2) / (1024.0 * 1024.0);
    std::printf("script memory, %.0f MB file: %.1f MB (floor %.1f MB, ratio %.2f)\n",
                fs::file_size(ScriptFile()) / (1024.0 * 1024.0), addedMb, pointsMb, addedMb / pointsMb);
}

}  // namespace

int main(int argc, char** argv) {
    RemoveScript cleanup;
    ScriptFile();
    ReportMemory();
    return bench::RunAndReport(
        argc, argv,
        {{"script read, 3.2 million points", "BM_ScriptRead", "BM_ScriptRead_FloorBareStream", 1, "ms"}});
}
