// The level-switch figure: levels 1 to 12 played in a row in a 1080x1920 window (scripts/play-levels-window:
// the winning strokes, then a tap on Next Level two seconds into each result popup), read back from the
// game's --frame-stats file. Each switch has two frames at it: the frame whose tap releases the next
// scene (it is built at that frame's end) and the new level's first frame; a switch counts the slower of
// the two. The floor is normal level frames of the same run taken the same way: for each switch, the
// slower of two frames in a row a second into the new level (the level standing, its HUD drawn, the
// player about to draw), so both sides are the slower of two frames, as many, from the same levels. (The
// frame the game times part by part for its readout, a second in, is not one of them.)
// Prints two figure lines, the slowest and the median:
//   figure: VALUE UNIT (floor VALUE UNIT, ratio R)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "figure.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNormalFrameOffset = 60;  // frames into the new level at which its normal frames are read

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Max(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

}  // namespace

int main(int, char**) {
    const fs::path scratch =
        fs::temp_directory_path() / ("streetscribe-switch-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    // The script finds where each level starts headless, then plays the chain in the window (under
    // xvfb-run when there is no display) and fails on a level that is not won.
    const std::string command = "python3 '" + std::string(STREETSCRIBE_SOURCE_DIR) +
                                "/scripts/play-levels-window' --build '" + STREETSCRIBE_BINARY_DIR +
                                "' --window 1080x1920 --out '" + scratch.string() + "' > '" +
                                (scratch / "play.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::vector<double> switchMs, normalMs;
    std::ifstream in(scratch / "frame-stats.json");
    nlohmann::json stats = nlohmann::json::parse(in, nullptr, false);
    if (!stats.is_discarded() && stats.contains("frames") && stats.contains("switches")) {
        std::map<long long, double> total;
        for (const auto& f : stats["frames"]) total[f["frame"].get<long long>()] = f["totalMs"].get<double>();
        auto at = [&](long long frame) {
            auto it = total.find(frame);
            return it == total.end() ? 0.0 : it->second;
        };
        for (const auto& s : stats["switches"]) {
            if (s["scene"] != "Level") continue;
            const long long frame = s["frame"].get<long long>();
            switchMs.push_back(std::max(at(frame), at(frame + 1)));
            const double a = at(frame + 1 + kNormalFrameOffset), b = at(frame + 2 + kNormalFrameOffset);
            if (a > 0 && b > 0) normalMs.push_back(std::max(a, b));
        }
    }
    const bool played = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1) &&
                        !switchMs.empty() && normalMs.size() == switchMs.size();
    const std::string what =
        "level switch frame over " + std::to_string(switchMs.size()) + " switches of levels 1-12 (1080x1920)";
    bench::PrintFigure(what + ", slowest", played ? Max(switchMs) : 0, played ? Max(normalMs) : 0, "ms",
                       "the windowed play failed");
    bench::PrintFigure(what + ", median", played ? Median(switchMs) : 0, played ? Median(normalMs) : 0, "ms",
                       "the windowed play failed");
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
