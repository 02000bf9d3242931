// SDL_mixer, loaded when the game first makes a sound call rather than with the program.
//
// SDL_mixer brings some thirty shared libraries with it (synthesiser, codecs, their own dependencies);
// loading them with the program costs ~6 ms before main() on the main thread, while the first sound call
// comes from the thread that opens the sound device, in the background, after the window is open. The
// desktop build therefore does not link SDL_mixer: the functions the sound backend calls are defined
// here and forward to the library, which the first of them opens. Without the library every call fails
// as SDL_mixer's own do when no sound can be made (the backend then plays on without sound), after one
// error line naming the library.
//
// A Mix_ function used anywhere else must be added to the list below; the link fails until it is.
#if defined(STREETSCRIBE_MIXER_AT_RUN_TIME)

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace {

// The library's file name as the dynamic loader knows it (its soname, fixed for SDL_mixer 2.x).
constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

#define STREETSCRIBE_MIXER_FUNCTIONS(X) \
    X(Mix_Init)                         \
    X(Mix_Quit)                         \
    X(Mix_OpenAudio)                    \
    X(Mix_CloseAudio)                   \
    X(Mix_AllocateChannels)             \
    X(Mix_LoadWAV_RW)                   \
    X(Mix_LoadMUS_RW)                   \
    X(Mix_FreeChunk)                    \
    X(Mix_FreeMusic)                    \
    X(Mix_MusicDuration)                \
    X(Mix_PlayChannel)                  \
    X(Mix_PlayMusic)                    \
    X(Mix_HaltChannel)                  \
    X(Mix_HaltMusic)                    \
    X(Mix_Pause)                        \
    X(Mix_PauseMusic)                   \
    X(Mix_Resume)                       \
    X(Mix_ResumeMusic)                  \
    X(Mix_Volume)                       \
    X(Mix_VolumeMusic)                  \
    X(Mix_Playing)                      \
    X(Mix_PlayingMusic)

struct MixerLibrary {
#define STREETSCRIBE_MIXER_POINTER(name) decltype(&::name) name = nullptr;
    STREETSCRIBE_MIXER_FUNCTIONS(STREETSCRIBE_MIXER_POINTER)
#undef STREETSCRIBE_MIXER_POINTER
};

std::string& LoadError() {
    static std::string error;
    return error;
}

// The library's functions, opened on the first call from any thread; null when it cannot be used.
const MixerLibrary* Mixer() {
    static const MixerLibrary* const library = []() -> const MixerLibrary* {
        void* handle = dlopen(kMixerLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            LoadError() = why ? why : "not found";
        } else {
            static MixerLibrary functions;
            std::string missing;
#define STREETSCRIBE_MIXER_FIND(name)                                           \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!functions.name) missing += (missing.empty() ? "" : ", ") + std::string(#name);
            STREETSCRIBE_MIXER_FUNCTIONS(STREETSCRIBE_MIXER_FIND)
#undef STREETSCRIBE_MIXER_FIND
            if (missing.empty()) return &functions;
            LoadError() = "it lacks " + missing;
            dlclose(handle);
        }
        engine::Debug::LogError(
            fmt::format("Sound library {} could not be loaded ({}); sounds will not be heard", kMixerLibrary,
                        LoadError()));
        return nullptr;
    }();
    if (!library) SDL_SetError("%s could not be loaded (%s)", kMixerLibrary, LoadError().c_str());
    return library;
}

// Calls the library's function, or gives what SDL_mixer itself gives when it cannot work.
template <class Result, class... Args>
Result Call(Result (*MixerLibrary::*function)(Args...), std::type_identity_t<Result> failed,
            std::type_identity_t<Args>... args) {
    const MixerLibrary* mixer = Mixer();
    return mixer ? (mixer->*function)(args...) : failed;
}

template <class... Args>
void CallVoid(void (*MixerLibrary::*function)(Args...), std::type_identity_t<Args>... args) {
    if (const MixerLibrary* mixer = Mixer()) (mixer->*function)(args...);
}

}  // namespace

extern "C" {

int Mix_Init(int flags) {
    return Call(&MixerLibrary::Mix_Init, 0, flags);
}
void Mix_Quit(void) {
    CallVoid(&MixerLibrary::Mix_Quit);
}
int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
    return Call(&MixerLibrary::Mix_OpenAudio, -1, frequency, format, channels, chunksize);
}
void Mix_CloseAudio(void) {
    CallVoid(&MixerLibrary::Mix_CloseAudio);
}
int Mix_AllocateChannels(int numchans) {
    return Call(&MixerLibrary::Mix_AllocateChannels, 0, numchans);
}
Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc) {
    if (Mixer()) return Mixer()->Mix_LoadWAV_RW(src, freesrc);
    if (src && freesrc) SDL_RWclose(src);  // the source is the callee's to close, as with the library
    return nullptr;
}
Mix_Music* Mix_LoadMUS_RW(SDL_RWops* src, int freesrc) {
    if (Mixer()) return Mixer()->Mix_LoadMUS_RW(src, freesrc);
    if (src && freesrc) SDL_RWclose(src);
    return nullptr;
}
void Mix_FreeChunk(Mix_Chunk* chunk) {
    CallVoid(&MixerLibrary::Mix_FreeChunk, chunk);
}
void Mix_FreeMusic(Mix_Music* music) {
    CallVoid(&MixerLibrary::Mix_FreeMusic, music);
}
double Mix_MusicDuration(Mix_Music* music) {
    return Call(&MixerLibrary::Mix_MusicDuration, -1.0, music);
}
int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
    return Call(&MixerLibrary::Mix_PlayChannel, -1, channel, chunk, loops);
}
int Mix_PlayMusic(Mix_Music* music, int loops) {
    return Call(&MixerLibrary::Mix_PlayMusic, -1, music, loops);
}
int Mix_HaltChannel(int channel) {
    return Call(&MixerLibrary::Mix_HaltChannel, 0, channel);
}
int Mix_HaltMusic(void) {
    return Call(&MixerLibrary::Mix_HaltMusic, 0);
}
void Mix_Pause(int channel) {
    CallVoid(&MixerLibrary::Mix_Pause, channel);
}
void Mix_PauseMusic(void) {
    CallVoid(&MixerLibrary::Mix_PauseMusic);
}
void Mix_Resume(int channel) {
    CallVoid(&MixerLibrary::Mix_Resume, channel);
}
void Mix_ResumeMusic(void) {
    CallVoid(&MixerLibrary::Mix_ResumeMusic);
}
int Mix_Volume(int channel, int volume) {
    return Call(&MixerLibrary::Mix_Volume, 0, channel, volume);
}
int Mix_VolumeMusic(int volume) {
    return Call(&MixerLibrary::Mix_VolumeMusic, 0, volume);
}
int Mix_Playing(int channel) {
    return Call(&MixerLibrary::Mix_Playing, 0, channel);
}
int Mix_PlayingMusic(void) {
    return Call(&MixerLibrary::Mix_PlayingMusic, 0);
}

}  // extern "C"

#endif  // STREETSCRIBE_MIXER_AT_RUN_TIME
