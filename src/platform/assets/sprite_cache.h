#pragma once
// Rasterised SVG sprites kept as PNG files in the user's data folder, so that a second start reads
// pictures instead of rasterising them again.
//
// An entry is named by a hash of the SVG file's bytes and the pixel size it was drawn at
// ("<16 hex digits>-<w>x<h>.png"): editing a sprite or drawing it at another size makes a new entry.
// A damaged entry (unreadable, truncated, the wrong size) is reported in one error line naming the file,
// removed, and the sprite is rasterised again and stored afresh.
//
// Writes never hold up a frame: with worker threads they go to one writer thread; without (the web build)
// they wait in a queue that Pump drains one entry a frame. Each entry is written to a temporary file and
// renamed into place, so a crash cannot leave half a picture under an entry's name. A folder that cannot
// be made or written turns the cache off with one warning: the game rasterises as before.
//
// The cache also remembers which entries the first screen of a start drew (the start set). The next start
// reads those pictures on worker threads as soon as the cache is opened, while the window is still being
// made, so its first frame finds them decoded. A start set that names entries that are gone or damaged
// only costs the reads: each picture is still checked as it is taken.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct SDL_Surface;

namespace engine {

class SpriteCache {
  public:
    // Largest number of sizes kept for one sprite; older ones go when the cache is pruned.
    static constexpr int kMaxSizesPerSprite = 4;

    SpriteCache(std::string folder, bool threaded);
    // Finishes the writes already asked for.
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The hash that names a sprite's entries.
    static uint64_t ContentHash(std::string_view bytes);
    static std::string EntryName(uint64_t contentHash, int widthPx, int heightPx);

    bool enabled() const;
    const std::string& folder() const { return folder_; }

    // Any thread: the stored picture of exactly that size, or null when there is none (or it was
    // damaged: logged and removed).
    SDL_Surface* Read(uint64_t contentHash, int widthPx, int heightPx);
    // Any thread: stores the picture. The cache keeps a share of it until written, and reads it only.
    void Write(uint64_t contentHash, std::shared_ptr<SDL_Surface> picture);
    // Drops the entries of sprites whose hash is not in `keep`, stray temporary files and all but the
    // newest kMaxSizesPerSprite sizes of each sprite. Queued like a write.
    void Prune(std::set<uint64_t> keep);
    // Drops the entries of every SVG sprite under the assets root that is not there any more.
    void PruneToAssets();

    // Ends the start: the entries read or written so far become the start set that the next start reads
    // ahead, and pictures read ahead that nothing asked for are let go. Later calls do nothing.
    void EndStart();
    // Pictures of the start set read ahead and not yet taken, after waiting for every read (tests).
    size_t FinishReadingAhead();

    // Without a writer thread: runs up to `maxTasks` queued writes or prunes now. No-op otherwise.
    void Pump(int maxTasks);
    // Blocks until every queued task has run (tests; the end of a run).
    void Flush();
    size_t pendingTasks() const;

    // The file that names the start set.
    static constexpr const char* kStartSetFile = "start-set.txt";

  private:
    struct Ahead {
        SDL_Surface* picture = nullptr;
        std::string problem;   // why it could not be read
        bool claimed = false;  // a reader has started on it
        bool done = false;
    };
    // The picture stored in `file` if it is exactly w x h; null with the reason in `problem` otherwise.
    static SDL_Surface* LoadEntry(const std::string& file, int widthPx, int heightPx, std::string& problem);
    void StartReadingAhead();
    // One reader thread: reads entries of the start set in order until none is left or the start ends.
    void ReadAhead(const std::vector<std::string>& order, std::atomic<size_t>& next);
    void StopReadingAhead();
    void NoteUsed(const std::string& name);
    void Enqueue(std::function<void()> task);
    void WriterLoop();
    void WriteNow(uint64_t contentHash, const SDL_Surface& picture);
    void PruneNow(const std::set<uint64_t>& keep);
    void Disable(const std::string& why);

    std::string folder_;
    bool threaded_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool running_ = false;  // a task is being run
    bool stopping_ = false;
    bool enabled_ = true;
    std::thread writer_;

    // Reading ahead: entry name -> its picture, filled by the reader threads.
    std::map<std::string, Ahead> ahead_;
    std::condition_variable aheadDone_;
    std::vector<std::thread> readers_;
    bool startEnded_ = false;
    std::vector<std::string> used_;  // entries of this start's first screen, in the order first used
};

}  // namespace engine
