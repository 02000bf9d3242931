// Soak: plays random shipped levels headless, over and over, for a given time, in parallel lanes.
//
//   soak [--seconds S] [--lanes L] [--seed N] [--scripts DIR]
//
// Each lane is a process that plays one run after another in itself (so memory that grows from run to
// run shows): a random level with either a random stroke script or the level's winning script (from
// DIR, default tests/scenarios/win_scripts) with its points and frames jittered, for a random number of
// frames, saving progress in the lane's own data folder. A lane that dies (a signal, a sanitizer report,
// a leak found at exit) counts as a crash; its run's script is kept and the command that replays it is
// printed, and the lane starts again. At the end one line:
//   soak: RUNS runs, CRASHES crashes, RSS first/last KB
// where RSS is the largest resident size of any lane after its first run and after its last run.
// Exits non-zero when a run crashed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/headless_runner.h"
#include "content/level_loader.h"
#include "platform/app/app.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kMinFrames = 200;
constexpr int kMaxFrames = 1500;       // 25 s of game time: every shipped level is decided well before
constexpr float kMapHalfExtent = 9.f;  // random strokes stay around the map, with some points past it

struct Settings {
    double seconds = 60;
    int lanes = 2;
    uint64_t seed = std::random_device{}();
    std::string scriptsDir;
    std::string levelsDir;
    fs::path workDir;
};

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

std::vector<std::string> ShippedLevels(const std::string& levelsDir) {
    std::vector<std::string> levels;
    for (const auto& entry : fs::directory_iterator(levelsDir))
        if (entry.path().extension() == ".tmj") levels.push_back(entry.path().stem().string());
    std::sort(levels.begin(), levels.end());
    return levels;
}

json RandomStrokes(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> strokeCount(0, 5), pointCount(1, 80), frame(1, 300), finger(0, 2);
    std::uniform_real_distribution<float> coord(-kMapHalfExtent, kMapHalfExtent), step(-0.6f, 0.6f);
    json strokes = json::array();
    for (int s = strokeCount(rng); s > 0; --s) {
        json points = json::array();
        float x = coord(rng), y = coord(rng);
        for (int p = pointCount(rng); p > 0; --p) {
            points.push_back({x, y});
            x += step(rng);
            y += step(rng);
        }
        strokes.push_back(
            {{"frame", frame(rng)}, {"finger", finger(rng)}, {"space", "map"}, {"points", points}});
    }
    return {{"strokes", strokes}};
}

// The winning script with each point moved a little and each stroke a frame or two earlier or later.
json Jittered(json script, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> nudge(-0.25, 0.25);
    std::uniform_int_distribution<int> shift(-2, 2);
    for (json& stroke : script["strokes"]) {
        if (stroke.contains("frame") && stroke["frame"].is_number_integer())
            stroke["frame"] = std::max<long long>(1, stroke["frame"].get<long long>() + shift(rng));
        if (!stroke.contains("points") || !stroke["points"].is_array()) continue;
        for (json& point : stroke["points"])
            if (point.is_array() && point.size() == 2 && point[0].is_number() && point[1].is_number())
                point = {point[0].get<double>() + nudge(rng), point[1].get<double>() + nudge(rng)};
    }
    return script;
}

// One lane: runs until the deadline, telling the parent on `out` what it starts and its memory after.
[[noreturn]] void RunLane(const Settings& settings, int lane, uint64_t seed, Clock::time_point deadline,
                          int out) {
    engine::Debug::SetConsoleEnabled(false);
    std::mt19937_64 rng(seed);
    const std::vector<std::string> levels = ShippedLevels(settings.levelsDir);
    if (levels.empty()) _exit(3);
    const fs::path laneDir = settings.workDir / fmt::format("lane{}_{}", lane, seed);
    fs::create_directories(laneDir);
    std::uniform_int_distribution<size_t> pickLevel(0, levels.size() - 1);
    std::uniform_int_distribution<int> frames(kMinFrames, kMaxFrames), coin(0, 1);
    for (int run = 0; Clock::now() < deadline; ++run) {
        const size_t level = pickLevel(rng);
        json script;
        const std::string winning = fmt::format("{}/{}.json", settings.scriptsDir, levels[level]);
        std::ifstream in(winning);
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        const json parsed = engine::ParseJsonText(text.str(), why);
        const bool jitter = coin(rng) == 1 && parsed.is_object() && parsed.contains("strokes");
        script = jitter ? Jittered(parsed, rng) : RandomStrokes(rng);
        const fs::path scriptPath = laneDir / fmt::format("run{}.json", run);
        std::ofstream(scriptPath) << script.dump();

        engine::AppOptions options;
        options.headless = true;
        options.frames = frames(rng);
        options.seed = rng();
        options.dataDir = (laneDir / "data").string();
        options.extra = {"--level",  std::to_string(level),
                         "--script", scriptPath.string(),
                         "--report", (laneDir / "report.json").string()};
        const std::string start = fmt::format(
            "start {} --headless --level {} --frames {} --seed {} --script {}\n",
            jitter ? "jittered" : "random", level, options.frames, options.seed, scriptPath.string());
        if (write(out, start.data(), start.size()) < 0) _exit(4);
        content::RunHeadless(options);
        fs::remove(scriptPath);
        const std::string done = fmt::format("done {}\n", ResidentKb());
        if (write(out, done.data(), done.size()) < 0) _exit(4);
    }
    std::exit(0);  // through exit, so that the leak check runs
}

