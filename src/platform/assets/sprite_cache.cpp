/*
 * Keeps rasterised pictures as PNG files named by content hash and pixel size, so a later run can
 * load them instead of rasterising again. Read hands out a stored picture, while writes, pruning
 * and the start set go through one task queue, drained by a writer thread or, without one, by
 * Pump. In threaded use, reader threads also decode the pictures listed by the previous start
 * before Read asks for them. EndStart ends that phase and queues the list for the next start. One
 * mutex guards the queue, the read-ahead table and the flags; file work and decoding happen
 * outside it.
 */
#include "platform/assets/sprite_cache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A PNG file as it must begin, and the IEND chunk (empty, with its CRC) it must end with.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char kPngEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

// Whether the bytes can be a whole PNG file: a cut-off or overwritten entry is told apart before the
// decoder meets it (the decoder's error path leaks what it had allocated).
bool LooksLikeWholePng(std::string_view bytes) {
    // The shortest length accepted is 20 bytes, signature plus end chunk. This also keeps the
    // offset of the end comparison from going below zero. The bytes between the two are not looked
    // at.
    if (bytes.size() < sizeof kPngSignature + sizeof kPngEnd) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    return std::equal(std::begin(kPngSignature), std::end(kPngSignature), data) &&
           std::equal(std::begin(kPngEnd), std::end(kPngEnd), data + bytes.size() - sizeof kPngEnd);
}

// Most threads reading the start set ahead.
constexpr unsigned kMaxReaders = 4;

// "<hash>-<w>x<h>.png" back to its hash and size; false for any other name.
bool ParseEntryName(const std::string& name, uint64_t& hash, int& w, int& ht) {
    unsigned long long h = 0;
    int used = 0;
    // The shortest valid name has 24 characters: 16 hash digits, a dash, "1x1" and ".png".
    if (name.size() < 24 || name[16] != '-') return false;
    // %n is not counted in the result, and it is filled in only once ".png" has matched. A name
    // ending in "-64x64.txt" still gives 3 but leaves used at 0, so the length test below turns it
    // down. That test also refuses trailing text, as in "-64x64.png.tmp".
    if (std::sscanf(name.c_str(), "%16llx-%dx%d.png%n", &h, &w, &ht, &used) != 3) return false;
    if (used != static_cast<int>(name.size()) || w <= 0 || ht <= 0) return false;
    hash = h;
    return true;
}

bool ParseEntryName(const std::string& name, uint64_t& hash) {
    int w = 0, h = 0;
    return ParseEntryName(name, hash, w, h);
}

}  // namespace

SpriteCache::SpriteCache(std::string folder, bool threaded)
    : folder_(std::move(folder)), threaded_(threaded) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // create_directories reports no error for a folder that is already there. After a failure the
    // object stays usable: no thread starts and Read returns null.
    if (ec || !fs::is_directory(folder_, ec)) {
        Disable("the folder could not be made (" + ec.message() + ")");
        return;
    }
    // The PNG codec is started here, on one thread, before a writer and a reader can race to start it.
    IMG_Init(IMG_INIT_PNG);
    if (threaded_) {
        writer_ = std::thread([this] {
            WriterLoop();
            SDL_TLSCleanup();  // SDL keeps per-thread state for threads it did not start
        });
        StartReadingAhead();
    }
}

SpriteCache::~SpriteCache() {
    // This must come before the writer is told to stop, because it queues one last task, which the
    // writer or the Pump below still runs.
    EndStart();  // a run that ends on its first screen still leaves a start set
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the mutex so that the writer cannot miss it between testing its condition
            // and going to sleep. The writer empties the queue before it leaves, so the join waits
            // for all pending writes.
            stopping_ = true;
        }
        wake_.notify_all();
        writer_.join();
    } else {
        Pump(static_cast<int>(pendingTasks()));
    }
}

