#pragma once
// The level's title on a card under the header as the level opens: it stays while the player looks the
// map over, fades out, and goes at once when a finger goes down or a popup opens. A level without a
// title shows no card.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

class LevelTitleBanner : public engine::Component {
  public:
    engine::Handle<engine::SceneObject> card;  // hidden until the title is known
    engine::Handle<engine::Text> titleText;
    std::vector<engine::Handle<engine::SceneObject>> closeWhenOpen;  // popups the card must not cover
    float holdSeconds = 2.5f;
    float fadeSeconds = 0.5f;

    void OnEnable() override;
    void Update() override;

  private:
    void Close();

    bool shown_ = false;
    bool closed_ = false;
    double openedAt_ = -1;  // unscaled seconds: a paused or sped-up game does not change how long it stays
    std::vector<engine::Handle<engine::Graphic>> graphics_;
};
