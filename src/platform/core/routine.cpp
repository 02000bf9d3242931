/*
 * Runs coroutines across frames: Start drives a new routine to its first wait, the awaiter records
 * in the routine's state what it waits for, and the two resume passes continue those that are due.
 * Stopping or failing only sets a flag; Compact, at the end of each pass, takes flagged and
 * finished routines off the list and frees their frames. The list may grow while a routine runs,
 * so Resume holds on to the heap-allocated state and not to the list entry.
 */
#include "platform/core/routine.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    // The exception in flight is rethrown only to learn its type; the handlers swallow it, so it
    // does not reach the code that resumed the routine.
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Routine ended by an exception: ") + e.what());
    } catch (...) {
        Debug::LogError("Routine ended by an unknown exception");
    }
    if (state) state->stopped = true;
}

void WaitAwaiter::await_suspend(coro::coroutine_handle<Routine::promise_type> h) const noexcept {
    RoutineState* s = h.promise().state;
    if (!s) return;
    s->kind = kind;
    s->leaf = h;
    const Clock& clock = s->scheduler->clock();
    // Due asks for a later frame than this one, so even a wait of 0 seconds begun in frame 10 ends
    // in frame 11 at the earliest.
    s->askedFrame = clock.frameCount();
    if (kind == WaitKind::Seconds) s->wakeTime = clock.time() + seconds;
    if (kind == WaitKind::RealSeconds) s->wakeTime = clock.unscaledTime() + seconds;
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e.root) e.root.destroy();
}

RoutineId RoutineScheduler::Start(Component& owner, Routine routine, bool detached) {
    if (!routine.Valid()) return {};
    Entry e;
    e.state = std::make_unique<RoutineState>();
    e.state->owner = &owner;
    e.state->detached = detached;
    e.state->scheduler = this;
    e.root = routine.Release();
    e.root.promise().state = e.state.get();
    e.state->leaf = e.root;
    RoutineId id{e.state.get()};
    entries_.push_back(std::move(e));
    Resume(entries_.back());
    return id;
}

void RoutineScheduler::Resume(Entry& e) {
    RoutineState* s = e.state.get();
    if (s->done || s->stopped || !s->leaf) return;
    s->kind = WaitKind::None;
    ++resumeDepth_;
    // `e` may move if the routine starts others: only `s` is used from here on.
    do {
        // Cleared before each resume, so the loop turns again only if the code just run sets it;
        // leaf is read anew each time, so another coroutine can take over.
        s->handOff = false;
        s->leaf.resume();
    } while (s->handOff);
    --resumeDepth_;
}

// Only sets the flag, since a routine may stop itself while it runs and its frame must not be
// freed under it.
void RoutineScheduler::Stop(RoutineId id) {
    for (auto& e : entries_)
        if (e.state.get() == id.state) e.state->stopped = true;
}

void RoutineScheduler::StopOwnedBy(const Component* owner, bool includeDetached) {
    for (auto& e : entries_)
        if (e.state->owner == owner && (includeDetached || !e.state->detached)) e.state->stopped = true;
}

bool RoutineScheduler::Due(const RoutineState& s) const {
    switch (s.kind) {
        case WaitKind::Frame:
            return clock_.frameCount() > s.askedFrame;
        case WaitKind::Seconds:
            return clock_.frameCount() > s.askedFrame && clock_.time() >= s.wakeTime;
        case WaitKind::RealSeconds:
            return clock_.frameCount() > s.askedFrame && clock_.unscaledTime() >= s.wakeTime;
        // End-of-frame waits land here too: ResumeEndOfFrame picks those by kind, so the timed
        // pass has to leave them alone.
        default:
            return false;
    }
}

void RoutineScheduler::ResumeTimed() {
    size_t n = entries_.size();  // routines started during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = entries_[i].state.get();
        if (!s->done && !s->stopped && Due(*s)) Resume(entries_[i]);
    }
    Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = entries_[i].state.get();
        if (!s->done && !s->stopped && s->kind == WaitKind::EndOfFrame) Resume(entries_[i]);
    }
    Compact();
}

void RoutineScheduler::Compact() {
    bool any = false;
    for (auto& e : entries_)
        if (e.state->done || e.state->stopped) {
            any = true;
            break;
        }
    if (!any) return;
    auto keep = std::stable_partition(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return !e.state->done && !e.state->stopped; });
    // The dead leave the list before their frames are destroyed, because the destructors of a
    // routine's locals run then and may start or stop routines.
    std::vector<Entry> dead(std::make_move_iterator(keep), std::make_move_iterator(entries_.end()));
    entries_.erase(keep, entries_.end());
    for (auto& e : dead)
        if (e.root) e.root.destroy();  // frames only; the owners are not touched
}

size_t RoutineScheduler::liveCount() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
        return !e.state->done && !e.state->stopped;
    }));
}

}  // namespace engine
