/*
 * Exercises the audio module at two levels: mixer, channel and clip rules against a backend that
 * records calls, then device behaviour through SDL_mixer. The fixture builds an engine whose Audio
 * module uses the null backend, so its tests set group levels, play channels and read back the
 * recorded calls. The AudioDevice tests build their own engine, or open the SDL backend directly,
 * because they need a real device path or a chosen driver. SDL_AUDIODRIVER is process-wide state,
 * so tests that change it do so before the device opens and put it back afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/asset_paths.h"
#include "platform/audio/audio.h"
#include "platform/audio/sdl_mixer_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Writes a mono 16-bit WAV tone at 22050 Hz, a tenth of a second long unless told.
void WriteWav(const fs::path& path, double seconds = 0.1) {
    // Mono 16-bit means two bytes per sample: the default 0.1 s gives 2205 samples and 4410 data
    // bytes.
    const uint32_t rate = 22050, samples = static_cast<uint32_t>(rate * seconds), dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    // Both writers copy the value's bytes in host order, which matches the little-endian fields of
    // WAV on a little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36, so a default clip stores 36 + 4410 = 4446.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // Size of the fmt body that follows: 2 + 2 + 4 + 4 + 2 + 2 bytes. Adding a field below means
    // changing this number and the 36 above.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);  // bytes per second
    u16(2);         // block align
    u16(16);        // bits per sample
    out.write("data", 4);
    u32(dataBytes);
    // A step of 0.1 radian per sample is about 351 Hz at this rate, and the peak of 8000 stays
    // well inside the 16-bit range.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
}

// Engine and Audio are members, so they exist before SetUp runs, and each test starts with a fresh
// engine and an empty call record. TearDown deletes the clip directory while both are still alive.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side from deleting each other's
        // clips.
        dir_ = fs::temp_directory_path() / ("streetscribe_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        clipPath_ = (dir_ / "beep.wav").string();
        WriteWav(clipPath_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Engine engine_;
    // Members initialise in declaration order, so engine_ has to stay above this line: AddModule
    // is called on it here.
    Audio& audio_ = engine_.AddModule<Audio>(engine_);
    // Dereferences without a check, so it holds only while the module runs on the null backend.
    NullAudioBackend& recorder() { return *audio_.nullBackend(); }

    // A channel playing the test clip through a group.
    AudioChannel& Channel(AudioMixerGroup& group, float volume = 1.0f, bool loop = false) {
        // Returns the channel set up but not started; tests call Play themselves. Several of these
        // references are held at once, so creating another channel must leave earlier ones valid.
        AudioChannel& c = audio_.CreateChannel();
        c.SetClip(audio_.LoadClip(clipPath_));
        c.SetOutputAudioMixerGroup(&group);
        c.SetVolume(volume);
        c.SetLoop(loop);
        return c;
    }

    fs::path dir_;
    std::string clipPath_;
};

}  // namespace

TEST_F(AudioTest, HeadlessEngineRecordsInsteadOfPlaying) {
    ASSERT_NE(audio_.nullBackend(), nullptr);
    EXPECT_STREQ(audio_.backend().name(), "null");
}

TEST_F(AudioTest, GroupDecibelsScaleTheChannelVolume) {
    struct Case {
        float decibels;
        float expected;  // for a channel at volume 0.5
    };
    // The factor is 10^(dB/20), multiplied by the channel's own 0.5: -6 dB gives 0.50119 * 0.5 =
    // 0.2506 and -20 dB gives 0.1 * 0.5 = 0.05. From -80 dB down the expected result is silence.
    std::vector<Case> cases = {{0, 0.5f}, {-6, 0.5f * 0.50119f}, {-20, 0.05f}, {-80, 0}, {-120, 0}};
    AudioChannel& sfx = Channel(audio_.sfxGroup(), 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decibels);
        ASSERT_TRUE(audio_.mixer().SetFloat(AudioMixer::kSfxVolume, c.decibels));
        // From the second case on the channel is already playing, yet Play still records a new
        // call, so the last entry carries the level just set.
        sfx.Play();
        EXPECT_NEAR(recorder().calls().back().volume, c.expected, 1e-4f);
        EXPECT_NEAR(sfx.effectiveVolume(), c.expected, 1e-4f);
    }
    // The last case asked for -120, so the read shows the clamped value; starting from 1 makes an
    // untouched output visible.
    float read = 1;
    ASSERT_TRUE(audio_.mixer().GetFloat(AudioMixer::kSfxVolume, read));
    EXPECT_EQ(read, -80) << "values below silence read back as -80 dB";
}

TEST_F(AudioTest, ParameterChangeReappliesToPlayingChannelsOfItsGroupOnly) {
    AudioChannel& music = Channel(audio_.musicGroup(), 0.8f, true);
    AudioChannel& sfx = Channel(audio_.sfxGroup(), 1.0f);
    AudioChannel& idleMusic = Channel(audio_.musicGroup(), 1.0f);
    music.Play();
    sfx.Play();
    // Drops the two Play entries, so the size check below counts just what the parameter change
    // causes.
    recorder().ClearCalls();

    audio_.mixer().SetFloat(AudioMixer::kMusicVolume, -80);
    ASSERT_EQ(recorder().calls().size(), 1u) << "only the playing music channel is touched";
    EXPECT_EQ(recorder().calls()[0].kind, AudioCall::Kind::Volume);
    EXPECT_EQ(recorder().calls()[0].channel, music.index());
    // Compared exactly: the plain formula would leave 0.8 * 0.0001 = 0.00008, so this shows that
    // -80 dB is treated as true silence.
    EXPECT_EQ(recorder().calls()[0].volume, 0);

    // Going back to 0 dB must restore 0.8, which works only if the group level scales the
    // channel's volume without overwriting it.
    audio_.mixer().SetFloat(AudioMixer::kMusicVolume, 0);
    EXPECT_FLOAT_EQ(recorder().LastVolume(music.index()), 0.8f);
    // The idle channel received no call for either change; it picks up the group's current level
    // when it starts.
    idleMusic.Play();
    EXPECT_FLOAT_EQ(recorder().LastVolume(idleMusic.index()), 1.0f);
    EXPECT_FLOAT_EQ(sfx.effectiveVolume(), 1.0f);
}

TEST_F(AudioTest, BadParameterNamesAndValuesAreRefusedWithAWarning) {
    LogCapture log;
    EXPECT_FALSE(audio_.mixer().SetFloat("Master Volume", -10));
    EXPECT_TRUE(log.Contains("Master Volume"));
    // An arbitrary marker: a refused read must leave the caller's variable as it was.
    float out = 123;
    EXPECT_FALSE(audio_.mixer().GetFloat("Master Volume", out));
    EXPECT_EQ(out, 123);

    audio_.mixer().SetFloat(AudioMixer::kMusicVolume, -10);
    // NaN is refused before it replaces the stored level, so the read that follows still finds
    // -10.
    EXPECT_FALSE(audio_.mixer().SetFloat(AudioMixer::kMusicVolume, std::nanf("")));
    ASSERT_TRUE(audio_.mixer().GetFloat(AudioMixer::kMusicVolume, out));
    EXPECT_EQ(out, -10) << "a corrupted value keeps the previous level";
    // Three requests were refused but two lines are expected, so the log does not grow by one per
    // refusal.
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(AudioTest, PlayingAPlayingChannelRestartsItAndStopIsRecorded) {
    AudioChannel& crash = Channel(audio_.sfxGroup());
    crash.Play();
    // Moves the engine from frame 0 to frame 1, so the two Play entries can be told apart by
    // frame.
    engine_.Tick();
    crash.Play();
    EXPECT_TRUE(crash.isPlaying());
    crash.Stop();
    EXPECT_FALSE(crash.isPlaying());

    const auto& calls = recorder().calls();
    // Play, Play, Stop: a restart adds no Stop entry of its own between the two plays.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(recorder().PlayCount(clipPath_), 2);
    EXPECT_EQ(calls[0].frame, 0);
    EXPECT_EQ(calls[1].frame, 1);
    EXPECT_EQ(calls[2].kind, AudioCall::Kind::Stop);
    EXPECT_EQ(calls[2].clipPath, clipPath_);
    EXPECT_EQ(calls[2].channel, crash.index());
}

TEST_F(AudioTest, MissingOrBrokenClipLogsOneErrorAndPlaysNothing) {
    std::string missing = (dir_ / "nope.ogg").string();
    std::string broken = (dir_ / "broken.wav").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadClip reads it.
    std::ofstream(broken) << "not a sound";
    LogCapture log;
    for (const std::string& path : {missing, broken}) {
        SCOPED_TRACE(path);
        log.Clear();
        // The failure is remembered per path: both requests return null, but the second adds no
        // log line.
        EXPECT_EQ(audio_.LoadClip(path), nullptr);
        EXPECT_EQ(audio_.LoadClip(path), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u) << "once per path, not once per request";
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_TRUE(log.Contains(path));

        // A channel given the null result of a failed load must accept Play quietly, without
        // reaching the backend.
        AudioChannel& c = audio_.CreateChannel();
        c.SetClip(audio_.LoadClip(path));
        c.Play();
        EXPECT_FALSE(c.isPlaying());
    }
    EXPECT_TRUE(recorder().calls().empty());
    EXPECT_EQ(audio_.LoadClip(clipPath_), audio_.LoadClip(clipPath_)) << "good clips are cached";
}

TEST_F(AudioTest, DestroyedChannelSlotsAreReused) {
    AudioChannel& a = Channel(audio_.sfxGroup());
    AudioChannel& b = Channel(audio_.sfxGroup());
    // Copied now because the channel is gone after DestroyChannel, and the slot number is needed
    // for the comparison.
    int freed = a.index();
    a.Play();
    audio_.DestroyChannel(a);
    EXPECT_EQ(recorder().calls().back().kind, AudioCall::Kind::Stop) << "a destroyed channel falls silent";
    EXPECT_EQ(audio_.CreateChannel().index(), freed);
    EXPECT_NE(b.index(), freed);
    // The count covers b and the channel that took over the freed slot, not the three ever
    // created.
    EXPECT_EQ(audio_.channelCount(), 2);
}

TEST(AudioDevice, SdlMixerPlaysOnTheDummyDriver) {
    fs::path dir = fs::temp_directory_path() / ("streetscribe_audio_dev_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    WriteWav(dir / "loop.wav");
    {
        // The inner block destroys the engine, and the device with it, before the clip directory
        // is removed. The driver is whatever SDL_AUDIODRIVER already selects, since this test does
        // not set it.
        Engine engine;
        LogCapture log;
        Audio& audio = engine.AddModule<Audio>(engine, AudioBackendKind::SdlMixer);
        // A null recorder means the SDL backend is in use; otherwise the first logged line goes
        // into the failure message, with a guard for an empty log.
        ASSERT_EQ(audio.nullBackend(), nullptr)
            << "device did not open: " << (log.Lines().empty() ? "" : log.Lines()[0].text);
        AudioChannel& c = audio.CreateChannel();
        c.SetClip(audio.LoadClip((dir / "loop.wav").string()));
        ASSERT_NE(c.clip(), nullptr);
        c.SetLoop(true);
        c.SetOutputAudioMixerGroup(&audio.musicGroup());
        c.Play();
        EXPECT_TRUE(c.isPlaying());
        audio.mixer().SetFloat(AudioMixer::kMusicVolume, -80);
        c.Stop();
        EXPECT_FALSE(c.isPlaying());
        EXPECT_TRUE(log.Lines().empty());
    }
    fs::remove_all(dir);
}

// The device opened on its own thread serves the first calls, whether it is ready by then or not: what
// was asked for meanwhile reaches it once it is open, and one that fails to open falls back to recording
// as one opened at once does.
TEST(AudioDevice, ADeviceOpenedInTheBackgroundServesTheFirstCalls) {
    fs::path dir = fs::temp_directory_path() / ("streetscribe_audio_bg_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    WriteWav(dir / "tone.wav");
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards that pointer
    // serves only to tell whether the variable was set.
    const std::string saved = before ? before : "";
    EngineConfig config;
    config.threadedLoads = true;
    for (const char* driver : {"dummy", "no_such_driver"}) {
        SCOPED_TRACE(driver);
        // Must come before the module is added, since SDL reads the driver name when its audio is
        // opened.
        setenv("SDL_AUDIODRIVER", driver, 1);
        Engine engine(config);
        LogCapture log;
        Audio& audio = engine.AddModule<Audio>(engine, AudioBackendKind::SdlMixer);
        audio.OpenDeviceInBackground();
        AudioChannel& c = audio.CreateChannel();
        c.SetClip(audio.LoadClip((dir / "tone.wav").string()));
        ASSERT_NE(c.clip(), nullptr);
        c.SetLoop(true);
        c.Play();
        // Has to hold whether the device is still opening, already open or has failed, so the
        // backend's kind is not checked until the opening is finished.
        EXPECT_TRUE(c.isPlaying());
        audio.FinishOpeningDevice();
        const bool opened = std::string(driver) == "dummy";
        EXPECT_EQ(audio.nullBackend() == nullptr, opened);
        // The std::string on one side makes this compare text; two char pointers would compare
        // addresses.
        EXPECT_EQ(audio.backend().name(), std::string(opened ? "SDL_mixer" : "null"));
        EXPECT_TRUE(c.isPlaying());
        c.Stop();
        EXPECT_FALSE(c.isPlaying());
        EXPECT_EQ(log.Lines().size(), opened ? 0u : 1u);
    }
    // Unset and empty are different states, so a variable that was absent is removed, not set to
    // an empty string.
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    fs::remove_all(dir);
}

TEST(AudioDevice, ADeviceThatFailsToOpenFallsBackToRecordingWithOneWarning) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    std::string saved = before ? before : "";
    // SDL finds no driver by this name, which makes the opening fail on any machine, with or
    // without sound hardware.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    {
        Engine engine;
        LogCapture log;
        Audio& audio = engine.AddModule<Audio>(engine, AudioBackendKind::SdlMixer);
        ASSERT_NE(audio.nullBackend(), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    }
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// Loading only reads a clip; its samples are decoded on the decoder thread or at the first Play, and a
// Play that comes first still starts it. A file that looks like a sound but does not decode is reported
// once, at its first Play, and plays nothing.
TEST(AudioDevice, ClipsAreDecodedAfterLoadingAndAnEarlyPlayIsStillHeard) {
    fs::path dir = fs::temp_directory_path() / ("streetscribe_audio_lazy_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string tone = (dir / "tone.wav").string(), broken = (dir / "broken.ogg").string();
    WriteWav(tone);
    // "OggS" is the marker that opens an Ogg page, enough for LoadClip to accept the file; the
    // missing stream shows up only on decoding.
    std::ofstream(broken, std::ios::binary) << "OggS and then no stream at all";
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "decoder thread" : "at the first Play");
        LogCapture log;
        std::string error;
        std::unique_ptr<SdlMixerBackend> device = SdlMixerBackend::Open(error, threaded);
        ASSERT_NE(device, nullptr) << error;
        const int clip = device->LoadClip(tone, error);
        ASSERT_GE(clip, 0) << error;
        // Checked without the thread only, because the decoder thread may already have finished
        // the clip by now.
        if (!threaded) {
            EXPECT_FALSE(device->decoded(clip));
        }
        const int channel = device->AddChannel();
        device->Play(channel, clip, tone, false, 1);
        // By the time Play returns the clip is decoded in both modes, so callers need not wait for
        // the thread.
        EXPECT_TRUE(device->decoded(clip));
        EXPECT_TRUE(device->IsPlaying(channel));

        const int bad = device->LoadClip(broken, error);
        ASSERT_GE(bad, 0);
        const int other = device->AddChannel();
        device->Play(other, bad, broken, false, 1);
        // The repeat checks that the failure is remembered: the log must still hold one line.
        device->Play(other, bad, broken, false, 1);
        EXPECT_FALSE(device->IsPlaying(other));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_NE(log.Lines()[0].text.find(broken), std::string::npos);
    }
    fs::remove_all(dir);
}

// A clip of several seconds (the music) plays from the music stream instead of being decoded whole, and
// starts, stops and restarts on its channel as a decoded clip does. A second long clip asked for while
// the stream plays the first is decoded whole after all, so both are heard; a short clip is decoded.
TEST(AudioDevice, LongClipsPlayFromTheStreamAndASecondOneAtOnceIsDecoded) {
    fs::path dir = fs::temp_directory_path() / ("streetscribe_audio_stream_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string first = (dir / "first.wav").string(), second = (dir / "second.wav").string(),
                      beep = (dir / "beep.wav").string();
    // One second over the threshold puts both clips on the streaming side, while the 0.1 s beep
    // stays well below it.
    WriteWav(first, SdlMixerBackend::kStreamSeconds + 1);
    WriteWav(second, SdlMixerBackend::kStreamSeconds + 1);
    WriteWav(beep);
    const std::optional<std::string> music = ResolveAssetPath("sounds/musicLoop", {".ogg"});
    ASSERT_TRUE(music) << "the shipped music is missing";
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "decoder thread" : "at the first Play");
        LogCapture log;
        std::string error;
        std::unique_ptr<SdlMixerBackend> device = SdlMixerBackend::Open(error, threaded);
        ASSERT_NE(device, nullptr) << error;
        const int a = device->LoadClip(first, error), b = device->LoadClip(second, error);
        const int shortClip = device->LoadClip(beep, error), shipped = device->LoadClip(*music, error);
        ASSERT_TRUE(a >= 0 && b >= 0 && shortClip >= 0 && shipped >= 0) << error;
        const int one = device->AddChannel(), two = device->AddChannel(), three = device->AddChannel();

        // Order matters from here: the first long clip to play takes the single stream, and the
        // checks that follow depend on who holds it.
        device->Play(one, a, first, true, 0.5f);
        EXPECT_TRUE(device->streamed(a));
        EXPECT_TRUE(device->IsPlaying(one));
        device->Play(two, b, second, false, 1);
        EXPECT_FALSE(device->streamed(b)) << "the stream was taken: the second long clip is decoded";
        EXPECT_TRUE(device->IsPlaying(two));
        EXPECT_TRUE(device->IsPlaying(one)) << "the stream kept playing the first";
        device->Play(three, shortClip, beep, false, 1);
        EXPECT_FALSE(device->streamed(shortClip));
        EXPECT_TRUE(device->decoded(shortClip));

        // Stopping the streamed channel frees the stream without disturbing the decoded clip on
        // channel two.
        device->Stop(one);
        EXPECT_FALSE(device->IsPlaying(one));
        EXPECT_TRUE(device->IsPlaying(two));
        // The freed stream serves the next long clip: the shipped music, on the channel that played the
        // decoded one.
        device->Play(two, shipped, *music, true, 1);
        EXPECT_TRUE(device->streamed(shipped));
        EXPECT_TRUE(device->IsPlaying(two));
        device->Play(one, a, first, true, 1);  // the stream is busy: the first is decoded now
        // The same clip was streamed earlier, so streamed() reflects how it was last started, not
        // a fixed property of its length.
        EXPECT_FALSE(device->streamed(a));
        EXPECT_TRUE(device->IsPlaying(one));
        EXPECT_TRUE(device->IsPlaying(two));
        // Channel two now holds the stream and channel one a decoded clip, the reverse of the
        // first Stop, so both kinds are shown to stop independently.
        device->Stop(two);
        EXPECT_FALSE(device->IsPlaying(two));
        EXPECT_TRUE(device->IsPlaying(one));
        // The message is evaluated only when the check fails, and then there is at least one line
        // for front() to return.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    }
    fs::remove_all(dir);
}
