/*
 * Paces the native game loop by sleeping towards an absolute schedule of frame times and, under
 * glibc, limits how much heap the process holds on to; with another C library the heap calls do
 * nothing.
 */
#include <chrono>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/app/host.h"

namespace engine {

void RunFrameLoop(std::function<bool()> frame, std::function<int()> targetFrameRate) {
    using Clock = std::chrono::steady_clock;
    auto nextFrame = Clock::now();
    while (frame()) {
        const int fps = targetFrameRate();
        if (fps <= 0) continue;
        const auto period = std::chrono::nanoseconds(1000000000LL / fps);
        // Stepping the schedule, not the current time, absorbs a late wake-up: at 60 fps the next
        // deadline is 16666666 ns after the previous one.
        nextFrame += period;
        const auto after = Clock::now();
        if (nextFrame < after - period) nextFrame = after;  // fell behind: do not try to catch up
        std::this_thread::sleep_until(nextFrame);
    }
}

bool WorkerThreadsAvailable() {
    return true;
}

void UseHostServices(Engine&) {}

void TuneHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace engine
