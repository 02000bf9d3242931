/*
 * Enabled tags sit in one shared list, which is reduced to a sorted set of screen names once per
 * frame and compared with the last recorded state. A new entry is stored only when the two differ,
 * so the history holds changes and not every frame.
 */
#include "ui/screen_tag.h"

#include <algorithm>

void ScreenTag::OnEnable() {
    if (auto* watch = engine().module<ScreenWatch>()) {
        watch->tags_.emplace_back(this);
    }
}

void ScreenTag::OnDisable() {
    if (auto* watch = engine().module<ScreenWatch>()) {
        auto& tags = watch->tags_;
        // Handles whose tag no longer exists are swept out in the same pass.
        tags.erase(
            std::remove_if(tags.begin(), tags.end(),
                           [this](const engine::Handle<ScreenTag>& h) { return !h || h.get() == this; }),
            tags.end());
    }
}

ScreenWatch::Change ScreenWatch::Current() const {
    Change now;
    for (const auto& h : tags_) {
        const ScreenTag* tag = h.get();
        if (!tag || tag->screen.empty()) continue;
        now.open.push_back(tag->screen);
        // If two listed tags share a screen name, the later one that has a kind decides it.
        if (!tag->kind.empty()) now.kinds[tag->screen] = tag->kind;
    }
    std::sort(now.open.begin(), now.open.end());
    now.open.erase(std::unique(now.open.begin(), now.open.end()), now.open.end());
    return now;
}

void ScreenWatch::Render() {
    Change now = Current();
    // With no history yet, the comparison is against nothing open, so a start without tagged
    // screens records no entry.
    const bool same = changes_.empty()
                          ? now.open.empty() && now.kinds.empty()
                          : now.open == changes_.back().open && now.kinds == changes_.back().kinds;
    if (same) return;
    now.frame = engine_.clock().frameCount();
    changes_.push_back(std::move(now));
}
