#pragma once
// Sound playback: clips loaded by path (cached), playback channels with clip, loop flag, volume and an
// output mixer group, and the mixer whose decibel parameters scale the groups. One catalogue entry of
// the game gets one channel. Headless runs (and a device that fails to open) use the recording backend.
// Music is a looping clip on a channel routed to the "Music" group (no separate music stream), so it
// restarts, stops and follows its group's decibels exactly like an effect.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/engine.h"

namespace engine {

class Audio;
class DeferredDeviceBackend;

// A decoded sound file. Shared by every channel that plays it; lives as long as Audio's cache.
struct AudioClip {
    std::string path;
    int backendId = -1;
};

class AudioChannel {
  public:
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    // A null clip (one that failed to load) makes Play do nothing. A new clip is heard from the next Play.
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }
    // Takes effect at the next Play.
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    // 0..1 (clamped; NaN is refused with a warning). Applies at once when playing.
    float volume() const { return volume_; }
    void SetVolume(float volume);
    // Null plays at the channel's own volume.
    AudioMixerGroup* outputAudioMixerGroup() const { return group_; }
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);

    // Starts the clip from its beginning, also when it is already playing.
    void Play();
    void Stop();
    bool isPlaying() const;

    // The level sent to the device: volume × the gain of the output group.
    float effectiveVolume() const;
    int index() const { return slot_; }

  private:
    friend class Audio;
    AudioChannel(Audio& audio, int slot) : audio_(audio), slot_(slot) {}
    void ApplyVolume();

    Audio& audio_;
    int slot_;
    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    AudioMixerGroup* group_ = nullptr;
};

enum class AudioBackendKind { Auto, Null, SdlMixer };

class Audio : public EngineModule {
  public:
    // Auto picks the recording backend for a headless engine and SDL_mixer otherwise. When SDL_mixer
    // cannot open the device, one warning is logged and the recording backend takes over.
    explicit Audio(Engine& engine, AudioBackendKind kind = AudioBackendKind::Auto);
    ~Audio() override;

    // Where the engine runs background work on threads: opens the SDL_mixer device on a thread of its
    // own, so that the game loads meanwhile. Calls that come before it is open go to a stand-in that
    // hands everything to the device at the start of the first frame after it opened (see
    // DeferredDeviceBackend). Call once the video system is up (SDL starts its shared parts there).
    // Without it the device opens at the first call that needs it.
    void OpenDeviceInBackground();
    // Waits for the device being opened in the background and lets it take over from its stand-in now
    // (tests); the frame does this by itself once the device is open.
    void FinishOpeningDevice();
    // The device opened in the background takes over from its stand-in, once it is open.
    void PollInput() override;

    // Loads (once) and returns the clip at path; null, with one error naming the path, when it is missing
    // or is not a sound file. Later requests for the same path return the cached result without a new
    // line. The device decodes the samples later, in the background or at the first Play; a file that
    // turns out not to decode logs its error then and plays nothing.
    std::shared_ptr<const AudioClip> LoadClip(const std::string& path);

    // Channels live until DestroyChannel or the end of the module; addresses are stable.
    AudioChannel& CreateChannel();
    void DestroyChannel(AudioChannel& channel);
    int channelCount() const { return static_cast<int>(channels_.size()); }
    void StopAllChannels();
    // Pauses every channel (music and effects) where it is, or resumes them.
    void SetPaused(bool paused) { Backend().SetPaused(paused); }
    bool paused() const { return const_cast<Audio*>(this)->Backend().paused(); }

    AudioMixer& mixer() { return mixer_; }
    AudioMixerGroup& musicGroup() { return mixer_.musicGroup(); }
    AudioMixerGroup& sfxGroup() { return mixer_.sfxGroup(); }

    AudioBackend& backend() { return Backend(); }
    // The recording backend, or null while a real device plays.
    NullAudioBackend* nullBackend() {
        Backend();
        return nullBackend_;
    }

  private:
    friend class AudioChannel;
    void ApplyGroupGain(AudioMixerGroup& group);
    // The backend, opening the device (or waiting for its opening) first.
    AudioBackend& Backend() { return backend_ ? *backend_ : OpenBackend(); }
    AudioBackend& OpenBackend();

    Engine& engine_;
    AudioMixer mixer_;
    std::unique_ptr<AudioBackend> backend_;
    NullAudioBackend* nullBackend_ = nullptr;
    bool wantDevice_ = false;  // SDL_mixer, once opened
    std::unique_ptr<struct DeviceOpening> opening_;
    DeferredDeviceBackend* deferred_ = nullptr;  // backend_ while the device is still opening
    std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
    std::vector<std::unique_ptr<AudioChannel>> channels_;
    std::vector<int> freeSlots_;
};

}  // namespace engine
