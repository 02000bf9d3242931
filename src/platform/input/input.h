#pragma once
// Touch input: every finger with its id, phase and screen position (pixels, origin bottom left, y up).
// The mouse acts as finger 0. Sources feed raw events (SDL, or a script in tests); PollInput, the first
// slot of the frame, turns them into this frame's touches.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

union SDL_Event;

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, origin bottom left
    Vec2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input : public EngineModule {
public:
    explicit Input(Engine& engine) : engine_(engine) {}

    // This frame's touches, in the order the fingers went down.
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(index); }
    const std::vector<Touch>& touches() const { return touches_; }

    // Raw events, applied at the next PollInput. Positions in screen pixels, origin bottom left.
    void FeedDown(int fingerId, Vec2 positionPx);
    void FeedMove(int fingerId, Vec2 positionPx);
    void FeedUp(int fingerId, Vec2 positionPx);
    void FeedCancel(int fingerId);

    // Translates an SDL mouse or finger event (window coordinates, origin top left) into a raw event.
    // Returns true when the event was an input event.
    bool HandleSdlEvent(const SDL_Event& event);

    void PollInput() override;

private:
    struct Raw {
        enum Kind { Down, Move, Up, Cancel } kind;
        int fingerId;
        Vec2 position;
    };
    Engine& engine_;
    std::vector<Raw> pending_;
    std::vector<Touch> touches_;
};

}  // namespace engine
