/*
 * Replays strokes by comparing the polled frame number with each stroke's first frame. Input calls
 * Feed once per poll and owns the script; no progress is stored, so a frame number that is never
 * polled loses its event.
 */
#include "platform/input/scripted_input.h"

#include <algorithm>

#include "platform/core/log.h"

namespace engine {

long long ScriptedInput::endFrame() const {
    long long end = 0;
    for (const Stroke& s : strokes_)
        if (!s.pointsPx.empty())
            end = std::max(end, s.beginFrame + static_cast<long long>(s.pointsPx.size()));
    return end;
}

void ScriptedInput::Feed(Input& input, long long frame) {
    for (const Stroke& s : strokes_) {
        if (s.pointsPx.empty() || frame < s.beginFrame) continue;
        // Three points from frame 5 give a down at 5, moves at 6 and 7, and the lift at 8, which
        // is also what endFrame returns.
        long long step = frame - s.beginFrame;
        long long count = static_cast<long long>(s.pointsPx.size());
        if (step == 0) {
            input.FeedDown(s.fingerId, s.pointsPx.front());
        } else if (step < count) {
            input.FeedMove(s.fingerId, s.pointsPx[step]);
        } else if (step == count) {
            if (s.cancel)
                input.FeedCancel(s.fingerId);
            else
                input.FeedUp(s.fingerId, s.pointsPx.back());
        }
    }
}

ScriptedInput* AddScriptedInput(Engine& engine, std::vector<Stroke> strokes) {
    Input* input = engine.module<Input>();
    if (!input) {
        Debug::LogError("Scripted input needs the Input module; no strokes will be fed");
        return nullptr;
    }
    auto script = std::make_unique<ScriptedInput>(std::move(strokes));
    // Taken before the move, which leaves script empty.
    ScriptedInput* raw = script.get();
    input->AddSource(std::move(script));
    return raw;
}

}  // namespace engine
