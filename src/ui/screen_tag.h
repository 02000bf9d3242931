#pragma once
// Names a popup or screen for the headless report and tools: an object that is active in the hierarchy
// and carries a ScreenTag counts as that screen being open. Put one on the root of each panel, e.g.
// "result", "bonus", "menu", "garage", "settings", "tutorial", "pause".
//
// ScreenWatch (an engine module the headless runner adds) keeps the open set and writes down each frame
// in which it changed; without it the tags cost nothing.
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"

class ScreenTag : public engine::Component {
  public:
    std::string screen;
    // Optional: which variant of the screen shows (the result popup sets "win" or "loss").
    std::string kind;

    void OnEnable() override;
    void OnDisable() override;
};

class ScreenWatch : public engine::EngineModule {
  public:
    explicit ScreenWatch(engine::Engine& engine) : engine_(engine) {}
    struct Change {
        long long frame = 0;
        std::vector<std::string> open;             // sorted, each name once
        std::map<std::string, std::string> kinds;  // screen name to kind, for tags that set one
    };
    // The frames in which the open set (or a kind) changed, oldest first; nothing is open at the start.
    const std::vector<Change>& changes() const { return changes_; }
    // What is open now.
    Change Current() const;

    // Looks at the open set once per frame, after the frame's destroys.
    void Render() override;

  private:
    friend class ScreenTag;
    engine::Engine& engine_;
    std::vector<engine::Handle<ScreenTag>> tags_;
    std::vector<Change> changes_;
};
