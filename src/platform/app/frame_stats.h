#pragma once
// The frame-time readout: each frame's update, draw and present times, summed up at exit as p50, p90,
// p99, max and the frames over one 60 Hz period (--frame-stats FILE), the frames at which a scene switched
// in (so that a tool can read the switch frames), and the in-window overlay line.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class FrameStatsRecorder {
  public:
    static constexpr double kFrameBudgetMs = 16.7;  // one 60 Hz period, as frame budgets are quoted

    struct Frame {
        long long frame = 0;
        double updateMs = 0;   // the frame tick less drawing and presenting
        double drawMs = 0;     // building and submitting the frame's draws
        double presentMs = 0;  // handing the frame to the screen
        double totalMs = 0;    // from the start of this frame's loop turn to the start of the next
    };

    // A scene switched in at the end of a frame (the one that built it); the frame after it is the new
    // scene's first. Both are "the frames at a switch". With where the time of both frames went
    // (Engine::lastFrameParts) when the engine timed them, and of a steady frame of the new scene, a
    // second in, timed the same way, to hold them against.
    static constexpr int kSteadyFrameOffset = 60;
    struct Switch {
        long long frame = 0;
        std::string scene;
        std::vector<FramePart> switchFrameParts;
        std::vector<FramePart> firstFrameParts;
        std::vector<FramePart> steadyFrameParts;
    };

    void Record(const Frame& f);
    void MarkSwitch(long long frame, std::string scene, std::vector<FramePart> parts = {}) {
        switches_.push_back({frame, std::move(scene), std::move(parts), {}, {}});
    }
    // The parts of frame `frame`, kept when it is the first or the steady frame of the last switch.
    void NoteFrameParts(long long frame, const std::vector<FramePart>& parts);
    // Keeps the parts of a frame over the budget, so that a readout says where a hitch outside a switch went.
    void NoteSlowFrame(long long frame, double totalMs, const std::vector<FramePart>& parts);
    // Whether the frame after `frame` is the steady frame of the last switch.
    bool SteadyFrameNext(long long frame) const {
        return !switches_.empty() && switches_.back().frame + kSteadyFrameOffset == frame + 1;
    }
    // The steady-clock time (ns since the clock's epoch, CLOCK_MONOTONIC on Linux) of the first frame
    // that reached the screen: a process started by a tool can be timed to its first picture.
    void MarkFirstPresent(int64_t monotonicNs) {
        if (firstPresentNs_ == 0) firstPresentNs_ = monotonicNs;
    }

    const std::vector<Frame>& frames() const { return frames_; }
    const std::vector<Switch>& switches() const { return switches_; }
    // The slowest of the frames at a switch: each switch frame and the first frame of its scene.
    double SwitchMaxMs() const;
    // The percentile (0-100) of the frames' total times, nearest rank; 0 without frames.
    double TotalPercentile(double percent) const;
    int FramesOverBudget() const;

    std::string ToJson() const;
    // Writes ToJson(); false (after one error line naming the file) when it cannot be written.
    bool WriteFile(const std::string& path) const;
    // "16.4 ms  61 fps": the mean of the last frames, for the overlay.
    std::string OverlayLine() const;

  private:
    std::vector<Frame> frames_;
    std::vector<Switch> switches_;
    struct SlowFrame {
        long long frame = 0;
        std::vector<FramePart> parts;
    };
    std::vector<SlowFrame> slowFrames_;
    int64_t firstPresentNs_ = 0;
};

}  // namespace engine
