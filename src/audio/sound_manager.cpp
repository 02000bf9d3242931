/*
 * Runs both volume switches through one set of steps, with a Switch record supplying the saved
 * entry, mixer parameter, sprites and member pointers that differ. The mixer holds the current
 * state: toggling reads it, writes the new value, redraws the icon and saves what the mixer then
 * reports. Loading goes the other way, from the saved entries into the mixer, and Update redraws
 * the icons from the mixer on each call.
 */
#include "audio/sound_manager.h"

#include <fmt/format.h>

#include "platform/assets/assets.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/image.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"

using Util::SavedEntries;

// Mute and full are compared exactly below, so the limits used for saved values must be the same
// numbers.
static_assert(SoundManager::MuteVolume == SavedEntries::MuteVolume &&
              SoundManager::MaxVolume == SavedEntries::MaxVolume);

struct SoundManager::Switch {
    SavedEntries::VolumeSwitch saved;
    const char* parameter;
    const char* onSprite;
    const char* offSprite;
    // Pointers to members, resolved with this->*, let one static record serve all components,
    // whose groups and icons differ.
    engine::AudioMixerGroup* SoundManager::*group;
    engine::Handle<engine::Image> SoundManager::*icon;
};

const SoundManager::Switch& SoundManager::Music() {
    static const Switch music{
        SavedEntries::VolumeSwitch::Music, MusicVolumeParameter,     MusicOnSpritePath, MusicOffSpritePath,
        &SoundManager::musicMixerGroup,    &SoundManager::musicImage};
    return music;
}

const SoundManager::Switch& SoundManager::SoundEffects() {
    static const Switch effects{SavedEntries::VolumeSwitch::SoundEffects,
                                SoundEffectsVolumeParameter,
                                SoundOnSpritePath,
                                SoundOffSpritePath,
                                &SoundManager::soundEffectsMixerGroup,
                                &SoundManager::soundImage};
    return effects;
}

engine::AudioMixerGroup* SoundManager::GroupOf(const Switch& which) const {
    engine::AudioMixerGroup* group = this->*which.group;
    // One flag covers both switches, so a component missing both groups warns once, for whichever
    // is asked for first.
    if (!group && !warnedNoGroup_) {
        engine::Debug::LogWarning(
            fmt::format("SoundManager on \"{}\": no mixer group for \"{}\"; the switch does nothing",
                        gameObject().name(), which.parameter));
        const_cast<SoundManager*>(this)->warnedNoGroup_ = true;
    }
    return group;
}

void SoundManager::Update() {
    LoadStatusMusicEffect();
    LoadStatusSoundEffect();
}

void SoundManager::ChangeSpriteMusicEffect() {
    Toggle(Music());
}

void SoundManager::ChangeSpriteSoundEffect() {
    Toggle(SoundEffects());
}

void SoundManager::Toggle(const Switch& which) {
    engine::AudioMixerGroup* group = GroupOf(which);
    if (!group) return;
    // The comparison is exact: 0 dB goes to -80, while -80 or an in-between -20 goes to 0.
    const bool full = GetMixerGroupVolume(group, which.parameter) == MaxVolume;
    SetVolume(which, full ? MuteVolume : MaxVolume);
    ShowStatus(which);
    // Read back so that the saved value is the one the mixer holds, not the one requested.
    const float applied = GetMixerGroupVolume(group, which.parameter);
    SavedEntries::SetVolume(which.saved, applied);
}

void SoundManager::LoadSavedValues() {
    LoadSoundEffectsVolume();
    LoadMusicVolume();
}

void SoundManager::SetVolume(const Switch& which, float volume) {
    if (engine::AudioMixerGroup* group = GroupOf(which))
        group->audioMixer().SetFloat(which.parameter, volume);
}

void SoundManager::SetMusicVolume(float volume) {
    SetVolume(Music(), volume);
}

void SoundManager::SetSoundEffectVolume(float volume) {
    SetVolume(SoundEffects(), volume);
}

float SoundManager::GetMixerGroupVolume(const engine::AudioMixerGroup* mixerGroup,
                                        const std::string& parameterName) {
    float value = 0;
    // The fallback 0 equals MaxVolume, so an unreadable parameter counts as full volume.
    if (!mixerGroup || !mixerGroup->audioMixer().GetFloat(parameterName, value)) return 0;
    return value;
}

void SoundManager::SaveMusicVolume(float volume) {
    SavedEntries::SetVolume(SavedEntries::VolumeSwitch::Music, volume);
}

void SoundManager::SaveSoundEffectsVolume(float volume) {
    SavedEntries::SetVolume(SavedEntries::VolumeSwitch::SoundEffects, volume);
}

// With nothing saved, the mixer keeps its present value.
void SoundManager::Load(const Switch& which) {
    // A saved value outside -80..0 dB arrives clamped into it (with a warning).
    if (const auto saved = SavedEntries::Volume(which.saved)) SetVolume(which, *saved);
}

void SoundManager::LoadMusicVolume() {
    Load(Music());
}

void SoundManager::LoadSoundEffectsVolume() {
    Load(SoundEffects());
}

void SoundManager::ShowStatus(const Switch& which) {
    engine::Image* icon = (this->*which.icon).get();
    if (!icon) return;
    // Only exactly -80 dB shows the off sprite. The group is read directly, not through GroupOf,
    // so a missing one gives 0 and the on sprite without a warning.
    const bool muted = GetMixerGroupVolume(this->*which.group, which.parameter) == MuteVolume;
    auto* assets = engine().module<engine::Assets>();
    if (assets) icon->SetSprite(assets->LoadSprite(muted ? which.offSprite : which.onSprite));
}

void SoundManager::LoadStatusMusicEffect() {
    ShowStatus(Music());
}

void SoundManager::LoadStatusSoundEffect() {
    ShowStatus(SoundEffects());
}
