#include "platform/assets/raster_batch.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/assets/sprite.h"

namespace engine {

bool RasterBatch::Defer(const std::shared_ptr<SpriteImage>& image, Vec2 neededScale) {
    if (!image || !image->awaitsFirstRaster()) return false;
    // As SpriteImage::TextureFor bounds a need before rasterising.
    neededScale = {std::max(neededScale.x, 1.0f / 64.0f), std::max(neededScale.y, 1.0f / 64.0f)};
    ++deferrals_;
    auto [it, added] = needs_.try_emplace(image.get(), image, neededScale);
    if (!added)
        it->second.second = {std::max(it->second.second.x, neededScale.x),
                             std::max(it->second.second.y, neededScale.y)};
    return true;
}

void RasterBatch::Run(unsigned maxThreads) {
    std::vector<std::pair<std::shared_ptr<SpriteImage>, Vec2>> work;
    work.reserve(needs_.size());
    for (auto& [raw, need] : needs_) work.push_back(std::move(need));
    needs_.clear();
    if (work.empty()) return;
    // The PNG codec starts on one thread before several can race to start it.
    IMG_Init(IMG_INIT_PNG);
    std::atomic<size_t> next{0};
    auto drain = [&] {
        for (size_t i = next++; i < work.size(); i = next++) work[i].first->Decode(work[i].second);
    };
    const size_t helpers = std::min<size_t>(std::max(1u, maxThreads) - 1, work.size() - 1);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back([&drain] {
            drain();
            SDL_TLSCleanup();  // SDL keeps per-thread state for threads it did not start
        });
    drain();
    for (std::thread& t : threads) t.join();
}

}  // namespace engine
