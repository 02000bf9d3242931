#pragma once
// The level's tutorial controller: it shows a teaching overlay on the levels that have one and hides it
// once the player has drawn every path.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

class TutorialManager : public engine::Component {
  public:
    bool isTutorial = false;
    engine::Handle<engine::SceneObject> tutorialObject;  // the spawned overlay

    // Hides the overlay when one is showing.
    void setActiveTut() {
        if (!isTutorial) return;
        if (engine::SceneObject* overlay = tutorialObject.get()) overlay->SetActive(false);
    }
};
