/*
 * Gives the catalogue's sounds their playback channels and then starts or stops them by name
 * through a linear lookup. The first manager to wake claims the shared instance, outlives scene
 * loads and makes the channels. Playback requests go through the pointers stored in the entries
 * and do nothing while those are null. Destruction hands the channels back to the audio module.
 */
#include "audio/audio_manager.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

engine::Handle<AudioManager> AudioManager::instance_;

void AudioManager::Awake() {
    // A second manager leaves here before ownsChannels_ is set, so its OnDestroy touches no
    // channels.
    if (instance_ && instance_.get() != this) {
        engine().Destroy(gameObject());
        return;
    }
    instance_ = this;
    engine().DontDestroyOnLoad(gameObject());

    auto* audio = engine().module<engine::Audio>();
    if (!audio) {
        engine::Debug::LogError("AudioManager: the engine has no audio module; every sound stays silent");
        return;
    }
    ownsChannels_ = true;
    for (Sound& s : sounds) {
        engine::AudioChannel& channel = audio->CreateChannel();
        s.source = &channel;
        channel.SetClip(s.audioClip);
        channel.SetLoop(s.isLoop);
        channel.SetVolume(s.volume);
        channel.SetOutputAudioMixerGroup(s.audioType == Sound::AudioTypes::music ? musicMixerGroup
                                                                                 : soundEffectsMixerGroup);
        // Started last, once the clip, loop flag, volume and mixer group are in place.
        if (s.playOnStart) channel.Play();
    }
}

void AudioManager::OnDestroy() {
    if (!ownsChannels_) return;
    if (auto* audio = engine().module<engine::Audio>())
        for (Sound& s : sounds)
            if (s.source) audio->DestroyChannel(*s.source);
    for (Sound& s : sounds) s.source = nullptr;
    ownsChannels_ = false;
}

Sound* AudioManager::Find(const std::string& clipname) {
    for (Sound& s : sounds)
        if (s.clipName == clipname) return &s;
    engine::Debug::LogError("Sound: " + clipname + " does NOT exists!");
    return nullptr;
}

void AudioManager::Play(const std::string& clipname) {
    if (Sound* s = Find(clipname); s && s->source) s->source->Play();
}

void AudioManager::Stop(const std::string& clipname) {
    if (Sound* s = Find(clipname); s && s->source) s->source->Stop();
}

void AudioManager::StopAll() {
    // A name absent from the catalogue logs an error in Find and the loop goes on.
    for (const char* name : {"carEngineSfx", "policeSfx", "motorcycleSfx", "fireSfx", "ambulanceSfx"})
        Stop(name);
}
