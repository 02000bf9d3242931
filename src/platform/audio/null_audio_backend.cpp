/*
 * Accepts clips by their first bytes and logs each play, stop and volume change with its frame
 * number. PlayCount and LastVolume are worked out from that log, so ClearCalls resets them, while
 * IsPlaying reads the channel state and is not affected. Channels are looked up with at(), which
 * throws for a number AddChannel never gave out.
 */
#include <cstring>
#include <fstream>

#include "platform/audio/audio_backend.h"
#include "platform/core/clock.h"

namespace engine {

int NullAudioBackend::LoadClip(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "no such file";
        return -1;
    }
    char head[12] = {};
    in.read(head, sizeof head);
    // gcount tells how much of a short file was read; the WAV test needs all 12 bytes, as its
    // second tag is at bytes 8 to 11.
    bool wav =
        in.gcount() == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    bool ogg = in.gcount() >= 4 && std::memcmp(head, "OggS", 4) == 0;
    if (!wav && !ogg) {
        error = "not a WAV or OGG file";
        return -1;
    }
    return clipCount_++;
}

int NullAudioBackend::AddChannel() {
    channels_.emplace_back();
    return static_cast<int>(channels_.size()) - 1;
}

void NullAudioBackend::Record(AudioCall::Kind kind, int channel, bool loop, float volume) {
    // Takes the path from the channel, so Play must store it before recording; Stop leaves it
    // there and is logged with the clip it ended.
    calls_.push_back({kind, clock_.frameCount(), channel, channels_.at(channel).clipPath, loop, volume});
}

void NullAudioBackend::Play(int channel, int clip, const std::string& clipPath, bool loop, float volume) {
    Channel& c = channels_.at(channel);
    c.playing = true;
    c.clipPath = clipPath;
    Record(AudioCall::Kind::Play, channel, loop, volume);
}

void NullAudioBackend::Stop(int channel) {
    channels_.at(channel).playing = false;
    Record(AudioCall::Kind::Stop, channel, false, 0);
}

void NullAudioBackend::SetVolume(int channel, float volume) {
    Record(AudioCall::Kind::Volume, channel, false, volume);
}

bool NullAudioBackend::IsPlaying(int channel) const {
    return channels_.at(channel).playing;
}

int NullAudioBackend::PlayCount(std::string_view clipPath) const {
    int n = 0;
    for (const AudioCall& c : calls_)
        if (c.kind == AudioCall::Kind::Play && c.clipPath == clipPath) ++n;
    return n;
}

float NullAudioBackend::LastVolume(int channel) const {
    // Searches from the newest call. Stops are skipped because they record 0: after a play at 0.5
    // and a stop the answer is still 0.5.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->channel == channel && it->kind != AudioCall::Kind::Stop) return it->volume;
    return 0;
}

}  // namespace engine
