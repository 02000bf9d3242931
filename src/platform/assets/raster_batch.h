#pragma once
// The pictures a frame needs that have no pixels yet, gathered instead of rasterised one after the other
// on the main thread, then rasterised side by side on worker threads. The first frame of a scene is drawn
// once to gather them (drawing nothing in their place), and once more, for the screen, after Run.
#include <map>
#include <memory>

#include "platform/core/math.h"

namespace engine {

class SpriteImage;

class RasterBatch {
  public:
    // Main thread: true (and the image taken into the batch at the larger of its scales so far) when the
    // image has neither a texture nor pixels waiting for one, so that drawing it now would rasterise it.
    bool Defer(const std::shared_ptr<SpriteImage>& image, Vec2 neededScale);
    size_t size() const { return needs_.size(); }
    // Draws left out so far (an image drawn twice counts twice): a bake that saw this grow is missing
    // pictures.
    size_t deferrals() const { return deferrals_; }
    bool empty() const { return needs_.empty(); }

    // Rasterises every image taken on up to `maxThreads` threads (the calling one among them) and waits for
    // all; each image then holds its pixels for its first upload. Empties the batch.
    void Run(unsigned maxThreads);

  private:
    std::map<SpriteImage*, std::pair<std::shared_ptr<SpriteImage>, Vec2>> needs_;
    size_t deferrals_ = 0;
};

}  // namespace engine
