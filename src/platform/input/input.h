#pragma once
// Touch input: every finger with its id, phase and screen position (pixels, origin bottom left, y up).
// The mouse acts as finger 0. Sources feed raw events (SDL, or a script in tests); PollInput, the first
// slot of the frame, turns them into this frame's touches.
//
// Phases per frame: a finger shows Began in the frame it went down, Moved in a frame its position
// changed, Stationary otherwise, and Ended or Canceled in exactly one frame before it vanishes. No phase
// is ever skipped: when one frame's events would hide one (down and up, or a move and up, before the
// same poll), the later events wait for the next frame. Several moves in one frame add up to one Moved.
#include <map>
#include <memory>
#include <utility>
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

class Input;

// Something that feeds raw events at the start of each poll (a script, a replay).
class InputSource {
  public:
    virtual ~InputSource() = default;
    // Called first in PollInput with the number of the frame being polled (the first Tick is frame 1).
    virtual void Feed(Input& input, long long frame) = 0;
};

class Input : public EngineModule {
  public:
    explicit Input(Engine& engine) : engine_(engine) {}

    // This frame's touches, in the order the fingers went down.
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(index); }
    const std::vector<Touch>& touches() const { return touches_; }
    // The touch at index 0, or null when no finger is on the screen.
    const Touch* firstTouch() const { return touches_.empty() ? nullptr : &touches_.front(); }

    // Raw events, applied at the next PollInput. Positions in screen pixels, origin bottom left.
    void FeedDown(int fingerId, Vec2 positionPx);
    void FeedMove(int fingerId, Vec2 positionPx);
    void FeedUp(int fingerId, Vec2 positionPx);
    void FeedCancel(int fingerId);

    // Translates an SDL mouse or finger event (window coordinates, origin top left) into a raw event.
    // Returns true when the event was an input event. Losing window focus cancels every finger. The
    // window captures the mouse while its button is held, and a held mouse outside the window counts as
    // on the nearest edge of the screen, as a finger would be.
    bool HandleSdlEvent(const SDL_Event& event);

    // Drawable pixels per window unit (above 1 on high-DPI screens); mouse coordinates are multiplied by
    // it before the flip. The app sets it from SDL_GetWindowSize and the renderer's output size.
    Vec2 pixelScale() const { return pixelScale_; }
    void SetPixelScale(Vec2 drawablePerWindow) { pixelScale_ = drawablePerWindow; }

    // Sources are fed in the order added, before the raw events of this frame are applied.
    void AddSource(std::unique_ptr<InputSource> source) { sources_.push_back(std::move(source)); }

    void PollInput() override;

  private:
    struct Raw {
        enum Kind { Down, Move, Up, Cancel } kind;
        int fingerId;
        Vec2 position;
    };
    Touch* Find(int fingerId);
    Vec2 WindowToScreen(float x, float y) const;
    Vec2 HeldMouseToScreen(float x, float y) const;
    Vec2 NormalizedToScreen(float x, float y) const;
    int MapSdlFinger(long long touchDevice, long long finger);

    Engine& engine_;
    std::vector<Raw> pending_;
    std::vector<Touch> touches_;
    std::vector<std::unique_ptr<InputSource>> sources_;
    Vec2 pixelScale_{1, 1};
    bool mouseDown_ = false;
    // SDL (device, finger) pairs of fingers on the screen and the small ids handed out for them.
    std::map<std::pair<long long, long long>, int> sdlFingers_;
};

}  // namespace engine
