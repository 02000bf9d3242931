/*
 * Plays clips through SDL_mixer: one long clip at a time is streamed as music, the others play as
 * decoded chunks on mixer channels. LoadClip only checks and stores the bytes; they are decoded by
 * DecoderLoop on its own thread or, when a Play comes first, by Ready on the caller's. Under
 * mutex_ a clip goes from Waiting to Decoding to Done, and whoever takes it out of Waiting decodes
 * it with the lock released. streamChannel_ names the channel that owns the music stream, which
 * decides where Stop, SetVolume and IsPlaying go.
 */
#include "platform/audio/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "platform/assets/asset_paths.h"
#include "platform/core/log.h"

namespace engine {

namespace {
// SDL_mixer has one device per process.
bool deviceHeld = false;

int ToMixVolume(float volume) {
    // Levels above 1, as a group gain over 0 dB can give, are cut to full volume. MIX_MAX_VOLUME
    // is 128, so 0.5 gives 64 and 1.5 gives 128.
    float v = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

bool LooksLikeSound(const std::string& bytes) {
    bool wav = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
               std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
    bool ogg = bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
    return wav || ogg;
}
}  // namespace

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::Open(std::string& error, bool threaded) {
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
    // SDL_mixer opens with 8 channels of its own; dropping them lets AddChannel raise the count
    // one at a time.
    Mix_AllocateChannels(0);
    deviceHeld = true;
    return std::unique_ptr<SdlMixerBackend>(new SdlMixerBackend(threaded));
}

SdlMixerBackend::~SdlMixerBackend() {
    // The decoder must be gone before anything below is freed, as it works on the clips and calls
    // SDL_mixer. A decode under way is finished first; clips still queued are dropped.
    if (decoder_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the lock, so the decoder cannot miss the wake-up between testing the flag
            // and going to sleep.
            stopping_ = true;
        }
        wake_.notify_all();
        decoder_.join();
    }
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    for (auto& c : clips_) {
        // Freed while the clip still holds streamBytes, which the music reads from.
        if (c->music) Mix_FreeMusic(c->music);
        if (c->chunk) Mix_FreeChunk(c->chunk);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceHeld = false;
}

int SdlMixerBackend::LoadClip(const std::string& path, std::string& error) {
    std::optional<std::string> file = ReadWholeFile(path);
    if (!file) {
        error = "no such file";
        return -1;
    }
    std::string bytes = std::move(*file);
    if (!LooksLikeSound(bytes)) {
        error = "not a WAV or OGG file";
        return -1;
    }
    auto clip = std::make_unique<Clip>();
    clip->path = path;
    clip->bytes = std::move(bytes);
    // Stays valid when clips_ grows, because the vector holds pointers and not the clips
    // themselves.
    Clip* queued = clip.get();
    std::lock_guard<std::mutex> lock(mutex_);
    clips_.push_back(std::move(clip));
    // Without a thread the clip stays Waiting until its first Play decodes it. Either way a
    // decoding error shows up at Play, not here.
    if (threaded_) {
        queue_.push_back(queued);
        if (!decoder_.joinable())
            decoder_ = std::thread([this] {
                DecoderLoop();
                SDL_TLSCleanup();  // SDL keeps per-thread state for threads it did not start
            });
        wake_.notify_one();
    }
    return static_cast<int>(clips_.size()) - 1;
}

SdlMixerBackend::Decoded SdlMixerBackend::Decode(std::string bytes, std::string& error) {
    Decoded out;
    // SDL_RWFromConstMem does not copy, and a stream goes on reading while it plays. Holding the
    // string on the heap keeps its data at one address when ownership moves to the clip.
    auto file = std::make_unique<std::string>(std::move(bytes));
    SDL_RWops* rw = SDL_RWFromConstMem(file->data(), static_cast<int>(file->size()));
    if (Mix_Music* music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr) {
        // An unknown duration is reported as -1, so such a clip is decoded whole.
        if (Mix_MusicDuration(music) >= kStreamSeconds) {
            out.music = music;
            out.streamBytes = std::move(file);
            return out;
        }
        Mix_FreeMusic(music);
    }
    // The chunk has its own samples, so the file bytes can go when this returns.
    out.chunk = DecodeWhole(*file, error);
    return out;
}

Mix_Chunk* SdlMixerBackend::DecodeWhole(const std::string& bytes, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) error = std::string("could not be decoded (") + Mix_GetError() + ")";
    return chunk;
}

// Called with mutex_ held.
void SdlMixerBackend::Finish(Clip& clip, Decoded decoded, std::string error) {
    clip.music = decoded.music;
    clip.streamBytes = std::move(decoded.streamBytes);
    clip.chunk = decoded.chunk;
    clip.error = std::move(error);
    clip.state = Clip::State::Done;
    // Wakes all waiters, since each may be waiting for a different clip and tests its own.
    decodedOne_.notify_all();
}

void SdlMixerBackend::DecoderLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Clip* clip = queue_.front();
        queue_.pop_front();
        if (clip->state != Clip::State::Waiting) continue;  // a Play decoded it already
        clip->state = Clip::State::Decoding;
        // With the bytes moved out and the state set, the lock can be released: LoadClip and plays
        // of other clips go on during a slow decode, and Ready will not decode this clip a second
        // time.
        std::string bytes = std::move(clip->bytes);
        lock.unlock();
        std::string error;
        Decoded decoded = Decode(std::move(bytes), error);
        lock.lock();
        Finish(*clip, std::move(decoded), std::move(error));
    }
}