uint64_t SpriteCache::ContentHash(std::string_view bytes) {
    // The version is mixed into the starting value, so raising it changes the hashes. Older
    // entries then no longer match a lookup, and pruning removes them as unknown.
    uint64_t h = 0xcbf29ce484222325ull ^ kRasterVersion;  // FNV-1a, 64 bits
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string SpriteCache::EntryName(uint64_t contentHash, int widthPx, int heightPx) {
    // The hash is padded to 16 digits because ParseEntryName expects the dash at index 16. Hash
    // 0xab at 64 by 32 pixels gives "00000000000000ab-64x32.png".
    return fmt::format("{:016x}-{}x{}.png", contentHash, widthPx, heightPx);
}

bool SpriteCache::enabled() const {
    // Takes the mutex, which is not recursive, so this must not be called with it held.
    std::lock_guard<std::mutex> lock(mutex_);
    return enabled_;
}

void SpriteCache::Disable(const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the call that switches the cache off logs, so repeated failures give one warning.
        // The message is written after the lock is let go.
        if (!enabled_) return;
        enabled_ = false;
    }
    Debug::LogWarning("Sprite cache " + folder_ + " is off: " + why + "; sprites are rasterised each start");
}

// Returns a surface the caller must free, or null. Null with an empty problem means there is no
// such file; null with a text means the file is there but unusable. The problem must be empty on
// entry, since it decides the result at the end.
SDL_Surface* SpriteCache::LoadEntry(const std::string& file, int widthPx, int heightPx,
                                    std::string& problem) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;  // no entry: nothing wrong with it
    const std::optional<std::string> bytes = ReadWholeFile(file);
    if (!bytes || !LooksLikeWholePng(*bytes)) {
        problem = "it is not a whole PNG file";
        return nullptr;
    }
    // The stream reads straight from bytes without copying, so bytes has to outlive this call. The
    // final 1 makes the loader close the stream.
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
    if (!s)
        problem = IMG_GetError();
    else if (s->w != widthPx || s->h != heightPx)
        problem = fmt::format("it holds {}x{} pixels", s->w, s->h);
    if (problem.empty()) return s;
    if (s) SDL_FreeSurface(s);
    return nullptr;
}

// The surface returned belongs to the caller. Null means the caller has to rasterise, whether the
// entry was missing, damaged or the cache is off.
SDL_Surface* SpriteCache::Read(uint64_t contentHash, int widthPx, int heightPx) {
    if (!enabled()) return nullptr;
    const std::string name = EntryName(contentHash, widthPx, heightPx);
    const fs::path file = fs::path(folder_) / name;
    SDL_Surface* s = nullptr;
    std::string problem;
    bool readAhead = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        NoteUsed(name);
        if (auto it = ahead_.find(name); it != ahead_.end()) {
            // Being read: waited for; not reached yet: read here, now.
            if (it->second.claimed) {
                // The wait releases the mutex, which the reader needs to store its result. The map
                // iterator stays valid while other entries are erased.
                aheadDone_.wait(lock, [&] { return it->second.done; });
                s = it->second.picture;
                problem = std::move(it->second.problem);
                readAhead = true;
            }
            // Erasing an unclaimed entry makes the readers skip it. Erasing a finished one hands
            // its picture over, so StopReadingAhead cannot free it a second time.
            ahead_.erase(it);
        }
    }
    if (!readAhead) s = LoadEntry(file.string(), widthPx, heightPx, problem);
    std::error_code ec;
    if (s) {
        fs::last_write_time(file, fs::file_time_type::clock::now(), ec);  // recently used: kept by Prune
        return s;
    }
    if (problem.empty()) return nullptr;
    Debug::LogError("Sprite cache entry " + file.string() + " is damaged (" + problem +
                    "); rasterising the sprite again");
    // The damaged file is deleted so that it is not found and reported again on the next lookup.
    fs::remove(file, ec);
    return nullptr;
}

