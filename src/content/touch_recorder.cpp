/*
 * Turns the input module's touches into strokes and serialises them as JSON text. PollInput
 * appends to strokes_ and uses open_ to find the stroke each held finger is still drawing.
 * ScriptText reads strokes_ without closing anything, so strokes still in progress are included
 * with the points they have so far, and Save writes that same text to disk.
 */
#include "content/touch_recorder.h"

#include <algorithm>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace content {

void TouchRecorder::PollInput() {
    auto* input = engine_.module<engine::Input>();
    if (!input) return;
    const engine::ScreenInfo& screen = engine_.screen();
    // The header keeps the first nonzero width seen, while points are divided by the current
    // screen size, so a resize midway leaves the header unchanged.
    if (width_ == 0) {
        width_ = screen.width;
        height_ = screen.height;
    }
    const float w = static_cast<float>(std::max(screen.width, 1));
    const float h = static_cast<float>(std::max(screen.height, 1));
    const long long frame = engine_.clock().frameCount();
    for (const engine::Touch& t : input->touches()) {
        auto open =
            std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.first == t.fingerId; });
        if (t.phase == engine::TouchPhase::Began) {
            ScriptStroke s;
            s.finger = t.fingerId;
            s.frame = frame;
            s.space = ScriptStroke::Space::Normalized;
            // At x = 540 on a 1080-wide screen this stores 0.5.
            s.points.push_back({t.position.x / w, t.position.y / h});
            strokes_.push_back(std::move(s));
            // A second Began for an open finger redirects its entry; the earlier stroke keeps its
            // points. Indices stay valid when strokes_ reallocates, as pointers would not.
            if (open != open_.end())
                open->second = strokes_.size() - 1;
            else
                open_.emplace_back(t.fingerId, strokes_.size() - 1);
            continue;
        }
        if (open == open_.end()) continue;  // went down before the recording began
        // The release position is not added, so a touch that ends on the next frame leaves one
        // point.
        if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) {
            strokes_[open->second].cancel = t.phase == engine::TouchPhase::Canceled;
            open_.erase(open);
            continue;
        }
        strokes_[open->second].points.push_back({t.position.x / w, t.position.y / h});
    }
}

std::string TouchRecorder::ScriptText() const {
    using nlohmann::ordered_json;
    const auto dump = [](const ordered_json& j) {
        // Invalid UTF-8, possible in levelFile, becomes a replacement character; the default
        // handler would throw.
        return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    };
    // One line per field of the header and per stroke: small to store, easy to read and to cut by hand.
    std::string text = "{\"version\": " + dump(STREETSCRIBE_VERSION);
    // levelFile wins over level; with neither set, both fields are omitted.
    if (!levelFile.empty())
        text += ",\n \"levelFile\": " + dump(levelFile);
    else if (level >= 0)
        text += ",\n \"level\": " + std::to_string(level);
    text += ",\n \"seed\": " + std::to_string(seed);
    // Before any poll the stored size is 0, so the current screen stands in.
    const int w = width_ > 0 ? width_ : engine_.screen().width,
              h = height_ > 0 ? height_ : engine_.screen().height;
    text += fmt::format(",\n \"window\": [{}, {}],\n \"strokes\": [", w, h);
    for (size_t i = 0; i < strokes_.size(); ++i) {
        const ScriptStroke& s = strokes_[i];
        ordered_json points = ordered_json::array();
        for (engine::Vec2 p : s.points) points.push_back({p.x, p.y});
        ordered_json stroke = {
            {"frame", s.frame}, {"finger", s.finger}, {"space", "normalized"}, {"points", std::move(points)}};
        if (s.cancel) stroke["cancel"] = true;
        text += (i ? ",\n  " : "\n  ") + dump(stroke);
    }
    return text + "\n ]}\n";
}

bool TouchRecorder::Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << ScriptText();
    // A failed open also lands here, since the insertion above then does nothing.
    if (!out) {
        engine::Debug::LogError(fmt::format("{}: cannot write the recording", path));
        return false;
    }
    engine::Debug::Log(fmt::format("{}: recorded {} strokes", path, strokes_.size()));
    return true;
}

}  // namespace content
