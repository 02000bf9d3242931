#pragma once
// Frame animation of one sprite renderer: a status picks one of the authored clips, and each due frame
// tick shows the clip's next sprite. Bots switch between their up-down and left-right clips as they turn;
// a Fire animation plays its clip once and then removes its own object.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class SpriteRenderer;
}

namespace Animation {

enum class StatusAnimation : int32_t {
    RunTopOrDown = 0,    // clip 0
    RunLeftOrRight = 1,  // clip 1
    Fire = 2,            // clip 0; a non-looping clip removes the object when it ends
};

// An authored sequence of frames.
class AnimationClip {
  public:
    AnimationClip() = default;
    AnimationClip(std::string name, std::vector<engine::Sprite> sprites, bool loop)
        : _name(std::move(name)), _sprites(std::move(sprites)), _loop(loop) {}

    const std::string& Name() const { return _name; }
    const std::vector<engine::Sprite>& Sprites() const { return _sprites; }
    bool Loop() const { return _loop; }

  private:
    std::string _name;  // for authors only; playback ignores it
    std::vector<engine::Sprite> _sprites;
    bool _loop = false;
};

class SpriteAnimation : public engine::Component {
  public:
    // Authoring, before the object is spawned. The frame rate is the seconds between two frames.
    void SetFrameRate(float secondsPerFrame) { _frameRate = secondsPerFrame; }
    float FrameRate() const { return _frameRate; }
    void SetClips(std::vector<AnimationClip> clips) { _clips = std::move(clips); }
    const std::vector<AnimationClip>& Clips() const { return _clips; }

    Animation::StatusAnimation StatusAnimation() const { return statusAnimation; }
    void SetStatusAnimation(Animation::StatusAnimation value) { statusAnimation = value; }
    bool RemoveAnimation() const { return _removeAnimation; }
    void SetRemoveAnimation(bool value) { _removeAnimation = value; }

    // Restarts at frame 0 now.
    void StartAnimation();
    // Chooses the clip directly; each due frame chooses again from the status, so this holds only while
    // the status is none of the three named values.
    void SetClipAnim(int value) { _currentClip = value; }

    // Playback state, for inspection.
    int currentFrame() const { return _currentFrame; }
    int currentClip() const { return _currentClip; }
    double nextFrameTime() const { return _nextFrameTime; }

    void OnEnable() override;
    void Update() override;

    Animation::StatusAnimation statusAnimation = Animation::StatusAnimation::RunTopOrDown;  // authored

  private:
    float _frameRate = 10;              // authored: seconds per frame, despite the name
    std::vector<AnimationClip> _clips;  // authored
    engine::Handle<engine::SpriteRenderer> _renderer;
    float _secondsPerFrame = 0;
    double _nextFrameTime = 0;  // game time at which the next frame is due
    int _currentFrame = 0;      // the frame shown next
    int _currentClip = 0;
    bool _removeAnimation = false;
    bool _missingClipLogged = false;
};

}  // namespace Animation
