/*
 * Plays clips against the game clock. Enabling finds the renderer, copies the authored interval
 * and restarts; each due update then picks a clip from the status, shows one sprite and moves the
 * due time on. The end of a clip either wraps to frame 0, marks a Fire object for removal or holds
 * the last sprite.
 */
#include "effects/sprite_animation.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/sprite_renderer.h"

namespace Animation {

void SpriteAnimation::OnEnable() {
    _renderer = GetComponent<engine::SpriteRenderer>();
    if (!_renderer) engine::Debug::Log("Please Add Spriterender");
    _secondsPerFrame = _frameRate;
    StartAnimation();
}

void SpriteAnimation::StartAnimation() {
    _nextFrameTime = engine().clock().time();
    SetEnabled(true);
    _currentFrame = 0;
}

void SpriteAnimation::Update() {
    if (_nextFrameTime <= engine().clock().time()) {
        switch (statusAnimation) {
            case Animation::StatusAnimation::RunTopOrDown:
            case Animation::StatusAnimation::Fire:
                _currentClip = 0;
                break;
            case Animation::StatusAnimation::RunLeftOrRight:
                _currentClip = 1;
                break;
            default:
                break;
        }
        if (_currentClip < 0 || _currentClip >= static_cast<int>(_clips.size())) {
            if (!_missingClipLogged)
                engine::Debug::LogWarning(
                    fmt::format("SpriteAnimation on '{}': no clip {} ({} authored); no frame is shown",
                                gameObject().name(), _currentClip, _clips.size()));
            _missingClipLogged = true;
        } else {
            const AnimationClip& clip = _clips[_currentClip];
            if (_currentFrame < static_cast<int>(clip.Sprites().size())) {
                if (_renderer) _renderer->SetSprite(clip.Sprites()[_currentFrame]);
                // Adding the interval to the due time, not to the current time, keeps the pace:
                // after a long pause, successive updates show one frame each until playback has
                // caught up.
                _nextFrameTime += _secondsPerFrame;
                ++_currentFrame;
            } else if (clip.Loop()) {
                // The due time stays as it is, so frame 0 appears on the next update instead of a
                // whole interval later.
                _currentFrame = 0;
            } else if (statusAnimation == Animation::StatusAnimation::Fire) {
                _removeAnimation = true;
            }
        }
    }
    // Tested outside the due check, so SetRemoveAnimation(true) takes effect on the next update
    // even between frames.
    if (_removeAnimation) engine().Destroy(gameObject());
}

}  // namespace Animation
