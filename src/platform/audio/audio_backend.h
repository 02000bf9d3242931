#pragma once
// What Audio asks of a sound device, and the recording backend used headless or without a device.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Clock;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Decodes a WAV or OGG file; returns its clip id (>= 0), or -1 with the reason in `error`.
    virtual int LoadClip(const std::string& path, std::string& error) = 0;
    // Adds one more playback channel and returns its index (0, 1, 2, ...).
    virtual int AddChannel() = 0;
    // Starts the clip on the channel from its beginning, stopping what the channel played before.
    virtual void Play(int channel, int clip, const std::string& clipPath, bool loop, float volume) = 0;
    virtual void Stop(int channel) = 0;
    virtual void SetVolume(int channel, float volume) = 0;  // 0..1
    virtual bool IsPlaying(int channel) const = 0;
    // Holds every channel where it is, or lets them all go on (the app losing and regaining focus).
    virtual void SetPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

  private:
    bool paused_ = false;
};

// One call that reached the recording backend.
struct AudioCall {
    enum class Kind { Play, Stop, Volume };
    Kind kind;
    long long frame;  // the engine frame during which the call came
    int channel;
    std::string clipPath;  // the clip the channel plays or last played ("" when none)
    bool loop = false;
    float volume = 0;  // the level sent to the device (Play and Volume)
};

// Plays nothing and records everything. It knows no clip lengths: a channel plays from Play to Stop.
// Clips must exist and start like a WAV ("RIFF....WAVE") or OGG ("OggS") file.
class NullAudioBackend : public AudioBackend {
  public:
    explicit NullAudioBackend(const Clock& clock) : clock_(clock) {}

    const char* name() const override { return "null"; }
    int LoadClip(const std::string& path, std::string& error) override;
    int AddChannel() override;
    void Play(int channel, int clip, const std::string& clipPath, bool loop, float volume) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    bool IsPlaying(int channel) const override;

    const std::vector<AudioCall>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Number of recorded plays of the clip with this path.
    int PlayCount(std::string_view clipPath) const;
    // The level of the channel's latest Play or Volume call (0 before any).
    float LastVolume(int channel) const;

  private:
    struct Channel {
        bool playing = false;
        std::string clipPath;
    };
    void Record(AudioCall::Kind kind, int channel, bool loop, float volume);
    const Clock& clock_;
    std::vector<Channel> channels_;
    std::vector<AudioCall> calls_;
    int clipCount_ = 0;
};

}  // namespace engine
