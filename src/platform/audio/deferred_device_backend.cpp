/*
 * Forwards calls to the recorder in waiting_ until Attach, and to device_ from then on. Clip
 * numbers are positions in clipPaths_, which deviceClips_ translates into the device's own, while
 * channel numbers are passed on unchanged. Each channel's last clip, loop flag and volume are kept
 * here so that Attach can start it again.
 */
#include "platform/audio/deferred_device_backend.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace engine {

int DeferredDeviceBackend::LoadClip(const std::string& path, std::string& error) {
    const int id = device_ ? device_->LoadClip(path, error) : waiting_->LoadClip(path, error);
    // A failed clip takes no number. The recorder does not count it either, so its ids equal ours
    // until Attach.
    if (id < 0) return -1;
    clipPaths_.push_back(path);
    deviceClips_.push_back(device_ ? id : -1);
    return static_cast<int>(clipPaths_.size()) - 1;
}

int DeferredDeviceBackend::AddChannel() {
    if (device_)
        device_->AddChannel();
    else
        waiting_->AddChannel();
    channels_.emplace_back();
    return static_cast<int>(channels_.size()) - 1;
}

void DeferredDeviceBackend::Play(int channel, int clip, const std::string& clipPath, bool loop,
                                 float volume) {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return;
    if (clip < 0 || clip >= static_cast<int>(clipPaths_.size())) return;
    channels_[channel] = {clip, clipPath, loop, volume};
    if (device_) {
        // A clip the device refused during Attach keeps its number but is held as -1 and not sent
        // on.
        if (deviceClips_[clip] >= 0) device_->Play(channel, deviceClips_[clip], clipPath, loop, volume);
    } else {
        waiting_->Play(channel, clip, clipPath, loop, volume);
    }
}

void DeferredDeviceBackend::Stop(int channel) {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return;
    // The channel's entry stays as it is: Attach asks the recorder, not the entry, whether the
    // channel still plays.
    if (device_)
        device_->Stop(channel);
    else
        waiting_->Stop(channel);
}

void DeferredDeviceBackend::SetVolume(int channel, float volume) {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return;
    // A channel played at 1 and then set to 0.4 while waiting starts on the device at 0.4.
    channels_[channel].volume = volume;
    if (device_)
        device_->SetVolume(channel, volume);
    else
        waiting_->SetVolume(channel, volume);
}

bool DeferredDeviceBackend::IsPlaying(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return false;
    return device_ ? device_->IsPlaying(channel) : waiting_->IsPlaying(channel);
}

void DeferredDeviceBackend::SetPaused(bool paused) {
    AudioBackend::SetPaused(paused);
    if (device_)
        device_->SetPaused(paused);
    else
        waiting_->SetPaused(paused);
}

void DeferredDeviceBackend::Attach(std::unique_ptr<AudioBackend> device) {
    // Does nothing on a second call, for a null device, or once TakeRecorder has moved the
    // recorder out.
    if (device_ || !device || !waiting_) return;
    device_ = std::move(device);
    for (size_t i = 0; i < clipPaths_.size(); ++i) {
        std::string error;
        deviceClips_[i] = device_->LoadClip(clipPaths_[i], error);
        if (deviceClips_[i] < 0)
            Debug::LogError(fmt::format("Sound clip \"{}\" could not be loaded: {}; it will play nothing",
                                        clipPaths_[i], error));
    }
    for (size_t c = 0; c < channels_.size(); ++c) device_->AddChannel();
    // Comes before the plays, so that a device opened while the app is away can hold them from the
    // start.
    device_->SetPaused(paused());
    for (size_t c = 0; c < channels_.size(); ++c) {
        const Channel& ch = channels_[c];
        const int channel = static_cast<int>(c);
        // The order of the tests matters: a channel never played has clip -1, and the recorder's
        // answer keeps that from being used as an index.
        if (!waiting_->IsPlaying(channel) || deviceClips_[ch.clip] < 0) continue;
        device_->Play(channel, deviceClips_[ch.clip], ch.clipPath, ch.loop, ch.volume);
    }
    waiting_.reset();
}

}  // namespace engine