// The caller holds the mutex. Names are kept once each, in order of first use, because the next
// start reads them ahead in that order.
void SpriteCache::NoteUsed(const std::string& name) {
    if (startEnded_ || std::find(used_.begin(), used_.end(), name) != used_.end()) return;
    used_.push_back(name);
}

// Runs in the constructor before any reader exists, so the table is filled without the lock. A
// missing list leaves it empty and starts no readers; lines that are not entry names are dropped.
void SpriteCache::StartReadingAhead() {
    std::ifstream in(fs::path(folder_) / kStartSetFile);
    std::string name;
    while (std::getline(in, name)) {
        uint64_t hash = 0;
        int w = 0, h = 0;
        if (ParseEntryName(name, hash, w, h)) ahead_.emplace(name, Ahead{});
    }
    if (ahead_.empty()) return;
    // The entries in the order the last start drew them, so the first ones asked for are read first.
    auto order = std::make_shared<std::vector<std::string>>();
    // The first pass ended at the end of the file with the fail state set, and seekg would do
    // nothing until that is cleared.
    in.clear();
    in.seekg(0);
    while (std::getline(in, name))
        if (ahead_.count(name) && std::find(order->begin(), order->end(), name) == order->end())
            order->push_back(name);
    auto next = std::make_shared<std::atomic<size_t>>(0);
    // One core is left for the main thread. An unknown count of 0 is taken as 2 and gives one
    // reader; 8 cores give 4 readers, or 3 when only three entries are listed.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const size_t readers = std::min<size_t>({kMaxReaders, cores - 1, order->size()});
    for (size_t i = 0; i < readers; ++i)
        readers_.emplace_back([this, order, next] {
            ReadAhead(*order, *next);
            SDL_TLSCleanup();  // SDL keeps per-thread state for threads it did not start
        });
}

void SpriteCache::ReadAhead(const std::vector<std::string>& order, std::atomic<size_t>& next) {
    for (;;) {
        // The shared counter gives each reader a different index, so no two work on the same
        // entry.
        const size_t k = next.fetch_add(1);
        if (k >= order.size()) return;
        const std::string& entry = order[k];
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (startEnded_) return;
            auto it = ahead_.find(entry);
            if (it == ahead_.end() || it->second.claimed) continue;  // taken by the frame itself
            // Claiming under the lock settles who loads the entry: from here Read waits for this
            // thread instead of opening the file itself.
            it->second.claimed = true;
        }
        uint64_t hash = 0;
        int w = 0, h = 0;
        ParseEntryName(entry, hash, w, h);
        std::string problem;
        SDL_Surface* picture = LoadEntry((fs::path(folder_) / entry).string(), w, h, problem);
        std::lock_guard<std::mutex> lock(mutex_);
        // Looked up again because the lock was released during the decoding.
        auto it = ahead_.find(entry);
        if (it == ahead_.end()) {  // let go meanwhile
            if (picture) SDL_FreeSurface(picture);
            continue;
        }
        it->second.picture = picture;
        it->second.problem = std::move(problem);
        it->second.done = true;
        // Wakes all waiters, since each may be waiting for a different entry and tests its own
        // done flag.
        aheadDone_.notify_all();
    }
}

void SpriteCache::StopReadingAhead() {
    // Joined before the mutex is taken, because readers need it to finish their entry. EndStart
    // sets startEnded_ first; without that they would work through the whole list.
    for (std::thread& t : readers_) t.join();
    readers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // What remains was read ahead but never asked for, so the cache still owns it.
    for (auto& [name, entry] : ahead_)
        if (entry.picture) SDL_FreeSurface(entry.picture);
    ahead_.clear();
}

