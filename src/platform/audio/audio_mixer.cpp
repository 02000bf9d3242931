/*
 * Turns named decibel levels into one linear gain for each group. ExposeParameter and SetFloat
 * store a clamped level and then call RecomputeGain, which rebuilds the group's gain from scratch
 * and reports it. Groups sit behind unique_ptr, so the references handed out and the pointers held
 * by parameters stay valid while more groups are added.
 */
#include "platform/audio/audio_mixer.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/math.h"

namespace engine {

float DecibelsToGain(float decibels) {
    // Without this cut-off -80 dB would still come out as 0.0001. Above it, -20 dB gives 0.1 and
    // 20 dB gives 10.
    if (decibels <= AudioMixer::kSilenceDb) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

AudioMixer::AudioMixer() {
    ExposeParameter(kMusicVolume, AddGroup(kMusicGroup));
    ExposeParameter(kSfxVolume, AddGroup(kSfxGroup));
}

AudioMixerGroup& AudioMixer::AddGroup(std::string_view name) {
    if (AudioMixerGroup* g = FindGroup(name)) return *g;
    groups_.push_back(std::unique_ptr<AudioMixerGroup>(new AudioMixerGroup(*this, std::string(name))));
    return *groups_.back();
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
    for (auto& g : groups_)
        if (g->name() == name) return g.get();
    return nullptr;
}

AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) {
    for (Parameter& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

bool AudioMixer::ExposeParameter(std::string_view name, AudioMixerGroup& group, float defaultDb) {
    if (FindParameter(name)) {
        Debug::LogWarning(fmt::format("Audio mixer: parameter \"{}\" already exists; kept the first", name));
        return false;
    }
    // A NaN default becomes 0 dB, so no NaN gets into the product in RecomputeGain.
    float db = std::isnan(defaultDb) ? 0.0f : Clamp(defaultDb, kSilenceDb, kMaxDb);
    parameters_.push_back({std::string(name), &group, db});
    RecomputeGain(group);
    return true;
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    Parameter* p = FindParameter(name);
    if (!p) {
        Debug::LogWarning(
            fmt::format("Audio mixer: no parameter \"{}\"; the value {} dB was ignored", name, decibels));
        return false;
    }
    if (std::isnan(decibels)) {
        Debug::LogWarning(fmt::format("Audio mixer: \"{}\" was given NaN dB; kept {} dB", name, p->decibels));
        return false;
    }
    p->decibels = Clamp(decibels, kSilenceDb, kMaxDb);
    RecomputeGain(*p->group);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& out) const {
    for (const Parameter& p : parameters_)
        if (p.name == name) {
            out = p.decibels;
            return true;
        }
    return false;
}

void AudioMixer::RecomputeGain(AudioMixerGroup& group) {
    float gain = 1.0f;
    // Multiplying gains adds decibels: two parameters at -20 dB give 0.1 * 0.1 = 0.01, which is
    // -40 dB. One parameter at -80 dB silences the whole group.
    for (const Parameter& p : parameters_)
        if (p.group == &group) gain *= DecibelsToGain(p.decibels);
    group.gain_ = gain;
    // Still empty while the constructor exposes its two parameters.
    if (onGainChanged_) onGainChanged_(group);
}

}  // namespace engine
