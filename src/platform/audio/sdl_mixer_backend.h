#pragma once
// The sound device through SDL_mixer: 44.1 kHz stereo, clips decoded to memory, one mixer channel per
// playback channel (allocated as channels are added). Music is a looping clip on its own channel like
// any other, so both mixer groups scale it the same way.
//
// A long clip (the music) is not decoded whole: it plays through SDL_mixer's music stream, decoded a
// little at a time from its file kept in memory, with the same samples and volume as a decoded clip.
// There is one stream, so a long clip asked for while another plays on it is decoded whole after all.
//
// Loading a clip only reads its file and checks that it looks like a WAV or OGG file; decoding it to
// samples happens on a decoder thread when threads are allowed, and otherwise (the web build) at its
// first Play. A Play that comes before its clip is decoded waits for it (or decodes it there and then),
// so no sound is ever skipped. A clip that fails to decode logs one error, at its first Play, and plays
// nothing.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_backend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class SdlMixerBackend : public AudioBackend {
  public:
    // Opens the device; null with the reason in `error` when it cannot (or another backend holds it).
    // `threaded` lets clips be decoded on a thread of their own.
    static std::unique_ptr<SdlMixerBackend> Open(std::string& error, bool threaded = true);
    ~SdlMixerBackend() override;

    const char* name() const override { return "SDL_mixer"; }
    int LoadClip(const std::string& path, std::string& error) override;
    int AddChannel() override;
    void Play(int channel, int clip, const std::string& clipPath, bool loop, float volume) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    bool IsPlaying(int channel) const override;
    void SetPaused(bool paused) override;

    // Whether the clip's samples are ready (tests: decoding happens after loading).
    bool decoded(int clip) const;
    // Whether the clip plays from the music stream and was never decoded whole (tests).
    bool streamed(int clip) const;
    // Clips at least this long play from the stream.
    static constexpr double kStreamSeconds = 5.0;

  private:
    struct Clip {
        enum class State { Waiting, Decoding, Done };
        std::string path;
        std::string bytes;  // the file, until decoded
        State state = State::Waiting;
        Mix_Music* music = nullptr;  // a long clip's stream, reading streamBytes
        std::unique_ptr<std::string> streamBytes;
        Mix_Chunk* chunk = nullptr;  // the decoded samples; null once done when decoding failed
        std::string error;
        bool errorLogged = false;
    };
    // What decoding a file came to: a stream for a long clip, samples for any other.
    struct Decoded {
        Mix_Music* music = nullptr;
        std::unique_ptr<std::string> streamBytes;  // the file the stream reads, where it stays
        Mix_Chunk* chunk = nullptr;
    };

    explicit SdlMixerBackend(bool threaded) : threaded_(threaded) {}
    // Waits for (or does) the clip's decoding; true when it has a stream or samples to play.
    bool Ready(Clip& clip);
    static Decoded Decode(std::string bytes, std::string& error);
    static Mix_Chunk* DecodeWhole(const std::string& bytes, std::string& error);
    void Finish(Clip& clip, Decoded decoded, std::string error);
    void StopStream();
    void DecoderLoop();

    const bool threaded_;
    std::vector<std::unique_ptr<Clip>> clips_;
    int channelCount_ = 0;
    int streamChannel_ = -1;  // the channel whose clip the music stream plays, -1 when none

    mutable std::mutex mutex_;  // guards every clip's state, chunk and error, and the queue
    std::condition_variable wake_;
    std::condition_variable decodedOne_;
    std::deque<Clip*> queue_;
    bool stopping_ = false;
    std::thread decoder_;
};

}  // namespace engine