bool SdlMixerBackend::Ready(Clip& clip) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (clip.state == Clip::State::Waiting) {
        // Not reached by the decoder yet (or there is none): decoded here, now.
        clip.state = Clip::State::Decoding;
        std::string bytes = std::move(clip.bytes);
        lock.unlock();
        std::string error;
        Decoded decoded = Decode(std::move(bytes), error);
        lock.lock();
        Finish(clip, std::move(decoded), std::move(error));
    }
    // Passes at once if the clip was decoded above; blocks the caller while the decoder thread is
    // still busy with it.
    decodedOne_.wait(lock, [&] { return clip.state == Clip::State::Done; });
    // The flag keeps a clip that is played repeatedly from logging its error each time.
    if (!clip.chunk && !clip.music && !clip.errorLogged) {
        clip.errorLogged = true;
        Debug::LogError("Sound clip \"" + clip.path + "\" " + clip.error + "; it will play nothing");
    }
    return clip.chunk || clip.music;
}

bool SdlMixerBackend::decoded(int clip) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clip >= 0 && clip < static_cast<int>(clips_.size()) && clips_[clip]->state == Clip::State::Done;
}

bool SdlMixerBackend::streamed(int clip) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Turns false once Play has also decoded the clip whole for a second channel.
    return clip >= 0 && clip < static_cast<int>(clips_.size()) && clips_[clip]->state == Clip::State::Done &&
           clips_[clip]->music != nullptr && clips_[clip]->chunk == nullptr;
}

int SdlMixerBackend::AddChannel() {
    channelCount_ = Mix_AllocateChannels(channelCount_ + 1);
    return channelCount_ - 1;
}

void SdlMixerBackend::StopStream() {
    Mix_HaltMusic();
    streamChannel_ = -1;
}

void SdlMixerBackend::Play(int channel, int clip, const std::string&, bool loop, float volume) {
    Clip* c = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (clip < 0 || clip >= static_cast<int>(clips_.size())) return;
        c = clips_[clip].get();
    }
    if (!Ready(*c)) return;
    if (channel == streamChannel_) StopStream();  // a restart, or another clip on the channel
    // streamChannel_ keeps its number when a stream ends by itself, so the mixer is asked too.
    // With music running on channel 0, a long clip on channel 1 fails this test and plays as a
    // chunk, leaving the music alone.
    if (c->music && (streamChannel_ < 0 || !Mix_PlayingMusic())) {
        // Ends a chunk still playing on this channel, which would otherwise sound together with
        // the stream.
        Mix_HaltChannel(channel);
        Mix_VolumeMusic(ToMixVolume(volume));
        if (Mix_PlayMusic(c->music, loop ? -1 : 0) == 0) {
            streamChannel_ = channel;
            if (paused()) Mix_PauseMusic();  // started while the app is away: held
            return;
        }
        streamChannel_ = -1;
    }
    Mix_Chunk* chunk = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (c->music && !c->chunk) {
            // The stream plays another channel's clip (or would not start): this one is decoded whole.
            std::string error;
            // Done once for each clip: the chunk is kept beside the music, and later plays that
            // cannot stream use it.
            c->chunk = DecodeWhole(*c->streamBytes, error);
            if (!c->chunk && !c->errorLogged) {
                c->errorLogged = true;
                Debug::LogError("Sound clip \"" + c->path + "\" " + error + "; it will play nothing");
            }
        }
        chunk = c->chunk;
    }
    if (!chunk) return;
    // Set before the start, so the first samples already have the right level.
    Mix_Volume(channel, ToMixVolume(volume));
    Mix_PlayChannel(channel, chunk, loop ? -1 : 0);  // halts the channel first: a restart
    if (paused()) Mix_Pause(channel);                // started while the app is away: held
}

void SdlMixerBackend::Stop(int channel) {
    if (channel == streamChannel_) StopStream();
    Mix_HaltChannel(channel);
}

void SdlMixerBackend::SetPaused(bool paused) {
    AudioBackend::SetPaused(paused);
    if (paused) {
        // -1 stands for all channels. The music stream is not one of them and needs its own call.
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

void SdlMixerBackend::SetVolume(int channel, float volume) {
    if (channel == streamChannel_)
        Mix_VolumeMusic(ToMixVolume(volume));
    else
        Mix_Volume(channel, ToMixVolume(volume));
}

bool SdlMixerBackend::IsPlaying(int channel) const {
    // A held clip still counts as playing, because neither query takes pausing into account.
    if (channel == streamChannel_) return Mix_PlayingMusic() != 0;
    return Mix_Playing(channel) != 0;
}

}  // namespace engine
