#pragma once
// Stands in for the sound device while it is still being opened on its own thread, so that loading a
// level never waits for the device: clips are checked and numbered, channels added, and plays, stops and
// volumes kept as they come. Once the device is open, Attach hands it everything in the same order (so
// clip and channel numbers stay the same) and starts again whatever was meant to be playing then (the
// music, an effect not yet stopped): late by at most the device's opening time, never skipped. From then
// on every call goes straight to the device. When the device cannot be opened, the recording backend
// that kept everything takes over (TakeRecorder), as if it had been picked at once.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace engine {

class DeferredDeviceBackend : public AudioBackend {
  public:
    explicit DeferredDeviceBackend(const Clock& clock)
        : waiting_(std::make_unique<NullAudioBackend>(clock)) {}

    const char* name() const override { return device_ ? device_->name() : "device opening"; }
    int LoadClip(const std::string& path, std::string& error) override;
    int AddChannel() override;
    void Play(int channel, int clip, const std::string& clipPath, bool loop, float volume) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    bool IsPlaying(int channel) const override;
    void SetPaused(bool paused) override;

    // Main thread, once: the device takes over with every clip, channel and play kept so far.
    void Attach(std::unique_ptr<AudioBackend> device);
    bool attached() const { return device_ != nullptr; }
    // Main thread, instead of Attach: the recording backend that kept everything, with the same clip and
    // channel numbers. The stand-in is of no use after this.
    std::unique_ptr<NullAudioBackend> TakeRecorder() { return std::move(waiting_); }

  private:
    struct Channel {
        int clip = -1;
        std::string clipPath;
        bool loop = false;
        float volume = 1;
    };

    std::unique_ptr<NullAudioBackend> waiting_;  // checks clips and keeps what plays until then
    std::unique_ptr<AudioBackend> device_;
    std::vector<std::string> clipPaths_;  // by our clip number
    std::vector<int> deviceClips_;        // our clip number -> the device's (-1: it could not load it)
    std::vector<Channel> channels_;
};

}  // namespace engine
