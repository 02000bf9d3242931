// The windowed figures: what a player waits for and what the game holds, each against a bare SDL program
// (bench/bare_window.cpp) doing the same with the same window, measured in the same run.
//   cold start: from starting the process to its first presented frame (the game: level 1 with a fresh
//               data folder, so no rasterised sprite is kept yet), median of several starts;
//   second start: the same with the data folder the cold start left (its sprite cache warm);
//   peak memory: the most resident memory of a run presenting 600 frames in the window, against the bare
//                window presenting as many frames, and against the same drawing replayed bare
//                (bench/bare_replay.cpp doing what the game's draw log of the run says, in its own
//                process). A second pair of runs saves the last frame of both and compares the pictures.
// Needs a display (make bench runs it under xvfb-run when there is none). Prints one figure line each:
//   figure: VALUE UNIT (floor VALUE UNIT, ratio R)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include <nlohmann/json.hpp>

#include "figure.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kStarts = 5;
constexpr int kMemoryFrames = 600;
const char* kWidth = "1080";
const char* kHeight = "1920";

struct Run {
    bool ok = false;
    long long spawnedNs = 0;
    long maxRssKb = 0;
    std::string out;
};

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the program to its end; its standard output goes to a file that is read back.
Run Spawn(std::vector<std::string> args, const fs::path& scratch) {
    Run run;
    const fs::path outFile = scratch / "stdout.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    run.spawnedNs = NowNs();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.maxRssKb = usage.ru_maxrss;
    std::ifstream in(outFile);
    std::stringstream text;
    text << in.rdbuf();
    run.out = text.str();
    return run;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::optional<long long> FirstPresent(const fs::path& stats) {
    std::ifstream in(stats);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("firstPresentMonotonicNs")) return std::nullopt;
    long long ns = j["firstPresentMonotonicNs"].get<long long>();
    return ns > 0 ? std::optional<long long>(ns) : std::nullopt;
}

// How far two pictures of the same size are apart: the mean difference per colour channel (0 to 255)
// and the share of pixels with a channel more than kNear apart.
struct PictureDifference {
    bool compared = false;
    double meanPerChannel = 0;
    double farShare = 0;
};
constexpr int kNear = 8;

