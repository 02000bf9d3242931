/*
 * Works out afresh on each frame which buttons to show, from the map manager, its follow paths and
 * their lines, so there is no stored phase to fall out of step with the level. The button actions
 * pass on to those same objects or to PlaySpeed, which owns the pause and double-speed flags. The
 * Go setting is the one choice kept here, as a copy of the saved entry. Leaving through Restart or
 * Home resumes first.
 */
#include "ui/play_controls.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "driving/follow_path_manager.h"
#include "driving/line.h"
#include "level/level_data.h"
#include "level/map_manager.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/util/saved_entries.h"
#include "ui/play_speed.h"

namespace {

constexpr engine::Color kSpeedOnColor = engine::Color::FromBytes(255, 154, 46);
constexpr engine::Color kSpeedOffColor = engine::Color::FromBytes(62, 149, 232);

// Acts just when the state differs, so Update can call it on each frame without activating an
// object again.
void Show(const engine::Handle<engine::Button>& button, bool on) {
    if (engine::Button* b = button.get(); b && b->gameObject().activeSelf() != on)
        b->gameObject().SetActive(on);
}

}  // namespace

void PlayControls::OnEnable() {
    mapManager_ = engine().FindObjectOfType<MapManager>();
    // A PlaySpeed assigned beforehand is kept; the search is for when none was set.
    if (!playSpeed) playSpeed = engine().FindObjectOfType<PlaySpeed>();
    startWithGoButton_ = Util::SavedEntries::StartWithGoButton();
    ShowLabels();
}

// The lines come in the order of the follow paths, skipping paths that are gone or have no Line.
// The raw pointers are fetched for immediate use and not stored. The list is empty without a map
// manager.
std::vector<Line*> PlayControls::Lines() const {
    std::vector<Line*> lines;
    MapManager* manager = mapManager_.get();
    if (!manager) return lines;
    for (auto& path : manager->FollowPaths())
        if (FollowPathManager* p = path.get())
            if (Line* line = p->GetComponent<Line>()) lines.push_back(line);
    return lines;
}

// One started car is enough: from then on undo and Go give way to pause and 2x.
bool PlayControls::CarsStarted() const {
    MapManager* manager = mapManager_.get();
    if (!manager) return false;
    for (auto& path : manager->FollowPaths())
        if (FollowPathManager* p = path.get(); p && p->HasStarted()) return true;
    return false;
}

bool PlayControls::WaitingForGo() const {
    MapManager* manager = mapManager_.get();
    // The zero check matters: before any car has spawned, 0 lines drawn would equal 0 cars and
    // count as complete.
    if (!manager || manager->TotalPlayerSpawn() == 0 || CarsStarted()) return false;
    if (manager->LineUserDraw() != manager->TotalPlayerSpawn()) return false;
    for (Line* line : Lines())
        if (line->StartPending()) return false;
    return true;
}

void PlayControls::Update() {
    MapManager* manager = mapManager_.get();
    const bool playing = manager && manager->CurrentMapInstance();
    const bool started = playing && CarsStarted();
    bool canUndo = false;
    // When no line can be redrawn, the undo button stays visible but cannot be pressed.
    if (playing && !started)
        for (Line* line : Lines()) canUndo = canUndo || line->CanRedraw();
    Show(undoButton, playing && !started);
    if (engine::Button* undo = undoButton.get(); undo && undo->interactable() != canUndo)
        undo->SetInteractable(canUndo);
    Show(goButton, playing && WaitingForGo());
    Show(pauseButton, started);
    Show(speedButton, started);
    if (!playing) {
        // If the level ends while the pause panel is open, time has to be released here, or the
        // clock would stay stopped with the pause button already hidden.
        if (engine::SceneObject* panel = pausePanel.get(); panel && panel->activeSelf()) Resume();
    }
}

void PlayControls::Undo() {
    std::vector<Line*> lines = Lines();
    // Zero means that no line was found to undo. Lines finished in the same frame go together:
    // with completion frames 120, 340 and 340, the latest is 340 and both of its lines are
    // cleared.
    long long latest = 0;
    for (Line* line : lines)
        if (line->CanRedraw()) latest = std::max(latest, line->CompletedFrame());
    if (latest == 0) return;
    for (Line* line : lines)
        if (line->CanRedraw() && line->CompletedFrame() == latest) line->ClearDrawnLine();
}

void PlayControls::Go() {
    // Checked again because the button reflects the last Update, and things may have changed
    // since.
    if (!WaitingForGo()) return;
    std::vector<Line*> lines = Lines();
    // One call on the first line starts the handover; it is not repeated for the others.
    if (!lines.empty()) lines.front()->HandPathsToCars();
}

void PlayControls::Pause() {
    if (PlaySpeed* speed = playSpeed.get()) speed->SetPaused(true);
    if (engine::SceneObject* panel = pausePanel.get()) panel->SetActive(true);
    ShowLabels();
    ShowLevelName();
}

// Index 2 with the title "Bridge" gives "Level 3: Bridge"; without a title or a level instance it
// stays "Level 3".
void PlayControls::ShowLevelName() {
    engine::Text* label = levelLabel.get();
    const MapManager* manager = mapManager_.get();
    if (!label || !manager) return;
    std::string name = fmt::format("Level {}", manager->currentMapIndex + 1);
    if (const engine::SceneObject* level = manager->CurrentMapInstance())
        if (const auto* info = level->GetComponent<LevelInfo>(); info && !info->title.empty())
            name += ": " + info->title;
    label->SetText(name);
}

void PlayControls::Resume() {
    if (PlaySpeed* speed = playSpeed.get()) speed->SetPaused(false);
    if (engine::SceneObject* panel = pausePanel.get()) panel->SetActive(false);
}

void PlayControls::Restart() {
    // Lifts the pause and closes the panel before the manager reloads, so the reload does not
    // begin with time stopped.
    Resume();
    if (MapManager* manager = mapManager_.get()) manager->ReloadGame();
}

void PlayControls::Home() {
    Resume();
    if (MapManager* manager = mapManager_.get()) manager->ShowMainMenu();
}

// While paused, the time scale stays 0: the new choice is remembered and takes effect on Resume.
void PlayControls::ToggleDoubleSpeed() {
    if (PlaySpeed* speed = playSpeed.get()) speed->SetDoubleSpeed(!speed->DoubleSpeed());
    ShowLabels();
}

void PlayControls::ToggleStartWithGoButton() {
    startWithGoButton_ = !startWithGoButton_;
    Util::SavedEntries::SetStartWithGoButton(startWithGoButton_);
    // Saving keeps the choice for later activations; the lines of the current level are told
    // directly.
    for (Line* line : Lines()) line->SetStartWithGoButton(startWithGoButton_);
    ShowLabels();
}

void PlayControls::ShowLabels() {
    const PlaySpeed* speed = playSpeed.get();
    // Without a PlaySpeed the button shows the off colour.
    if (engine::Image* face = speedFace.get())
        face->SetColor(speed && speed->DoubleSpeed() ? kSpeedOnColor : kSpeedOffColor);
    if (engine::Text* label = goSettingLabel.get()) label->SetText(startWithGoButton_ ? "On" : "Off");
}
