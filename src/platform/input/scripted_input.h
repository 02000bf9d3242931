#pragma once
// Scripted strokes for tests and headless replays, fed into Input frame by frame.
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input.h"

namespace engine {

// One finger's stroke: it goes down at beginFrame on the first point, moves to the next point each frame
// (a repeated point gives a Stationary frame) and lifts on the frame after its last point (or is
// cancelled there when `cancel` is set). Frame numbers are the engine's: the first Tick is frame 1.
struct Stroke {
    int fingerId = 0;
    long long beginFrame = 1;
    std::vector<Vec2> pointsPx;  // screen pixels, origin bottom left
    bool cancel = false;
};

class ScriptedInput : public InputSource {
  public:
    ScriptedInput() = default;
    explicit ScriptedInput(std::vector<Stroke> strokes) : strokes_(std::move(strokes)) {}

    void AddStroke(Stroke stroke) { strokes_.push_back(std::move(stroke)); }
    const std::vector<Stroke>& strokes() const { return strokes_; }
    // The last frame on which a stroke feeds an event (its lift); 0 without strokes.
    long long endFrame() const;

    void Feed(Input& input, long long frame) override;

  private:
    std::vector<Stroke> strokes_;
};

// Installs a script on the engine's Input module and returns it (null, with an error, without Input).
ScriptedInput* AddScriptedInput(Engine& engine, std::vector<Stroke> strokes = {});

}  // namespace engine
