#pragma once
// The music and sound-effects switches of the settings panel. Each switch is a decibel parameter of the
// audio mixer, full (0 dB) or muted (-80 dB); a press flips it, shows its icon and saves the value at
// once, and every settings component writes the saved values back into the mixer when it is activated.
// The level scene carries one without icons, so saved volumes hold from the first frame of any run.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "progress/util/data_utils.h"

namespace engine {
class AudioMixerGroup;
class Image;
}  // namespace engine

class SoundManager : public engine::Component {
  public:
    // The preference keys (float, decibels); their home is Util::DataUtils.
    static constexpr const char* SoundEffectsVolumeKey = Util::DataUtils::SoundEffectsVolumeKey;
    static constexpr const char* MusicVolumeKey = Util::DataUtils::MusicVolumeKey;
    static constexpr const char* SoundOnSpritePath = "Sprites/UI/MainMenu/Setting/ic_sound_on";
    static constexpr const char* SoundOffSpritePath = "Sprites/UI/MainMenu/Setting/ic_sound_off";
    static constexpr const char* MusicOnSpritePath = "Sprites/UI/MainMenu/Setting/ic_music_on";
    static constexpr const char* MusicOffSpritePath = "Sprites/UI/MainMenu/Setting/ic_music_of";
    static constexpr float MuteVolume = -80.0f;
    static constexpr float MaxVolume = 0.0f;
    static constexpr const char* MusicVolumeParameter = "Music Volume";
    static constexpr const char* SoundEffectsVolumeParameter = "Sound Effects Volume";

    engine::Handle<engine::Image> soundImage;  // may be absent (the level scene's copy has none)
    engine::Handle<engine::Image> musicImage;
    engine::AudioMixerGroup* soundEffectsMixerGroup = nullptr;
    engine::AudioMixerGroup* musicMixerGroup = nullptr;

    void OnEnable() override { LoadSavedValues(); }
    void Update() override;

    // The two buttons: full volume becomes mute, anything else full volume; the value is saved at once.
    void ChangeSpriteMusicEffect();
    void ChangeSpriteSoundEffect();
    // Writes both saved values (where present) into the mixer.
    void LoadSavedValues();

    void SetMusicVolume(float volume);
    void SetSoundEffectVolume(float volume);
    // The named parameter of the group's mixer; 0 when it cannot be read.
    static float GetMixerGroupVolume(const engine::AudioMixerGroup* mixerGroup,
                                     const std::string& parameterName);
    void SaveMusicVolume(float volume);
    void SaveSoundEffectsVolume(float volume);
    void LoadMusicVolume();
    void LoadSoundEffectsVolume();
    void LoadStatusMusicEffect();
    void LoadStatusSoundEffect();

  private:
    // What one switch is made of, so both run the same steps.
    struct Switch;
    static const Switch& Music();
    static const Switch& SoundEffects();
    void Toggle(const Switch& which);
    void Load(const Switch& which);
    void ShowStatus(const Switch& which);
    void SetVolume(const Switch& which, float volume);
    engine::AudioMixerGroup* GroupOf(const Switch& which) const;

    bool warnedNoGroup_ = false;
};
