#pragma once
// Timed routines: coroutines that run across frames, owned by the component that started them.
//
//   engine::Routine Blink() {
//       co_await engine::Wait(0.5f);       // game seconds (frozen at timeScale 0)
//       co_await engine::NextFrame();
//       co_await engine::EndOfFrame();
//       co_await OtherRoutine();           // runs the other routine to its end
//   }
//   StartRoutine(Blink());
#include <exception>
#include <utility>

#include "platform/core/coroutine.h"

namespace engine {

class Component;
class RoutineScheduler;

enum class WaitKind { None, Frame, Seconds, RealSeconds, EndOfFrame };

// State shared by a started routine and the routines it awaits; the scheduler reads it.
struct RoutineState {
    WaitKind kind = WaitKind::None;
    double wakeTime = 0;            // game or unscaled seconds, by kind
    long long askedFrame = 0;       // frame in which the wait began: frame waits resume on a later frame
    coro::coroutine_handle<> leaf;  // innermost routine, the one to resume
    // Set when a routine suspends only to hand control to `leaf` (a routine it awaits, or the one awaiting
    // it that it just finished): the scheduler resumes `leaf` at once, in the same pass.
    bool handOff = false;
    bool done = false;
    bool stopped = false;
    bool detached = false;  // an awaited delay: survives deactivation, ends with its owner's destruction
    Component* owner = nullptr;
    RoutineScheduler* scheduler = nullptr;
};

class [[nodiscard]] Routine {
  public:
    struct promise_type {
        RoutineState* state = nullptr;
        coro::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        // Control passes between routines through the scheduler's resume loop rather than by returning the
        // next handle from await_suspend: that form compiles to tail calls, which WebAssembly runs only
        // with an extension that older phone browsers lack.
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(coro::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) {
                    if (p.state) {
                        p.state->leaf = p.continuation;
                        p.state->handOff = true;
                    } else {
                        p.continuation.resume();
                    }
                    return;
                }
                if (p.state) p.state->done = true;
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it to its end before the awaiting routine goes on.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    void await_suspend(coro::coroutine_handle<promise_type> parent) noexcept {
        auto& child = handle_.promise();
        child.continuation = parent;
        child.state = parent.promise().state;
        if (child.state) {
            child.state->leaf = handle_;
            child.state->handOff = true;
        } else {
            handle_.resume();
        }
    }
    void await_resume() const noexcept {}

  private:
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Awaitables. Each records what the routine waits for; the scheduler resumes it at the frame-order slot.
struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<Routine::promise_type> h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits the given seconds of game time (scaled by timeScale).
inline WaitAwaiter Wait(double seconds) {
    return {WaitKind::Seconds, seconds};
}
// Waits the given seconds of unscaled time (for awaited delays that ignore timeScale).
inline WaitAwaiter WaitRealtime(double seconds) {
    return {WaitKind::RealSeconds, seconds};
}
// Resumes in the routine slot of the next frame.
inline WaitAwaiter NextFrame() {
    return {WaitKind::Frame, 0};
}
// Resumes after this frame has been rendered.
inline WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame, 0};
}

// Identifies a started routine so that it can be stopped alone.
struct RoutineId {
    RoutineState* state = nullptr;
};

}  // namespace engine
