#pragma once
// The player's controls during a level play, in the HUD's bottom strip. Before the cars start: undo
// (clears the line completed last) and, when every line is drawn and the cars wait for it, Go. While the
// cars drive: pause (time stands still behind a small panel with resume, restart and home, and the
// "Start with a Go button" setting) and the 2x toggle. Everything hides once the level is over.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class Line;
class MapManager;
class PlaySpeed;

class PlayControls : public engine::Component {
  public:
    // Set by the HUD's builder.
    engine::Handle<engine::Button> undoButton;
    engine::Handle<engine::Button> goButton;
    engine::Handle<engine::Button> pauseButton;
    engine::Handle<engine::Button> speedButton;
    engine::Handle<engine::Image> speedFace;  // lit while the cars drive at double speed
    engine::Handle<engine::SceneObject> pausePanel;
    engine::Handle<engine::Text> goSettingLabel;
    engine::Handle<engine::Text> levelLabel;  // the pause panel's "Level N: title"
    engine::Handle<PlaySpeed> playSpeed;

    void OnEnable() override;
    void Update() override;

    // The buttons' actions.
    void Undo();
    void Go();
    void Pause();
    void Resume();
    void Restart();
    void Home();
    void ToggleDoubleSpeed();
    void ToggleStartWithGoButton();

    // Every line completed and nothing on its way to start the cars.
    bool WaitingForGo() const;
    bool CarsStarted() const;

  private:
    std::vector<Line*> Lines() const;
    void ShowLabels();
    void ShowLevelName();

    engine::Handle<MapManager> mapManager_;
    bool startWithGoButton_ = false;
};
