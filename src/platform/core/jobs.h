#pragma once
// Background work whose result the game reads later: scene preparation, the analytics start-up check.
//
// A job runs on a worker thread when the engine's jobs are threaded (windowed play) and inline otherwise:
// Start returns only once the work is done, so headless runs (tests, replays, reports) and builds without
// threads see every result before the frame that reads it, whatever the machine's timing.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace engine {

class Engine;

// Whether this engine runs background jobs on worker threads (windowed play only).
bool JobsThreaded(const Engine& engine);

class BackgroundJob {
  public:
    BackgroundJob() = default;
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    // Waits for the work: a job never outlives its owner.
    ~BackgroundJob();

    // Runs `work` on a worker thread when `threaded`, otherwise before returning. A job that is still
    // running is waited for first. The work must not touch the scene: it hands results over through
    // atomics, the main-thread queue or data the owner reads once done() is true.
    void Start(bool threaded, std::function<void()> work);
    void Start(const Engine& engine, std::function<void()> work) {
        Start(JobsThreaded(engine), std::move(work));
    }

    // True once the work has returned (at once for an inline job).
    bool done() const { return done_ && done_->load(); }
    // True once started, running or done.
    bool started() const { return done_ != nullptr; }
    // Blocks until the work has returned; a no-op for a job never started or already joined.
    void Wait();

  private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> done_;
};

}  // namespace engine
