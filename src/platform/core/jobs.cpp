#include "platform/core/jobs.h"

#include <SDL.h>

#include "platform/core/engine.h"

namespace engine {

bool JobsThreaded(const Engine& engine) {
    return engine.config().threadedLoads;
}

BackgroundJob::~BackgroundJob() {
    Wait();
}

void BackgroundJob::Start(bool threaded, std::function<void()> work) {
    Wait();
    done_ = std::make_shared<std::atomic<bool>>(false);
    if (!threaded) {
        if (work) work();
        done_->store(true);
        return;
    }
    // The flag is shared, not the job: the thread never reaches back into its owner.
    thread_ = std::thread([done = done_, work = std::move(work)] {
        if (work) work();
        SDL_TLSCleanup();  // what a background load left in SDL's per-thread state (an error text)
        done->store(true);
    });
}

void BackgroundJob::Wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace engine