PictureDifference Compare(const fs::path& a, const fs::path& b) {
    PictureDifference d;
    SDL_Surface* loadedA = IMG_Load(a.c_str());
    SDL_Surface* loadedB = IMG_Load(b.c_str());
    SDL_Surface* pa = loadedA ? SDL_ConvertSurfaceFormat(loadedA, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    SDL_Surface* pb = loadedB ? SDL_ConvertSurfaceFormat(loadedB, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (pa && pb && pa->w == pb->w && pa->h == pb->h) {
        double sum = 0;
        long long far = 0;
        for (int y = 0; y < pa->h; ++y) {
            const auto* ra = static_cast<const Uint8*>(pa->pixels) + static_cast<size_t>(y) * pa->pitch;
            const auto* rb = static_cast<const Uint8*>(pb->pixels) + static_cast<size_t>(y) * pb->pitch;
            for (int x = 0; x < pa->w; ++x) {
                int worst = 0;
                for (int c = 0; c < 3; ++c) {
                    const int diff = std::abs(ra[x * 4 + c] - rb[x * 4 + c]);
                    sum += diff;
                    worst = std::max(worst, diff);
                }
                far += worst > kNear;
            }
        }
        const double pixels = static_cast<double>(pa->w) * pa->h;
        d = {true, sum / (3 * pixels), far / pixels};
    }
    for (SDL_Surface* s : {loadedA, loadedB, pa, pb})
        if (s) SDL_FreeSurface(s);
    return d;
}

// What bare_replay prints: frames replayed, and the textures and texture pixels held at its peak.
struct ReplayHeld {
    int frames = 0, textures = 0;
    double pixels = 0;
};
ReplayHeld ParseReplay(const std::string& out) {
    ReplayHeld h;
    if (std::sscanf(out.c_str(), "frames %d textures %d pixels %lf", &h.frames, &h.textures, &h.pixels) != 3)
        return {};
    return h;
}

}  // namespace

int main(int, char**) {
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        std::printf("cold start to first frame: not measured (no display; run under xvfb-run)\n");
        return 0;
    }
    const std::string game = std::string(STREETSCRIBE_BINARY_DIR) + "/streetscribe";
    const std::string bare = std::string(STREETSCRIBE_BINARY_DIR) + "/bench/bare_window";
    const std::string bareReplay = std::string(STREETSCRIBE_BINARY_DIR) + "/bench/bare_replay";
    const fs::path scratch =
        fs::temp_directory_path() / ("streetscribe-window-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);

    // Milliseconds from spawning the game to its first presented frame; nothing when the run failed.
    auto gameStart = [&](const fs::path& data) -> std::optional<double> {
        const fs::path stats = scratch / "stats.json";
        fs::remove(stats);
        Run g = Spawn({game, "--level", "0", "--frames", "2", "--window", std::string(kWidth) + "x" + kHeight,
                       "--data-dir", data.string(), "--frame-stats", stats.string()},
                      scratch);
        if (auto first = FirstPresent(stats); g.ok && first) return (*first - g.spawnedNs) / 1e6;
        return std::nullopt;
    };
    std::vector<double> coldStart, warmStart, bareStart;
    for (int i = 0; i < kStarts; ++i) {
        const fs::path data = scratch / ("data" + std::to_string(i));
        if (auto ms = gameStart(data)) coldStart.push_back(*ms);
        Run b = Spawn({bare, kWidth, kHeight, "1"}, scratch);
        if (b.ok) bareStart.push_back((std::atoll(b.out.c_str()) - b.spawnedNs) / 1e6);
        if (auto ms = gameStart(data)) warmStart.push_back(*ms);
    }
    bench::PrintFigure("cold start to first frame of level 1 (1080x1920)", Median(coldStart),
                       Median(bareStart), "ms", "a run failed");
    bench::PrintFigure("second start to first frame of level 1, sprite cache warm (1080x1920)",
                       Median(warmStart), Median(bareStart), "ms", "a run failed");

    Run g = Spawn({game, "--level", "0", "--frames", std::to_string(kMemoryFrames), "--window",
                   std::string(kWidth) + "x" + kHeight, "--data-dir", (scratch / "memory").string()},
                  scratch);
    Run b = Spawn({bare, kWidth, kHeight, std::to_string(kMemoryFrames)}, scratch);
    bench::PrintFigure("peak memory, 600 windowed frames (1080x1920)", g.ok ? g.maxRssKb / 1024.0 : 0,
                       b.ok ? b.maxRssKb / 1024.0 : 0, "MB", "a run failed");

    // The same run writing its draw log (which costs the game no memory), then the log replayed bare.
    const std::vector<std::string> memoryRun = {game,
                                                "--level",
                                                "0",
                                                "--frames",
                                                std::to_string(kMemoryFrames),
                                                "--window",
                                                std::string(kWidth) + "x" + kHeight};
    auto withArgs = [](std::vector<std::string> args, std::initializer_list<std::string> more) {
        args.insert(args.end(), more);
        return args;
    };
    const fs::path log = scratch / "draw.log";
    Run logged = Spawn(
        withArgs(memoryRun, {"--data-dir", (scratch / "memory-log").string(), "--draw-log", log.string()}),
        scratch);
    Run replayed = Spawn({bareReplay, log.string()}, scratch);
    const ReplayHeld held = ParseReplay(replayed.out);
    const bool replayWhole = replayed.ok && held.frames == kMemoryFrames;
    bench::PrintFigure("peak memory, 600 windowed frames (1080x1920), against the same drawing replayed bare",
                       logged.ok ? logged.maxRssKb / 1024.0 : 0, replayWhole ? replayed.maxRssKb / 1024.0 : 0,
                       "MB", "a run failed or the replay did not reach the log's end");
    fs::remove(log);

    // The pictures: a screenshot costs the game memory of its own (the read-back and the encoder), so
    // the last frames are compared in a second pair of runs.
    const fs::path gameShot = scratch / "game.png", replayShot = scratch / "replay.bmp";
    Run shotRun = Spawn(withArgs(memoryRun, {"--data-dir", (scratch / "memory-shot").string(), "--draw-log",
                                             log.string(), "--screenshot", gameShot.string()}),
                        scratch);
    Run shotReplay = Spawn({bareReplay, log.string(), "--screenshot", replayShot.string()}, scratch);
    const PictureDifference diff =
        shotRun.ok && shotReplay.ok ? Compare(gameShot, replayShot) : PictureDifference{};
    std::printf("(the replay held at most %d textures, %.2f Mpx, %.1f MB at 4 bytes a pixel; ", held.textures,
                held.pixels / 1e6, held.pixels * 4 / (1024 * 1024));
    if (diff.compared)
        std::printf(
            "its last frame against the game's: mean difference %.3f of 255 per channel, %.3f %% of "
            "pixels more than %d apart)\n",
            diff.meanPerChannel, 100 * diff.farShare, kNear);
    else
        std::printf("the last frames were not compared: a run or a screenshot failed)\n");
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
