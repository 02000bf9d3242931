#include "platform/audio/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

namespace engine {

namespace {
// SDL_mixer has one device per process.
bool deviceHeld = false;

int ToMixVolume(float volume) {
    float v = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}
}  // namespace

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::Open(std::string& error) {
    if (deviceHeld) {
        error = "the audio device is already open in this process";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);  // OGG clips fail to load later, with their own error, if this did not work
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = std::string("Mix_OpenAudio: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(0);
    deviceHeld = true;
    return std::unique_ptr<SdlMixerBackend>(new SdlMixerBackend());
}

SdlMixerBackend::~SdlMixerBackend() {
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceHeld = false;
}

int SdlMixerBackend::LoadClip(const std::string& path, std::string& error) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        error = SDL_GetError();
        return -1;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) {
        error = Mix_GetError();
        return -1;
    }
    chunks_.push_back(chunk);
    return static_cast<int>(chunks_.size()) - 1;
}

int SdlMixerBackend::AddChannel() {
    channelCount_ = Mix_AllocateChannels(channelCount_ + 1);
    return channelCount_ - 1;
}

void SdlMixerBackend::Play(int channel, int clip, const std::string& clipPath, bool loop, float volume) {
    if (clip < 0 || clip >= static_cast<int>(chunks_.size())) return;
    Mix_Volume(channel, ToMixVolume(volume));
    Mix_PlayChannel(channel, chunks_[clip], loop ? -1 : 0);  // halts the channel first: a restart
    if (paused()) Mix_Pause(channel);                        // started while the app is away: held
}

void SdlMixerBackend::Stop(int channel) {
    Mix_HaltChannel(channel);
}

void SdlMixerBackend::SetPaused(bool paused) {
    AudioBackend::SetPaused(paused);
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

void SdlMixerBackend::SetVolume(int channel, float volume) {
    Mix_Volume(channel, ToMixVolume(volume));
}

bool SdlMixerBackend::IsPlaying(int channel) const {
    return Mix_Playing(channel) != 0;
}

}  // namespace engine
