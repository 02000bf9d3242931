#pragma once
// The tutorial overlays of levels 1 and 5 as authored content, and the level scene's TutorialManager:
//   TutorialManager (TutorialManager) / Tutorial (the anchor)
//   Tutorial_Level1 / Tutorial_Level5 (TutorialLv5 on the fifth)
//     MapFrame (FollowMapFrame): Backdrop_0 [, Backdrop_1] (dim pieces around round holes over the car and
//                                its destination), Cursor (CursorAnimator) / Hand
//     HintCanvas (canvas 5): Hint { Text }
// Points are in the level's own frame (tile units, map centre at the origin, y up), as the level files
// place their markers.
namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace content {

inline constexpr const char* kTutorialLevel1Template = "Tutorial_Level1";
inline constexpr const char* kTutorialLevel5Template = "Tutorial_Level5";

void RegisterTutorialTemplates(engine::Engine& engine);
// Adds the TutorialManager with its anchor and its entries for levels 1 and 5 (the templates must be
// registered; a missing one leaves its entry empty, which the manager reports and skips).
void BuildTutorialManager(engine::Scene& scene);

}  // namespace content
