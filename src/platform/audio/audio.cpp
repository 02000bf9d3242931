#include "platform/audio/audio.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/audio/deferred_device_backend.h"
#include "platform/audio/sdl_mixer_backend.h"
#include "platform/core/log.h"

namespace engine {

void AudioChannel::SetVolume(float volume) {
    if (std::isnan(volume)) {
        Debug::LogWarning(fmt::format("Audio channel {}: volume NaN refused; kept {}", slot_, volume_));
        return;
    }
    volume_ = Clamp01(volume);
    ApplyVolume();
}

void AudioChannel::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    group_ = group;
    ApplyVolume();
}

float AudioChannel::effectiveVolume() const {
    // Clamped again after the product, since a group's gain may exceed 1: volume 0.8 with gain 2
    // gives 1.6 and is sent as 1, while 0.5 with gain 0.5 gives 0.25.
    return Clamp01(volume_ * (group_ ? group_->gain() : 1.0f));
}

void AudioChannel::ApplyVolume() {
    // An idle slot needs no update, because Play passes the current level itself.
    if (isPlaying()) audio_.backend().SetVolume(slot_, effectiveVolume());
}

void AudioChannel::Play() {
    if (!clip_) return;  // its load already logged the error
    audio_.backend().Play(slot_, clip_->backendId, clip_->path, loop_, effectiveVolume());
}

void AudioChannel::Stop() {
    audio_.backend().Stop(slot_);
}

bool AudioChannel::isPlaying() const {
    return audio_.Backend().IsPlaying(slot_);
}

// The device being opened on its own thread, and what came of it.
struct DeviceOpening {
    std::thread thread;
    std::unique_ptr<SdlMixerBackend> device;
    std::string error;
    std::atomic<bool> done{false};  // set by the thread as its last step
};

Audio::Audio(Engine& engine, AudioBackendKind kind) : engine_(engine) {
    if (kind == AudioBackendKind::Auto)
        kind = engine.config().headless ? AudioBackendKind::Null : AudioBackendKind::SdlMixer;
    wantDevice_ = kind == AudioBackendKind::SdlMixer;
    if (!wantDevice_) OpenBackend();
    mixer_.SetOnGainChanged([this](AudioMixerGroup& group) { ApplyGroupGain(group); });
}

Audio::~Audio() {
    // The callback captures this, so it is detached before the members it walks are torn down.
    mixer_.SetOnGainChanged(nullptr);
    // The thread writes into opening_ through a raw pointer, and destroying a joinable std::thread
    // ends the program, so the join must come before the reset.
    if (opening_ && opening_->thread.joinable()) opening_->thread.join();
    opening_.reset();  // a device opened for nothing closes here
    channels_.clear();
    backend_.reset();  // closes the device before the cached clips' records go
}

void Audio::OpenDeviceInBackground() {
    if (backend_ || opening_ || !wantDevice_ || !engine_.config().threadedLoads) return;
    opening_ = std::make_unique<DeviceOpening>();
    // Clips are decoded on a thread of their own where the engine runs background work on threads.
    opening_->thread = std::thread([o = opening_.get()] {
        o->device = SdlMixerBackend::Open(o->error, true);
        SDL_TLSCleanup();  // SDL keeps per-thread state for threads it did not start
        // Set after device and error are written, so a reader that sees true may use both.
        o->done = true;
    });
}

void Audio::PollInput() {
    if (deferred_ && opening_ && opening_->done) FinishOpeningDevice();
}

void Audio::FinishOpeningDevice() {
    if (!deferred_ || !opening_) return;
    opening_->thread.join();
    if (opening_->device) {
        deferred_->Attach(std::move(opening_->device));
    } else {
        Debug::LogWarning("Audio device could not be opened (" + opening_->error +
                          "); sounds will not be heard");
        std::unique_ptr<NullAudioBackend> recorder = deferred_->TakeRecorder();
        nullBackend_ = recorder.get();
        backend_ = std::move(recorder);
    }
    opening_.reset();
    deferred_ = nullptr;
}

AudioBackend& Audio::OpenBackend() {
    if (backend_) return *backend_;
    if (wantDevice_) {
        std::string error;
        if (opening_ && !opening_->done) {
            // Still opening: a stand-in keeps what is asked for until the device takes over.
            auto deferred = std::make_unique<DeferredDeviceBackend>(engine_.clock());
            deferred_ = deferred.get();
            backend_ = std::move(deferred);
            return *backend_;
        }
        if (opening_) {
            opening_->thread.join();
            backend_ = std::move(opening_->device);
            error = std::move(opening_->error);
            opening_.reset();
        } else {
            backend_ = SdlMixerBackend::Open(error, engine_.config().threadedLoads);
        }
        if (!backend_)
            Debug::LogWarning("Audio device could not be opened (" + error + "); sounds will not be heard");
    }
    if (!backend_) {
        auto null = std::make_unique<NullAudioBackend>(engine_.clock());
        nullBackend_ = null.get();
        backend_ = std::move(null);
    }
    return *backend_;
}

std::shared_ptr<const AudioClip> Audio::LoadClip(const std::string& path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    std::string error;
    int id = Backend().LoadClip(path, error);
    std::shared_ptr<const AudioClip> clip;
    if (id < 0)
        Debug::LogError(
            fmt::format("Sound clip \"{}\" could not be loaded: {}; it will play nothing", path, error));
    else
        clip = std::make_shared<AudioClip>(AudioClip{path, id});
    // A failure is stored too, as null, so a bad path is tried and logged once.
    clips_[path] = clip;
    return clip;
}

AudioChannel& Audio::CreateChannel() {
    int slot;
    if (!freeSlots_.empty()) {
        // The slot freed last is reused first: after freeing 2 and then 5, the next channel gets
        // 5.
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = Backend().AddChannel();
    }
    channels_.push_back(std::unique_ptr<AudioChannel>(new AudioChannel(*this, slot)));
    return *channels_.back();
}

void Audio::DestroyChannel(AudioChannel& channel) {
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](auto& c) { return c.get() == &channel; });
    if (it == channels_.end()) return;
    // Stopped before its slot is freed, or the slot's next owner would start out with this sound
    // playing. The erase below deletes the channel, so the caller's reference is dead afterwards.
    channel.Stop();
    freeSlots_.push_back(channel.slot_);
    channels_.erase(it);
}

void Audio::StopAllChannels() {
    for (auto& c : channels_) c->Stop();
}

void Audio::ApplyGroupGain(AudioMixerGroup& group) {
    for (auto& c : channels_)
        if (c->group_ == &group) c->ApplyVolume();
}

}  // namespace engine
