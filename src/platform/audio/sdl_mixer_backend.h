#pragma once
// The sound device through SDL_mixer: 44.1 kHz stereo, clips decoded to memory, one mixer channel per
// playback channel (allocated as channels are added). Music is a looping clip on its own channel like
// any other, so both mixer groups scale it the same way.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

struct Mix_Chunk;

namespace engine {

class SdlMixerBackend : public AudioBackend {
  public:
    // Opens the device; null with the reason in `error` when it cannot (or another backend holds it).
    static std::unique_ptr<SdlMixerBackend> Open(std::string& error);
    ~SdlMixerBackend() override;

    const char* name() const override { return "SDL_mixer"; }
    int LoadClip(const std::string& path, std::string& error) override;
    int AddChannel() override;
    void Play(int channel, int clip, const std::string& clipPath, bool loop, float volume) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    bool IsPlaying(int channel) const override;
    void SetPaused(bool paused) override;

  private:
    SdlMixerBackend() = default;
    std::vector<Mix_Chunk*> chunks_;
    int channelCount_ = 0;
};

}  // namespace engine