void SpriteCache::EndStart() {
    std::vector<std::string> used;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Later calls do nothing, so the destructor can call this again after a normal end of the
        // start.
        if (startEnded_) return;
        startEnded_ = true;  // readers stop at their next entry
        used = std::move(used_);
    }
    StopReadingAhead();
    if (!enabled()) return;
    Enqueue([this, used = std::move(used)] {
        const fs::path file = fs::path(folder_) / kStartSetFile;
        const fs::path temp = fs::path(folder_) / (std::string(kStartSetFile) + ".tmp");
        {
            std::ofstream out(temp, std::ios::trunc);
            for (const std::string& name : used) out << name << '\n';
            if (!out) return;
        }
        std::error_code ec;
        // The list is written beside the old one and renamed over it, so a run cut short while
        // writing leaves the previous list in place.
        fs::rename(temp, file, ec);
        if (ec) fs::remove(temp, ec);
    });
}

// Unlike StopReadingAhead, this lets the readers go through the whole list and keeps the pictures
// for Read. The count covers decoded pictures not yet taken, leaving out failed ones.
size_t SpriteCache::FinishReadingAhead() {
    for (std::thread& t : readers_) t.join();
    readers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (auto& [name, entry] : ahead_) n += entry.done && entry.picture;
    return n;
}

void SpriteCache::Write(uint64_t contentHash, std::shared_ptr<SDL_Surface> picture) {
    if (!picture || !enabled()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A picture rasterised during the start counts as used too, so the next start can read it
        // ahead.
        NoteUsed(EntryName(contentHash, picture->w, picture->h));
    }
    // The task shares ownership of the surface, which keeps its pixels alive until they are
    // written.
    Enqueue([this, contentHash, picture = std::move(picture)] { WriteNow(contentHash, *picture); });
}

void SpriteCache::WriteNow(uint64_t contentHash, const SDL_Surface& picture) {
    // Asked again because the cache may have been switched off while this task was queued.
    if (!enabled()) return;
    // A header of our own over the shared pixels: the main thread may be uploading the same picture.
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels, picture.w, picture.h, 32,
                                                           picture.pitch, picture.format->format);
    if (!view) return;
    const std::string name = EntryName(contentHash, picture.w, picture.h);
    const fs::path file = fs::path(folder_) / name;
    const fs::path temp = fs::path(folder_) / (name + ".tmp");
    bool saved = IMG_SavePNG(view, temp.c_str()) == 0;
    // Frees only the header; the pixels still belong to the picture.
    SDL_FreeSurface(view);
    std::error_code ec;
    // The entry's name appears only once the file is complete, so Read does not meet a
    // half-written picture.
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
    // Reading and hashing the sources is left to the queue. An edited SVG has a new hash, so
    // pictures of its earlier content fall out of the set.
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
        if (name == kStartSetFile) continue;
        uint64_t hash = 0;
        // Other names, such as leftover .tmp files, count as stale too, so the folder must hold
        // nothing but the cache. Writes share this queue, so no temporary file of this cache is in
        // use now.
        if (!ParseEntryName(name, hash) || !keep.count(hash)) {
            stale.push_back(it->path());
            continue;
        }
        std::error_code timeEc;
        sizes[hash].emplace_back(it->last_write_time(timeEc), it->path());
    }
    for (auto& [hash, entries] : sizes) {
        // Newest first. Read refreshes the time of an entry it uses, so the sizes dropped are
        // those unused for longest.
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
    // Without a writer thread this wakes nobody, and the task waits for Pump, Flush or the
    // destructor.
    wake_.notify_one();
}

void SpriteCache::WriterLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) break;  // stopping, with nothing left to write
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        // Set under the same lock as the removal, so Flush never sees an empty queue while a task
        // is still being worked on.
        running_ = true;
        // Tasks take the mutex themselves, through enabled and Disable, so running one with it
        // held would deadlock.
        lock.unlock();
        task();
        lock.lock();
        running_ = false;
        if (tasks_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

void SpriteCache::Pump(int maxTasks) {
    // With a writer thread, tasks run there only, which keeps them in order and one at a time.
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
    // Must not be called from within a task: running_ would stay true and the wait would never
    // end.
    idle_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

size_t SpriteCache::pendingTasks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The task in progress has already left the queue, so it is added here.
    return tasks_.size() + (running_ ? 1 : 0);
}

}  // namespace engine
