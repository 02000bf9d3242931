#pragma once
// The teaching overlays of the first and the fifth level. At the level start TutorialManager spawns the
// level's overlay (a backdrop that dims all but the car and its destination, a hint and a hand cursor
// tracing the path) and hides it when the last path is drawn, just before the cars move. The fifth
// level's overlay carries TutorialLv5, which holds the second car's line back until the first car's path
// is drawn, then moves hint, backdrop and cursor on to the second car.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/template.h"
#include "platform/ui/text.h"

class CursorAnimator;
class Line;
class MapManager;

// One overlay and the one-based level number it belongs to.
struct Tutorial {
    int32_t level = 0;
    engine::TemplateRef tutorialTemplate;
};

class TutorialManager : public engine::Component {
  public:
    // The zero-based level indices that teach: the first level and the fifth.
    static constexpr int32_t kFirstLevelIndex = 0;
    static constexpr int32_t kFifthLevelIndex = 4;

    engine::Handle<engine::SceneObject> tutorial;  // the anchor the overlay is spawned at and under
    std::vector<Tutorial> tutorialTemplates;
    engine::Handle<engine::SceneObject> tutorialLv;  // the spawned overlay
    std::string keyMapIndex;
    int32_t currentMapIndex = 0;
    bool isTutorial = false;

    // The level start. On the first frame rather than on activation: the level loader, created first,
    // has then settled which level it plays (a saved index that names no level is replaced).
    void Start() override;

    // The template of the first entry for that one-based level; empty when there is none.
    engine::TemplateRef GetTutorial(int32_t level) const;
    // Whether the level at that zero-based index opens with a teaching overlay.
    bool Teaches(int32_t mapIndex) const;
    // Hides the overlay when one is showing; the drawing line calls it on the last completed path.
    void setActiveTut();
};

class TutorialLv5 : public engine::Component {
  public:
    static constexpr double kFindLinesDelaySeconds =
        0.1;  // the loader spawns the lines in its first late tick
    static constexpr const char* kSecondHint = "Draw a line for Blue Vehicle";
    static constexpr const char* kSecondCarParameter = "CursorCar2";

    std::vector<engine::Handle<engine::SceneObject>> Backdrops;  // step 1 and step 2
    engine::Handle<CursorAnimator> cursorAnimator;
    engine::Handle<engine::Text> tutorialTxt;
    engine::Handle<Line> line0;
    engine::Handle<Line> line1;
    bool isCar2 = false;

    void OnEnable() override;
    void Update() override;

    // Finds the two drawing lines and holds the second one back.
    engine::Routine GetLine();
    // For controls and animation events bound in the template.
    static void SetActive(bool isActive, engine::SceneObject* obj);
};

// Keeps an object on the level's own frame (the fitted level root), so that overlay parts authored in
// the level's coordinates sit over the map wherever the loader has placed and scaled it.
class FollowMapFrame : public engine::Component {
  public:
    void OnEnable() override;
    void LateUpdate() override;

  private:
    engine::Handle<MapManager> map_;
};
