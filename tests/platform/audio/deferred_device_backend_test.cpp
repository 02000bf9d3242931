#include "platform/audio/deferred_device_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A device that numbers its clips from 100 and writes down what it is asked to play, so that a clip
// number that was not translated shows.
class FakeDevice : public AudioBackend {
  public:
    struct Played {
        int channel, clip;
        std::string path;
        bool loop;
        float volume;
    };
    const char* name() const override { return "fake"; }
    int LoadClip(const std::string& path, std::string& error) override {
        if (path.find("vanished") != std::string::npos) {
            error = "no such file";
            return -1;
        }
        return 100 + clips++;
    }
    int AddChannel() override { return channels++; }
    void Play(int channel, int clip, const std::string& path, bool loop, float volume) override {
        played.push_back({channel, clip, path, loop, volume});
    }
    void Stop(int channel) override { stopped.push_back(channel); }
    void SetVolume(int, float volume) override { lastVolume = volume; }
    bool IsPlaying(int) const override { return false; }
    int clips = 0, channels = 0;
    std::vector<Played> played;
    std::vector<int> stopped;
    float lastVolume = -1;
};

class DeferredDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("streetscribe_deferred_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        for (const char* name : {"music.ogg", "honk.ogg", "vanished.ogg"})
            std::ofstream(dir_ / name, std::ios::binary) << "OggS and some pages";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
    Engine engine_;
    DeferredDeviceBackend backend_{engine_.clock()};
};

}  // namespace

// Clips and channels keep the numbers the stand-in gave them; what plays when the device arrives starts
// on it (loop or not, at its latest volume), what was stopped does not, and the pause carries over.
TEST_F(DeferredDeviceTest, TheDeviceTakesOverWhatWasAskedForMeanwhile) {
    std::string error;
    EXPECT_EQ(backend_.LoadClip(Path("missing.ogg"), error), -1);
    const int music = backend_.LoadClip(Path("music.ogg"), error);
    const int honk = backend_.LoadClip(Path("honk.ogg"), error);
    ASSERT_EQ(music, 0);
    ASSERT_EQ(honk, 1);
    const int musicChannel = backend_.AddChannel(), honkChannel = backend_.AddChannel();
    const int stoppedChannel = backend_.AddChannel();
    backend_.Play(musicChannel, music, Path("music.ogg"), true, 0.5f);
    backend_.SetVolume(musicChannel, 0.25f);
    backend_.Play(honkChannel, honk, Path("honk.ogg"), false, 1);
    backend_.Play(stoppedChannel, honk, Path("honk.ogg"), false, 1);
    backend_.Stop(stoppedChannel);
    backend_.SetPaused(true);
    EXPECT_TRUE(backend_.IsPlaying(musicChannel));
    EXPECT_FALSE(backend_.IsPlaying(stoppedChannel));

    auto device = std::make_unique<FakeDevice>();
    FakeDevice& fake = *device;
    backend_.Attach(std::move(device));
    EXPECT_EQ(fake.clips, 2);
    EXPECT_EQ(fake.channels, 3);
    EXPECT_TRUE(fake.paused());
    ASSERT_EQ(fake.played.size(), 2u);
    EXPECT_EQ(fake.played[0].channel, musicChannel);
    EXPECT_EQ(fake.played[0].clip, 100);
    EXPECT_TRUE(fake.played[0].loop);
    EXPECT_FLOAT_EQ(fake.played[0].volume, 0.25f);
    EXPECT_EQ(fake.played[1].channel, honkChannel);
    EXPECT_EQ(fake.played[1].clip, 101);
    EXPECT_FALSE(fake.played[1].loop);

    // From now on calls go to the device, with its own clip numbers.
    const int late = backend_.LoadClip(Path("honk.ogg"), error);
    EXPECT_EQ(late, 2);
    backend_.Play(honkChannel, late, Path("honk.ogg"), false, 1);
    EXPECT_EQ(fake.played.back().clip, 102);
    backend_.Stop(musicChannel);
    EXPECT_EQ(fake.stopped, std::vector<int>{musicChannel});
    EXPECT_EQ(backend_.AddChannel(), 3);
    EXPECT_EQ(fake.channels, 4);
}

// A clip that was there while the device opened but cannot be loaded by it is reported by name and plays
// nothing; the other clips keep their numbers.
TEST_F(DeferredDeviceTest, AClipTheDeviceCannotLoadPlaysNothing) {
    std::string error;
    const int gone = backend_.LoadClip(Path("vanished.ogg"), error);
    const int honk = backend_.LoadClip(Path("honk.ogg"), error);
    const int a = backend_.AddChannel(), b = backend_.AddChannel();
    backend_.Play(a, gone, Path("vanished.ogg"), true, 1);
    backend_.Play(b, honk, Path("honk.ogg"), true, 1);
    LogCapture log;
    auto device = std::make_unique<FakeDevice>();
    FakeDevice& fake = *device;
    backend_.Attach(std::move(device));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find("vanished.ogg"), std::string::npos);
    ASSERT_EQ(fake.played.size(), 1u);
    EXPECT_EQ(fake.played[0].clip, 100);
    backend_.Play(a, gone, Path("vanished.ogg"), false, 1);
    EXPECT_EQ(fake.played.size(), 1u);
}
