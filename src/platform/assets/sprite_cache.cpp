#include "platform/assets/sprite_cache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "platform/assets/asset_paths.h"
#include "platform/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Changes whenever pictures are rasterised differently, so entries from an older game are not read.
constexpr uint64_t kRasterVersion = 1;

// "<hash>-<w>x<h>.png" back to its hash; false for any other name.
bool ParseEntryName(const std::string& name, uint64_t& hash) {
    unsigned long long h = 0;
    int w = 0, ht = 0, used = 0;
    if (name.size() < 24 || name[16] != '-') return false;
    if (std::sscanf(name.c_str(), "%16llx-%dx%d.png%n", &h, &w, &ht, &used) != 3) return false;
    if (used != static_cast<int>(name.size()) || w <= 0 || ht <= 0) return false;
    hash = h;
    return true;
}

}  // namespace

SpriteCache::SpriteCache(std::string folder, bool threaded)
    : folder_(std::move(folder)), threaded_(threaded) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec || !fs::is_directory(folder_, ec)) {
        Disable("the folder could not be made (" + ec.message() + ")");
        return;
    }
    // The PNG codec is started here, on one thread, before a writer and a reader can race to start it.
    IMG_Init(IMG_INIT_PNG);
    if (threaded_) writer_ = std::thread([this] { WriterLoop(); });
}

SpriteCache::~SpriteCache() {
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        writer_.join();
    } else {
        Pump(static_cast<int>(pendingTasks()));
    }
}

uint64_t SpriteCache::ContentHash(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ull ^ kRasterVersion;  // FNV-1a, 64 bits
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string SpriteCache::EntryName(uint64_t contentHash, int widthPx, int heightPx) {
    return fmt::format("{:016x}-{}x{}.png", contentHash, widthPx, heightPx);
}

bool SpriteCache::enabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return enabled_;
}

void SpriteCache::Disable(const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!enabled_) return;
        enabled_ = false;
    }
    Debug::LogWarning("Sprite cache " + folder_ + " is off: " + why + "; sprites are rasterised each start");
}

SDL_Surface* SpriteCache::Read(uint64_t contentHash, int widthPx, int heightPx) {
    if (!enabled()) return nullptr;
    const fs::path file = fs::path(folder_) / EntryName(contentHash, widthPx, heightPx);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    SDL_Surface* s = IMG_Load(file.c_str());
    std::string problem;
    if (!s)
        problem = IMG_GetError();
    else if (s->w != widthPx || s->h != heightPx)
        problem = fmt::format("it holds {}x{} pixels", s->w, s->h);
    if (problem.empty()) {
        fs::last_write_time(file, fs::file_time_type::clock::now(), ec);  // recently used: kept by Prune
        return s;
    }
    if (s) SDL_FreeSurface(s);
    Debug::LogError("Sprite cache entry " + file.string() + " is damaged (" + problem +
                    "); rasterising the sprite again");
    fs::remove(file, ec);
    return nullptr;
}

void SpriteCache::Write(uint64_t contentHash, std::shared_ptr<SDL_Surface> picture) {
    if (!picture || !enabled()) return;
    Enqueue([this, contentHash, picture = std::move(picture)] { WriteNow(contentHash, *picture); });
}

void SpriteCache::WriteNow(uint64_t contentHash, const SDL_Surface& picture) {
    if (!enabled()) return;
    // A header of our own over the shared pixels: the main thread may be uploading the same picture.
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels, picture.w, picture.h, 32,
                                                           picture.pitch, picture.format->format);
    if (!view) return;
    const std::string name = EntryName(contentHash, picture.w, picture.h);
    const fs::path file = fs::path(folder_) / name;
    const fs::path temp = fs::path(folder_) / (name + ".tmp");
    bool saved = IMG_SavePNG(view, temp.c_str()) == 0;
    SDL_FreeSurface(view);
    std::error_code ec;
    if (saved) fs::rename(temp, file, ec);
    if (!saved || ec) {
        fs::remove(temp, ec);
        Disable("could not write " + file.string() + " (" + (saved ? ec.message() : IMG_GetError()) + ")");
    }
}

void SpriteCache::Prune(std::set<uint64_t> keep) {
    if (!enabled()) return;
    Enqueue([this, keep = std::move(keep)] { PruneNow(keep); });
}

void SpriteCache::PruneToAssets() {
    if (!enabled()) return;
    const fs::path sprites = fs::path(AssetsRoot()) / "sprites";
    Enqueue([this, sprites] {
        std::set<uint64_t> keep;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(sprites, ec), end; !ec && it != end; it.increment(ec)) {
            std::string ext = it->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (ext != ".svg" || !it->is_regular_file(ec)) continue;
            if (std::optional<std::string> bytes = ReadWholeFile(it->path().string()))
                keep.insert(ContentHash(*bytes));
        }
        if (ec) return;  // an assets folder that cannot be listed says nothing about which entries are stale
        PruneNow(keep);
    });
}

void SpriteCache::PruneNow(const std::set<uint64_t>& keep) {
    std::error_code ec;
    std::map<uint64_t, std::vector<std::pair<fs::file_time_type, fs::path>>> sizes;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        uint64_t hash = 0;
        if (!ParseEntryName(name, hash) || !keep.count(hash)) {
            stale.push_back(it->path());
            continue;
        }
        std::error_code timeEc;
        sizes[hash].emplace_back(it->last_write_time(timeEc), it->path());
    }
    for (auto& [hash, entries] : sizes) {
        std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (size_t i = kMaxSizesPerSprite; i < entries.size(); ++i) stale.push_back(entries[i].second);
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
}

void SpriteCache::Enqueue(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SpriteCache::WriterLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) break;  // stopping, with nothing left to write
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        running_ = true;
        lock.unlock();
        task();
        lock.lock();
        running_ = false;
        if (tasks_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

void SpriteCache::Pump(int maxTasks) {
    if (writer_.joinable()) return;
    for (int i = 0; i < maxTasks; ++i) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

void SpriteCache::Flush() {
    if (!writer_.joinable()) {
        Pump(static_cast<int>(pendingTasks()));
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

size_t SpriteCache::pendingTasks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size() + (running_ ? 1 : 0);
}

}  // namespace engine
