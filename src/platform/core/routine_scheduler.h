#pragma once
// Keeps the started routines of one engine and resumes them at their slots of the frame.
#include <memory>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/routine.h"

namespace engine {

class RoutineScheduler {
  public:
    explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
    ~RoutineScheduler();

    RoutineId Start(Component& owner, Routine routine, bool detached);
    void Stop(RoutineId id);
    // Ends the owner's routines (the detached ones too when includeDetached).
    void StopOwnedBy(const Component* owner, bool includeDetached);

    // The slot after Update: routines waiting a frame or seconds whose wait is over.
    void ResumeTimed();
    // The slot after rendering.
    void ResumeEndOfFrame();

    size_t liveCount() const;
    const Clock& clock() const { return clock_; }

  private:
    struct Entry {
        std::unique_ptr<RoutineState> state;
        Routine::Handle root;
    };
    void Resume(Entry& e);
    void Compact();
    bool Due(const RoutineState& s) const;

    const Clock& clock_;
    std::vector<Entry> entries_;
    int resumeDepth_ = 0;
};

}  // namespace engine
