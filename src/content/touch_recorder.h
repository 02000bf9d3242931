#pragma once
// Records every touch the player makes as a stroke script (content/play_script.h) that --script and
// --replay play back: one stroke per finger-down, a point for each frame the finger stays down, in
// "normalized" screen space so that the recording plays back at another window size. The script's header
// says which level, seed, window size and game version it was made with.
//
// A cancelled touch (the window lost focus) is written with "cancel": true and plays back cancelled.
#include <string>
#include <vector>

#include "content/play_script.h"
#include "platform/core/engine.h"

namespace content {

class TouchRecorder : public engine::EngineModule {
  public:
    // Add it after the input module, so that it reads each frame's touches once they are polled.
    explicit TouchRecorder(engine::Engine& engine) : engine_(engine) {}

    // What the header says about the run.
    int level = -1;
    std::string levelFile;
    uint64_t seed = 0;

    void PollInput() override;

    // The recording so far, as script text.
    std::string ScriptText() const;
    // Writes the recording; false (with a log line naming the file) when it cannot be written.
    bool Save(const std::string& path) const;

    const std::vector<ScriptStroke>& strokes() const { return strokes_; }

  private:
    engine::Engine& engine_;
    std::vector<ScriptStroke> strokes_;
    // Finger id to the stroke it is drawing.
    std::vector<std::pair<int, size_t>> open_;
    int width_ = 0, height_ = 0;
};

}  // namespace content
