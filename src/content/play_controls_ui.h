#pragma once
// The player's controls of a level play as authored content: the bottom strip's slots (undo or pause on
// the left, Go or 2x on the right, the hint between them) and the pause panel.
//
//   Canvas/BottomPanel: UndoButton, PauseButton, Hint, GoButton, SpeedButton (PlayControls)
//   PausePanel (canvas 25, hidden): Dim, Panel { Title, ResumeButton, RestartButton, HomeButton,
//                                               GoSetting { Label, GoSettingButton } }
//   PlaySpeed (the player's chosen speed)

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace content {

// Adds the controls to the HUD canvas `hud` of a level scene whose bottom strip is "BottomPanel".
void BuildPlayControls(engine::Scene& scene, engine::SceneObject& hud);

}  // namespace content
