#pragma once
// Mixer groups and their named volume parameters in decibels. A channel's output level is its own
// volume times the gain of its group; -80 dB (or less) is silence, 0 dB leaves the volume as it is.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioMixer;

// Linear gain of a level in decibels: 10^(dB/20), and exactly 0 at or below -80 dB.
float DecibelsToGain(float decibels);

class AudioMixerGroup {
  public:
    const std::string& name() const { return name_; }
    AudioMixer& audioMixer() const { return *mixer_; }
    // Product of the gains of the parameters that drive this group (1 when none does).
    float gain() const { return gain_; }

  private:
    friend class AudioMixer;
    AudioMixerGroup(AudioMixer& mixer, std::string name) : mixer_(&mixer), name_(std::move(name)) {}
    AudioMixer* mixer_;
    std::string name_;
    float gain_ = 1;
};

class AudioMixer {
  public:
    static constexpr const char* kMusicGroup = "Music";
    static constexpr const char* kSfxGroup = "SFX";
    static constexpr const char* kMusicVolume = "Music Volume";
    static constexpr const char* kSfxVolume = "Sound Effects Volume";
    static constexpr float kSilenceDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    // Starts with the groups "Music" and "SFX", driven by "Music Volume" and "Sound Effects Volume" at 0 dB.
    AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Returns the group of that name, creating it when it does not exist yet.
    AudioMixerGroup& AddGroup(std::string_view name);
    AudioMixerGroup* FindGroup(std::string_view name) const;
    AudioMixerGroup& musicGroup() const { return *FindGroup(kMusicGroup); }
    AudioMixerGroup& sfxGroup() const { return *FindGroup(kSfxGroup); }

    // Adds a named decibel parameter driving the group's gain; false (and a warning) when the name is taken.
    bool ExposeParameter(std::string_view name, AudioMixerGroup& group, float defaultDb = 0.0f);

    // Sets a parameter, clamped to [-80, 20] dB. False (with a warning) for an unknown name or a NaN value,
    // which leaves the parameter as it was.
    bool SetFloat(std::string_view name, float decibels);
    // Reads a parameter; false when there is none of that name (out is left alone).
    bool GetFloat(std::string_view name, float& out) const;

    // Called after a parameter change with the group whose gain it moved.
    void SetOnGainChanged(std::function<void(AudioMixerGroup&)> callback) {
        onGainChanged_ = std::move(callback);
    }

  private:
    struct Parameter {
        std::string name;
        AudioMixerGroup* group;
        float decibels;
    };
    Parameter* FindParameter(std::string_view name);
    void RecomputeGain(AudioMixerGroup& group);

    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
    std::vector<Parameter> parameters_;
    std::function<void(AudioMixerGroup&)> onGainChanged_;
};

}  // namespace engine
