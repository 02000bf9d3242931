// Engine overhead: an empty frame, ticking components, resuming routines, each against a bare floor.
#include <functional>
#include <memory>
#include <vector>

#include "figure.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

// Also the divisor main gives for the component and routine figures, so loops and report must
// share it: an iteration of 5,000 ns prints as 5 ns per component.
constexpr int kCount = 1000;

class Ticker : public engine::Component {
  public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

void BM_EmptyFrame(benchmark::State& state) {
    engine::Engine e;
    for (auto _ : state) e.Tick();
}
BENCHMARK(BM_EmptyFrame);

// The floor for an empty frame: dispatching the frame's slots as plain function calls.
void BM_EmptyFrameFloor(benchmark::State& state) {
    std::vector<std::function<void()>> slots(11, [] {});
    for (auto _ : state)
        for (auto& s : slots) {
            s();
            // Makes the compiler treat memory as changed after each call, so that it cannot merge
            // or drop work across the empty slots.
            benchmark::ClobberMemory();
        }
}
BENCHMARK(BM_EmptyFrameFloor);

void BM_ComponentTicks(benchmark::State& state) {
    engine::Engine e;
    for (int i = 0; i < kCount; ++i) e.activeScene().CreateObject("o").AddComponent<Ticker>();
    // Ticked once outside the timed loop, so that the new components' first-frame work stays out
    // of the figure.
    e.Tick();  // Start
    for (auto _ : state) {
        e.Tick();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComponentTicks);

// The floor for ticking: a plain loop over the same 1,000 virtual calls on the same components.
void BM_ComponentTicksFloor(benchmark::State& state) {
    engine::Engine e;
    std::vector<engine::Component*> items;
    for (int i = 0; i < kCount; ++i)
        items.push_back(&e.activeScene().CreateObject("o").AddComponent<Ticker>());
    for (auto _ : state) {
        // The engine is never ticked here: Update is called through the base pointer, which leaves
        // the virtual dispatch and the increment as the cost.
        for (engine::Component* c : items) c->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComponentTicksFloor);

class Waiter : public engine::Component {
  public:
    int resumes = 0;
    // Never returns: each resume adds one, then loops round to suspend at the next co_await.
    engine::Routine Loop() {
        for (;;) {
            co_await engine::NextFrame();
            ++resumes;
        }
    }
};

void BM_RoutinesResume(benchmark::State& state) {
    engine::Engine e;
    for (int i = 0; i < kCount; ++i) {
        auto& w = e.activeScene().CreateObject("w").AddComponent<Waiter>();
        w.StartRoutine(w.Loop());
    }
    e.Tick();
    for (auto _ : state) {
        e.Tick();  // the frame's routine slot resumes all of them
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RoutinesResume);

// The floor for routines: resuming the same number of bare coroutine handles.
struct Bare {
    // Both suspend points are suspend_always: the body does not start until the first resume, and
    // a finished frame would stay allocated until its handle is destroyed.
    struct promise_type {
        Bare get_return_object() {
            return {engine::coro::coroutine_handle<promise_type>::from_promise(*this)};
        }
        engine::coro::suspend_always initial_suspend() noexcept { return {}; }
        engine::coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    engine::coro::coroutine_handle<promise_type> h;
};
// The first resume only runs from the start to the co_await, so three resumes leave one routine's
// count at 2. The counter is held by reference and must outlive the coroutine.
Bare BareLoop(int& counter) {
    for (;;) {
        co_await engine::coro::suspend_always{};
        ++counter;
    }
}

void BM_RoutinesResumeFloor(benchmark::State& state) {
    int counter = 0;
    std::vector<Bare> routines;
    for (int i = 0; i < kCount; ++i) routines.push_back(BareLoop(counter));
    for (auto _ : state) {
        for (auto& r : routines) r.h.resume();
        benchmark::ClobberMemory();
    }
    // Bare has no destructor and the loops never finish, so the frames are freed by hand while
    // suspended.
    for (auto& r : routines) r.h.destroy();
}
BENCHMARK(BM_RoutinesResumeFloor);

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetConsoleEnabled(false);
    // Results are looked up by these strings, so they must match the registered function names; a
    // figure with either side absent prints as not measured and makes the exit code 1.
    return bench::RunAndReport(
        argc, argv,
        {{"empty headless frame", "BM_EmptyFrame", "BM_EmptyFrameFloor", 1, "ns"},
         {"component tick", "BM_ComponentTicks", "BM_ComponentTicksFloor", kCount, "ns"},
         {"routine resume", "BM_RoutinesResume", "BM_RoutinesResumeFloor", kCount, "ns"}});
}
