/*
 * Spawns a teaching overlay on the map indices that have one, moves the fifth level's overlay from
 * one car to the next, and keeps overlay parts aligned with the map. TutorialManager does its work
 * once in Start and afterwards only hides what it spawned. TutorialLv5 looks up its lines in a
 * delayed routine and then polls them in Update. FollowMapFrame copies the map's placement in
 * LateUpdate.
 */
#include "ui/tutorial_manager.h"

#include <fmt/format.h>

#include "driving/line.h"
#include "level/map_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "progress/util/saved_entries.h"
#include "ui/cursor_animator.h"

void TutorialManager::Start() {
    keyMapIndex = Util::SavedEntries::CurrentMapIndexText();
    const MapManager* map = engine().FindObjectOfType<MapManager>();
    // The map's own index comes first because the loader may have replaced the saved one. The
    // saved text counts only when there is no map, and text that is not a number gives 0, the
    // first level.
    currentMapIndex = map ? map->currentMapIndex : Util::ParseDecimal(keyMapIndex).value_or(0);
    if (currentMapIndex != kFirstLevelIndex && currentMapIndex != kFifthLevelIndex) return;

    // Map indices start at 0 and template levels at 1, so index 4 looks up level 5.
    const int32_t level = currentMapIndex + 1;
    const engine::TemplateRef overlay = GetTutorial(level);
    if (!overlay) {
        engine::Debug::LogWarning(fmt::format(
            "TutorialManager: no tutorial template for level {}; the level starts without one", level));
        return;
    }
    engine::SceneObject* anchor = tutorial.get();
    const engine::Vec3 at = anchor ? anchor->transform().position() : engine::Vec3{};
    tutorialLv = scene().Instantiate(overlay, at, 0, anchor);
    // Taken from the handle, so that a spawn that yields nothing leaves setActiveTut with nothing
    // to hide.
    isTutorial = tutorialLv.get() != nullptr;
}

engine::TemplateRef TutorialManager::GetTutorial(int32_t level) const {
    for (const Tutorial& t : tutorialTemplates)
        if (t.level == level) return t.tutorialTemplate;
    return {};
}

bool TutorialManager::Teaches(int32_t mapIndex) const {
    return (mapIndex == kFirstLevelIndex || mapIndex == kFifthLevelIndex) && GetTutorial(mapIndex + 1);
}

void TutorialManager::setActiveTut() {
    if (!isTutorial) return;
    if (engine::SceneObject* overlay = tutorialLv.get()) overlay->SetActive(false);
}

void TutorialLv5::OnEnable() {
    StartRoutine(GetLine());
}

engine::Routine TutorialLv5::GetLine() {
    co_await engine::Wait(kFindLinesDelaySeconds);
    engine::SceneObject* first = engine().Find("Line_0");
    engine::SceneObject* second = engine().Find("Line_1");
    Line* a = first ? first->GetComponent<Line>() : nullptr;
    Line* b = second ? second->GetComponent<Line>() : nullptr;
    if (!a || !b) {
        engine::Debug::LogWarning(
            "TutorialLv5: the level has fewer than two drawing lines (Line_0, Line_1); the cars are not "
            "taught in turn");
        co_return;
    }
    // The handles are set only when both lines were found; until then Update returns early.
    line0 = a;
    line1 = b;
    // The completed mark on the still undrawn second line is what holds it back; Update clears it
    // once the first line is complete.
    b->SetIsLineCompleted(true);
}

void TutorialLv5::Update() {
    Line* first = line0.get();
    Line* second = line1.get();
    // isCar2 makes the switch happen once; without it the second line's completed mark would be
    // cleared again in each later frame.
    if (!first || !second || isCar2 || !first->IsLineCompleted()) return;
    second->SetIsLineCompleted(false);
    if (engine::Text* hint = tutorialTxt.get()) hint->SetText(kSecondHint);
    if (!Backdrops.empty()) SetActive(false, Backdrops[0].get());
    if (Backdrops.size() > 1) SetActive(true, Backdrops[1].get());
    if (CursorAnimator* cursor = cursorAnimator.get()) cursor->SetBool(kSecondCarParameter, true);
    isCar2 = true;
}

void TutorialLv5::SetActive(bool isActive, engine::SceneObject* obj) {
    if (obj) obj->SetActive(isActive);
}

void FollowMapFrame::OnEnable() {
    map_ = engine().FindObjectOfType<MapManager>();
}

void FollowMapFrame::LateUpdate() {
    const MapManager* map = map_.get();
    const engine::SceneObject* root = map ? map->CurrentMapInstance() : nullptr;
    // Until there is a map instance, the object stays where it is.
    if (!root) return;
    transform().SetPosition(root->transform().position());
    transform().SetRotation(root->transform().rotation());
    transform().SetLocalScale(root->transform().lossyScale());
}
