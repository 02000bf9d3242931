/*
 * Moves one way through three stages, driven by Update: waiting for the level, showing the card,
 * closed. The time in openedAt_ first marks the start of the wait and then the moment the card
 * appears. All exits go through Close, which also takes the component out of the update list.
 */
#include "ui/level_title_banner.h"

#include <algorithm>

#include "level/level_data.h"
#include "level/map_manager.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "ui/tutorial_manager.h"

void LevelTitleBanner::OnEnable() {
    // Once the card has been shown, a later activation leaves its visibility alone.
    if (engine::SceneObject* c = card.get(); c && !shown_) c->SetActive(false);
}

void LevelTitleBanner::Update() {
    // Stays set when the component is enabled again, so the title does not come back.
    if (closed_) return;
    const engine::Clock& clock = engine().clock();
    if (!shown_) {
        if (openedAt_ < 0) openedAt_ = clock.unscaledTime();
        // The level loader spawns the level in its first frame; one that never comes shows no title.
        const MapManager* map = engine().FindObjectOfType<MapManager>();
        engine::SceneObject* level = map ? map->CurrentMapInstance() : nullptr;
        if (!level) {
            // The hold time doubles as the limit on waiting: by default the banner gives up after
            // more than 2.5 seconds without a level.
            if (clock.unscaledTime() - openedAt_ > holdSeconds) Close();
            return;
        }
        const LevelInfo* info = level->GetComponent<LevelInfo>();
        engine::SceneObject* c = card.get();
        engine::Text* label = titleText.get();
        // A teaching level's hint stands where the card would: the hint is what the player reads first.
        const TutorialManager* tutorial = engine().FindObjectOfType<TutorialManager>();
        // The map is known to exist here, since the level was obtained from it.
        const bool teaching = tutorial && tutorial->Teaches(map->currentMapIndex);
        if (!info || info->title.empty() || !c || !label || teaching) {
            Close();
            return;
        }
        label->SetText(info->title);
        c->SetActive(true);
        // Collected once as the card opens, so the fade need not search the children on each
        // frame.
        for (engine::Graphic* g : c->GetComponentsInChildren<engine::Graphic>()) graphics_.emplace_back(g);
        shown_ = true;
        // Restarting the time here gives the title its full hold, however long the level took to
        // appear.
        openedAt_ = clock.unscaledTime();
    }
    const engine::Input* input = engine().module<engine::Input>();
    const bool covered = std::any_of(closeWhenOpen.begin(), closeWhenOpen.end(), [](const auto& popup) {
        return popup.get() && popup.get()->activeInHierarchy();
    });
    // With the defaults, alpha stays 1 for 2.5 seconds, is 0.5 at 2.75 and reaches 0 at 3, which
    // closes the card.
    const double fadeAt = openedAt_ + holdSeconds;
    const float alpha =
        std::clamp(1.0f - static_cast<float>(clock.unscaledTime() - fadeAt) / fadeSeconds, 0.0f, 1.0f);
    if (covered || alpha <= 0 || (input && input->touchCount() > 0)) {
        Close();
        return;
    }
    for (const auto& g : graphics_)
        if (engine::Graphic* graphic = g.get()) graphic->SetTint({1, 1, 1, alpha});
}

void LevelTitleBanner::Close() {
    closed_ = true;
    if (engine::SceneObject* c = card.get()) c->SetActive(false);
    SetEnabled(false);  // nothing more to do: out of the frame's update list
}
