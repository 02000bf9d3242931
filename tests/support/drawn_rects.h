#pragma once
// What the UI elements of a strip (the HUD's header, its bottom strip, the menu's header) drew in the
// last frame, read from the null backend's record, and the checks that no two of them collide: the
// rectangles of what reached the screen, icons and text runs included, not the layout rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_module.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_query.h"

namespace testing_support {

struct DrawnElement {
    std::string path;  // object path, for messages
    std::string item;  // the strip's child the element belongs to (a button, a counter, a label)
    bool backing;      // a plain fill or a nine-sliced panel that other elements stand on
    engine::Vec2 min, max;
};

// Every element under strip that drew in the last frame (the strip's own picture left out), each with
// the union of its quads in screen pixels.
inline std::vector<DrawnElement> DrawnElements(engine::Engine& e, engine::SceneObject& strip) {
    std::map<const void*, DrawnElement> bySource;
    auto item = [&](engine::SceneObject& o) {
        engine::SceneObject* at = &o;
        while (at->parent() && at->parent() != &strip) at = at->parent();
        return at->name();
    };
    for (engine::Image* image : strip.GetComponentsInChildren<engine::Image>()) {
        if (&image->gameObject() == &strip) continue;
        const bool backing = !image->sprite() || image->type() == engine::Image::Type::Sliced;
        bySource[image] = {
            engine::ObjectPath(image->gameObject()), item(image->gameObject()), backing, {}, {}};
    }
    for (engine::Text* text : strip.GetComponentsInChildren<engine::Text>())
        bySource[text] = {engine::ObjectPath(text->gameObject()), item(text->gameObject()), false, {}, {}};

    std::map<const void*, DrawnElement> drawn;
    for (const engine::NullRenderBackend::Record& r :
         e.module<engine::RenderModule>()->nullBackend()->lastFrame()) {
        auto known = bySource.find(r.source);
        if (known == bySource.end()) continue;
        auto [it, first] = drawn.emplace(r.source, known->second);
        DrawnElement& d = it->second;
        d.min = first ? r.min : engine::Vec2{std::min(d.min.x, r.min.x), std::min(d.min.y, r.min.y)};
        d.max = first ? r.max : engine::Vec2{std::max(d.max.x, r.max.x), std::max(d.max.y, r.max.y)};
    }
    std::vector<DrawnElement> out;
    for (auto& [source, d] : drawn) out.push_back(d);
    return out;
}

// Overlap by more than half a pixel each way (edges that meet do not count).
inline bool Collide(const DrawnElement& a, const DrawnElement& b) {
    constexpr float kSlack = 0.5f;
    return a.min.x + kSlack < b.max.x && b.min.x + kSlack < a.max.x && a.min.y + kSlack < b.max.y &&
           b.min.y + kSlack < a.max.y;
}

// No two icons or texts overlap anywhere on the strip; a backing overlaps only what stands on it (its own
// item); every element is drawn inside the screen's width.
inline void ExpectNoCollisions(const std::vector<DrawnElement>& drawn, int screenWidth) {
    for (size_t i = 0; i < drawn.size(); ++i) {
        const DrawnElement& a = drawn[i];
        EXPECT_GE(a.min.x, -0.5f) << a.path << " runs off the left edge";
        EXPECT_LE(a.max.x, screenWidth + 0.5f) << a.path << " runs off the right edge";
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            const DrawnElement& b = drawn[j];
            const bool mayOverlap = (a.backing || b.backing) && a.item == b.item;
            if (mayOverlap) continue;
            EXPECT_FALSE(Collide(a, b)) << a.path << " [" << a.min.x << ", " << a.max.x << "] and " << b.path
                                        << " [" << b.min.x << ", " << b.max.x << "]";
        }
    }
}

}  // namespace testing_support
