#include "audio/sound_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/image.h"
#include "progress/util/data_utils.h"
#include "support/level_fixture.h"
#include "support/prefs_on_disk.h"

namespace {

using engine::AudioMixer;
using engine::PrefsStore;
using Util::DataUtils;

// One run of the app: an engine with audio and sprites over a store in dir, and the settings
// component (with its two icons) in a scene.
struct AppRun {
    explicit AppRun(const std::string& dir, float authoredMusicDb = 0, float authoredSoundDb = 0) {
        EXPECT_TRUE(store.Open(dir));
        PrefsStore::Install(&store);
        audio.mixer().SetFloat(AudioMixer::kMusicVolume, authoredMusicDb);
        audio.mixer().SetFloat(AudioMixer::kSfxVolume, authoredSoundDb);
        engine.RegisterScene(
            0, {"Settings", nullptr, [this](engine::Scene& scene) {
                    engine::SceneObject& o = scene.CreateObject("Settings");
                    manager = &o.AddComponent<SoundManager>();
                    manager->musicMixerGroup = &audio.musicGroup();
                    manager->soundEffectsMixerGroup = &audio.sfxGroup();
                    manager->musicImage = &scene.CreateObject("Music").AddComponent<engine::Image>();
                    manager->soundImage = &scene.CreateObject("Sound").AddComponent<engine::Image>();
                }});
        engine.LoadSceneNow(0);
        engine.Tick();
    }
    ~AppRun() { PrefsStore::Install(nullptr); }

    float Music() const { return SoundManager::GetMixerGroupVolume(&audio.musicGroup(), "Music Volume"); }
    float Sound() const {
        return SoundManager::GetMixerGroupVolume(&audio.sfxGroup(), "Sound Effects Volume");
    }
    std::string MusicIcon() const { return manager->musicImage->sprite().path(); }
    std::string SoundIcon() const { return manager->soundImage->sprite().path(); }

    PrefsStore store;
    engine::Engine engine;
    engine::Audio& audio = engine.AddModule<engine::Audio>(engine);
    engine::Assets& assets = engine.AddModule<engine::Assets>();
    SoundManager* manager = nullptr;
};

class SoundManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = (std::filesystem::temp_directory_path() / "sound_manager_XXXXXX").string();
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

constexpr const char* kMusicOn = "Sprites/UI/MainMenu/Setting/ic_music_on";
constexpr const char* kMusicOff = "Sprites/UI/MainMenu/Setting/ic_music_of";
constexpr const char* kSoundOn = "Sprites/UI/MainMenu/Setting/ic_sound_on";
constexpr const char* kSoundOff = "Sprites/UI/MainMenu/Setting/ic_sound_off";

// Full volume mutes; anything else goes to full, so an authored -10 dB takes two presses to mute.
// The icon follows the mixer, and the saved value is the one the mixer holds after the press.
TEST_F(SoundManagerTest, APressFlipsTheSwitchShowsItsIconAndSaves) {
    struct Case {
        float authored;
        int presses;
        float after;
        const char* musicIcon;
        const char* soundIcon;
    } cases[] = {
        {0, 1, -80, kMusicOff, kSoundOff},
        {-80, 1, 0, kMusicOn, kSoundOn},
        {-10, 1, 0, kMusicOn, kSoundOn},
        {-10, 2, -80, kMusicOff, kSoundOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.authored << " dB, " << c.presses << " presses");
        std::filesystem::remove_all(dir_);
        AppRun run(dir_, c.authored, c.authored);
        for (int i = 0; i < c.presses; ++i) {
            run.manager->ChangeSpriteMusicEffect();
            run.manager->ChangeSpriteSoundEffect();
        }
        run.engine.Tick();
        EXPECT_EQ(run.Music(), c.after);
        EXPECT_EQ(run.Sound(), c.after);
        EXPECT_EQ(run.MusicIcon(), c.musicIcon);
        EXPECT_EQ(run.SoundIcon(), c.soundIcon);
        // Flushed at once: what is on disk now already holds the choice.
        auto disk = prefs_on_disk::Open(dir_);
        EXPECT_EQ(disk->GetFloat(DataUtils::MusicVolumeKey, 1), c.after);
        EXPECT_EQ(disk->GetFloat(DataUtils::SoundEffectsVolumeKey, 1), c.after);
    }
}

// A first run writes nothing and leaves the authored levels; a choice made in one run holds in the
// next from its first frame; an out-of-range saved value is clamped into the switch's range.
TEST_F(SoundManagerTest, SavedChoicesHoldAcrossRuns) {
    {
        AppRun first(dir_, -10, -10);
        EXPECT_EQ(first.Music(), -10);
        EXPECT_EQ(first.MusicIcon(), kMusicOn);
        EXPECT_FALSE(first.store.HasKey(DataUtils::MusicVolumeKey));
        first.manager->ChangeSpriteMusicEffect();
        first.manager->ChangeSpriteMusicEffect();  // -10 -> 0 -> -80
    }
    {
        AppRun second(dir_);
        EXPECT_EQ(second.Music(), -80);
        EXPECT_EQ(second.Sound(), 0);
        EXPECT_EQ(second.MusicIcon(), kMusicOff);
        second.store.SetFloat(DataUtils::SoundEffectsVolumeKey, -200);
        second.store.Save();
    }
    engine::LogCapture log;
    AppRun third(dir_);
    EXPECT_EQ(third.Sound(), -80);
    EXPECT_TRUE(log.Contains("SoundEffectsVolumeKey"));
}

// A run that starts in the level scene applies the saved volumes before its first frame.
TEST(SoundSettingsInTheLevelTest, SavedVolumesApplyWhenARunStartsOnALevel) {
    testing_support::LevelFixture f;
    f.store.SetFloat(DataUtils::MusicVolumeKey, -80);
    f.AddLevel({});
    content::RegisterLevelScene(f.engine, f.data, testing_support::ExactSettings());
    f.engine.LoadSceneNow(1);
    float music = 0;
    ASSERT_TRUE(f.audio.mixer().GetFloat(AudioMixer::kMusicVolume, music));
    EXPECT_EQ(music, -80);
}

}  // namespace