struct Lane {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
    std::string current;  // the run in progress: "KIND ARGS"
    bool hadRun = false;
};

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    const fs::path assets = content::DefaultAssetsRoot();
    settings.levelsDir = (assets / "levels").string();
    settings.scriptsDir = (assets.parent_path() / "tests" / "scenarios" / "win_scripts").string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue) {
            settings.seconds = std::atof(argv[++i]);
        } else if (arg == "--lanes" && hasValue) {
            settings.lanes = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--seed" && hasValue) {
            settings.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--scripts" && hasValue) {
            settings.scriptsDir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--lanes L] [--seed N] [--scripts DIR]\n", argv[0]);
            return 2;
        }
    }
    std::string pattern = (fs::temp_directory_path() / "streetscribe_soak_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    settings.workDir = pattern;
    const fs::path keptDir =
        settings.workDir.parent_path() / (settings.workDir.filename().string() + "_crashes");
    signal(SIGPIPE, SIG_IGN);

    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long long>(settings.seconds * 1000));
    std::mt19937_64 seeds(settings.seed);
    std::vector<Lane> lanes(static_cast<size_t>(settings.lanes));
    auto startLane = [&](int index) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const uint64_t seed = seeds();
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fds[0]);
            RunLane(settings, index, seed, deadline, fds[1]);
        }
        close(fds[1]);
        lanes[static_cast<size_t>(index)] = Lane{pid, fds[0], "", "", false};
        return true;
    };
    for (int i = 0; i < settings.lanes; ++i)
        if (!startLane(i)) {
            std::perror("starting a lane");
            return 2;
        }

    long runs = 0, crashes = 0, rssFirst = 0, rssLast = 0;
    std::map<int, long> lastOfLane;
    int alive = settings.lanes;
    while (alive > 0) {
        std::vector<pollfd> polls;
        for (const Lane& lane : lanes) polls.push_back({lane.fd, POLLIN, 0});
        poll(polls.data(), polls.size(), 1000);
        for (size_t i = 0; i < lanes.size(); ++i) {
            Lane& lane = lanes[i];
            if (lane.fd < 0 || !(polls[i].revents & (POLLIN | POLLHUP))) continue;
            char chunk[4096];
            const ssize_t got = read(lane.fd, chunk, sizeof chunk);
            if (got > 0) {
                lane.buffer.append(chunk, static_cast<size_t>(got));
                for (size_t nl; (nl = lane.buffer.find('\n')) != std::string::npos;) {
                    const std::string line = lane.buffer.substr(0, nl);
                    lane.buffer.erase(0, nl + 1);
                    if (line.rfind("start ", 0) == 0) {
                        const size_t args = line.find(' ', 6);  // after the kind of script
                        lane.current = args == std::string::npos ? "" : line.substr(args + 1);
                    } else if (line.rfind("done ", 0) == 0) {
                        const long rss = std::atol(line.c_str() + 5);
                        ++runs;
                        if (!lane.hadRun) rssFirst = std::max(rssFirst, rss);
                        lane.hadRun = true;
                        lastOfLane[static_cast<int>(i)] = rss;
                        lane.current.clear();
                    }
                }
                continue;
            }
            // The lane ended: by itself at the deadline, or by a crash.
            close(lane.fd);
            lane.fd = -1;
            int status = 0;
            waitpid(lane.pid, &status, 0);
            --alive;
            const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!clean) {
                ++crashes;
                std::string what = WIFSIGNALED(status) ? fmt::format("signal {}", WTERMSIG(status))
                                                       : fmt::format("exit code {}", WEXITSTATUS(status));
                std::string replay =
                    lane.current.empty() ? "(between runs: the leak check at exit)" : lane.current;
                if (!lane.current.empty()) {
                    // Keep the script of the run that crashed, and say how to replay it.
                    const size_t at = replay.find("--script ");
                    if (at != std::string::npos) {
                        const fs::path script = replay.substr(at + 9);
                        fs::create_directories(keptDir);
                        const fs::path kept =
                            keptDir / fmt::format("crash{}_{}", crashes, script.filename().string());
                        std::error_code ec;
                        fs::copy_file(script, kept, fs::copy_options::overwrite_existing, ec);
                        replay = replay.substr(0, at) + "--script " + kept.string();
                    }
                    ++runs;
                }
                std::fprintf(stderr, "soak: lane %zu crashed (%s) in: streetscribe %s\n", i, what.c_str(),
                             replay.c_str());
                if (Clock::now() < deadline && startLane(static_cast<int>(i))) ++alive;
            }
        }
    }
    for (const auto& [lane, rss] : lastOfLane) rssLast = std::max(rssLast, rss);
    std::error_code ec;
    fs::remove_all(settings.workDir, ec);
    std::printf("soak: %ld runs, %ld crashes, RSS %ld/%ld KB\n", runs, crashes, rssFirst, rssLast);
    return crashes == 0 && runs > 0 ? 0 : 1;
}
