/*
 * Keeps the timings of a run in memory and turns them into a JSON report and a short overlay text.
 * Frames pile up in call order, and nothing is summed until a reader asks, so each summary walks
 * the stored list again. Switches and frames are joined by frame number, not by position in the
 * list. Part timings attach to the latest switch, so a switch must be marked before the parts of
 * its later frames are noted.
 */
#include "platform/app/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace engine {

void FrameStatsRecorder::Record(const Frame& f) {
    frames_.push_back(f);
}

void FrameStatsRecorder::NoteFrameParts(long long frame, const std::vector<FramePart>& parts) {
    // Only the newest switch is filled in. If another scene switches in fewer than 60 frames
    // later, the earlier switch keeps empty steady parts.
    if (switches_.empty()) return;
    Switch& s = switches_.back();
    if (frame == s.frame + 1) s.firstFrameParts = parts;
    if (frame == s.frame + kSteadyFrameOffset) s.steadyFrameParts = parts;
}

void FrameStatsRecorder::NoteSlowFrame(long long frame, double totalMs, const std::vector<FramePart>& parts) {
    // A frame of exactly 16.7 ms is within the budget. A slow frame without part timings is left
    // out here but still counts in FramesOverBudget.
    if (totalMs > kFrameBudgetMs && !parts.empty()) slowFrames_.push_back({frame, parts});
}

double FrameStatsRecorder::TotalPercentile(double percent) const {
    if (frames_.empty()) return 0;
    // Sorts a copy, because OverlayLine relies on frames_ staying in recording order.
    std::vector<double> totals;
    totals.reserve(frames_.size());
    for (const Frame& f : frames_) totals.push_back(f.totalMs);
    std::sort(totals.begin(), totals.end());
    // Nearest rank, counted from 1: p50 of 5 frames gives 2.5, rounded up to rank 3, which is
    // index 2. The clamp lifts rank 0 (percent 0) to 1, since the unsigned index would otherwise
    // wrap around.
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(totals.size()));
    const size_t index = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(totals.size()))) - 1;
    return totals[index];
}

int FrameStatsRecorder::FramesOverBudget() const {
    return static_cast<int>(std::count_if(frames_.begin(), frames_.end(),
                                          [](const Frame& f) { return f.totalMs > kFrameBudgetMs; }));
}

double FrameStatsRecorder::SwitchMaxMs() const {
    double maxMs = 0;
    // A switch whose frames were not recorded adds nothing, so the result can be 0 even with
    // switches present.
    for (const Switch& s : switches_)
        for (const Frame& f : frames_)
            if (f.frame == s.frame || f.frame == s.frame + 1) maxMs = std::max(maxMs, f.totalMs);
    return maxMs;
}

std::string FrameStatsRecorder::ToJson() const {
    auto round3 = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Frame& f : frames_)
        list.push_back({{"frame", f.frame},
                        {"updateMs", round3(f.updateMs)},
                        {"drawMs", round3(f.drawMs)},
                        {"presentMs", round3(f.presentMs)},
                        {"totalMs", round3(f.totalMs)}});
    double maxMs = 0;
    for (const Frame& f : frames_) maxMs = std::max(maxMs, f.totalMs);
    nlohmann::ordered_json o;
    o["frames"] = std::move(list);
    // Slowest first, so that a reader sees at once what a switch frame spent its time on.
    auto partsJson = [&](std::vector<FramePart> parts) {
        // The list is this lambda's own copy, so sorting leaves the recorded order alone; parts
        // with equal times keep that order.
        std::stable_sort(parts.begin(), parts.end(),
                         [](const FramePart& a, const FramePart& b) { return a.ms > b.ms; });
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const FramePart& p : parts)
            out.push_back({{"part", p.name}, {"ms", round3(p.ms)}, {"calls", p.calls}});
        return out;
    };
    nlohmann::ordered_json switches = nlohmann::ordered_json::array();
    for (const Switch& s : switches_) {
        nlohmann::ordered_json entry = {{"frame", s.frame}, {"firstFrame", s.frame + 1}, {"scene", s.scene}};
        // An untimed switch gets no part keys at all. A timed one names its steady frame even if
        // the run ended before it: a switch at frame 100 lists 101 and 160, the latter perhaps
        // with an empty list.
        if (!s.switchFrameParts.empty() || !s.firstFrameParts.empty()) {
            entry["switchFrameParts"] = partsJson(s.switchFrameParts);
            entry["firstFrameParts"] = partsJson(s.firstFrameParts);
            entry["steadyFrame"] = s.frame + kSteadyFrameOffset;
            entry["steadyFrameParts"] = partsJson(s.steadyFrameParts);
        }
        switches.push_back(std::move(entry));
    }
    o["switches"] = std::move(switches);
    nlohmann::ordered_json slow = nlohmann::ordered_json::array();
    for (const SlowFrame& f : slowFrames_)
        slow.push_back({{"frame", f.frame}, {"parts", partsJson(f.parts)}});
    o["slowFrames"] = std::move(slow);
    o["summary"] = {{"count", frames_.size()},
                    {"p50Ms", round3(TotalPercentile(50))},
                    {"p90Ms", round3(TotalPercentile(90))},
                    {"p99Ms", round3(TotalPercentile(99))},
                    {"maxMs", round3(maxMs)},
                    {"over16_7ms", FramesOverBudget()},
                    {"switchMaxMs", round3(SwitchMaxMs())}};
    // Stays 0 when no first present was marked.
    o["firstPresentMonotonicNs"] = firstPresentNs_;
    return o.dump(1) + "\n";
}

bool FrameStatsRecorder::WriteFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << ToJson();
    // A failed open also leaves the stream in a failed state, so this one check covers it.
    if (!out) {
        Debug::LogError("Could not write the frame statistics to " + path);
        return false;
    }
    return true;
}

std::string FrameStatsRecorder::OverlayLine() const {
    constexpr size_t kWindow = 30;
    if (frames_.empty()) return "-- ms";
    // Early in a run the mean covers just the frames there are.
    const size_t n = std::min(kWindow, frames_.size());
    double sum = 0;
    for (size_t i = frames_.size() - n; i < frames_.size(); ++i) sum += frames_[i].totalMs;
    const double mean = sum / static_cast<double>(n);
    return fmt::format("{:.1f} ms  {:.0f} fps", mean, mean > 0 ? 1000.0 / mean : 0.0);
}

}  // namespace engine
