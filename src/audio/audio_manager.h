#pragma once
// The one place that starts and stops the game's sounds, by catalogue name. The first manager created
// survives scene loads and serves every later scene; later copies remove themselves.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

// One entry of the sound catalogue; it gets its own playback channel when the manager is created.
struct Sound {
    enum class AudioTypes : int32_t { soundEffect = 0, music = 1 };

    AudioTypes audioType = AudioTypes::soundEffect;
    engine::AudioChannel* source = nullptr;  // made on creation, not authored
    std::string clipName;
    std::shared_ptr<const engine::AudioClip> audioClip;
    bool isLoop = false;
    bool playOnStart = false;
    float volume = 0.5f;
};

class AudioManager : public engine::Component {
  public:
    static AudioManager* Instance() { return instance_.get(); }

    engine::AudioMixerGroup* musicMixerGroup = nullptr;
    engine::AudioMixerGroup* soundEffectsMixerGroup = nullptr;
    std::vector<Sound> sounds;

    void Awake() override;
    void OnDestroy() override;

    // Starts the first entry of that name from the beginning of its clip.
    void Play(const std::string& clipname);
    void Stop(const std::string& clipname);
    // Stops the running-vehicle and fire sounds; every other entry, music included, plays on.
    void StopAll();

  private:
    Sound* Find(const std::string& clipname);

    static engine::Handle<AudioManager> instance_;
    bool ownsChannels_ = false;
};
