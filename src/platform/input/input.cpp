#include "platform/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <set>

namespace engine {

void Input::FeedDown(int fingerId, Vec2 positionPx) {
    pending_.push_back({Raw::Down, fingerId, positionPx});
}
void Input::FeedMove(int fingerId, Vec2 positionPx) {
    pending_.push_back({Raw::Move, fingerId, positionPx});
}
void Input::FeedUp(int fingerId, Vec2 positionPx) {
    pending_.push_back({Raw::Up, fingerId, positionPx});
}
void Input::FeedCancel(int fingerId) {
    pending_.push_back({Raw::Cancel, fingerId, {}});
}

Touch* Input::Find(int fingerId) {
    for (Touch& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void Input::PollInput() {
    long long frame = engine_.clock().frameCount();
    for (auto& source : sources_) source->Feed(*this, frame);

    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                  }),
                   touches_.end());
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }

    // A finger is "held" once it took a phase this frame that a later event would hide; from then on its
    // events wait for the next poll, in their order.
    std::set<int> held;
    std::vector<Raw> later;
    for (const Raw& raw : pending_) {
        if (held.count(raw.fingerId)) {
            later.push_back(raw);
            continue;
        }
        Touch* t = Find(raw.fingerId);
        bool movedThisFrame = t && t->phase == TouchPhase::Moved;
        switch (raw.kind) {
            case Raw::Down:
                if (!t) {
                    touches_.push_back({raw.fingerId, raw.position, {}, TouchPhase::Began});
                } else {
                    // The finger's lift was never reported: end the old stroke first, begin next frame.
                    if (!movedThisFrame) t->phase = TouchPhase::Ended;
                    later.push_back(raw);
                }
                held.insert(raw.fingerId);
                break;
            case Raw::Move:
                if (t && !(raw.position == t->position)) {
                    t->deltaPosition += raw.position - t->position;
                    t->position = raw.position;
                    t->phase = TouchPhase::Moved;
                }
                break;
            case Raw::Up:
            case Raw::Cancel:
                if (!t) break;  // a lift of a finger never seen down
                if (movedThisFrame) {
                    later.push_back(raw);
                } else if (raw.kind == Raw::Up) {
                    t->deltaPosition = raw.position - t->position;
                    t->position = raw.position;
                    t->phase = TouchPhase::Ended;
                } else {
                    t->phase = TouchPhase::Canceled;
                }
                held.insert(raw.fingerId);
                break;
        }
    }
    pending_ = std::move(later);
}

Vec2 Input::WindowToScreen(float x, float y) const {
    return {x * pixelScale_.x, static_cast<float>(engine_.screen().height) - y * pixelScale_.y};
}

Vec2 Input::HeldMouseToScreen(float x, float y) const {
    // Like a finger, a held mouse never leaves the screen: outside the window it stays on the edge.
    const ScreenInfo& s = engine_.screen();
    Vec2 p = WindowToScreen(x, y);
    return {std::clamp(p.x, 0.5f, std::max(0.5f, s.width - 0.5f)),
            std::clamp(p.y, 0.5f, std::max(0.5f, s.height - 0.5f))};
}

Vec2 Input::NormalizedToScreen(float x, float y) const {
    const ScreenInfo& s = engine_.screen();
    return {x * static_cast<float>(s.width), (1.0f - y) * static_cast<float>(s.height)};
}

int Input::MapSdlFinger(long long touchDevice, long long finger) {
    auto key = std::make_pair(touchDevice, finger);
    if (auto it = sdlFingers_.find(key); it != sdlFingers_.end()) return it->second;
    // The lowest id nobody holds, so the first finger of a phone is 0 like the mouse.
    std::set<int> used;
    if (mouseDown_) used.insert(0);
    for (auto& [k, id] : sdlFingers_) used.insert(id);
    int id = 0;
    while (used.count(id)) ++id;
    sdlFingers_[key] = id;
    return id;
}

bool Input::HandleSdlEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touch screens also report synthetic mouse events; the finger events already cover them.
            if (event.button.which == SDL_TOUCH_MOUSEID) return true;
            if (event.button.button != SDL_BUTTON_LEFT) return true;
            Vec2 p =
                HeldMouseToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down == mouseDown_) return true;  // a repeated press or a release never pressed
            mouseDown_ = down;
            // While the button is held the window keeps the mouse: a stroke dragged past its edge goes on.
            SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
            if (down)
                FeedDown(0, p);
            else
                FeedUp(0, p);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
            if (mouseDown_)
                FeedMove(0, HeldMouseToScreen(static_cast<float>(event.motion.x),
                                              static_cast<float>(event.motion.y)));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // A mouse reported as a finger is already handled as finger 0.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
            auto key = std::make_pair(static_cast<long long>(event.tfinger.touchId),
                                      static_cast<long long>(event.tfinger.fingerId));
            Vec2 p = NormalizedToScreen(event.tfinger.x, event.tfinger.y);
            if (event.type == SDL_FINGERDOWN) {
                FeedDown(MapSdlFinger(key.first, key.second), p);
                return true;
            }
            auto it = sdlFingers_.find(key);
            if (it == sdlFingers_.end()) return true;  // went down before we listened
            if (event.type == SDL_FINGERMOTION) {
                FeedMove(it->second, p);
            } else {
                FeedUp(it->second, p);
                sdlFingers_.erase(it);
            }
            return true;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The lifts would never reach us: end every stroke as cancelled.
                if (mouseDown_) {
                    FeedCancel(0);
                    SDL_CaptureMouse(SDL_FALSE);
                }
                mouseDown_ = false;
                for (auto& [key, id] : sdlFingers_) FeedCancel(id);
                sdlFingers_.clear();
            }
            return false;
        default:
            return false;
    }
}

}  // namespace engine
