/*
 * Checks how AudioManager plays, stops and looks up named sounds, using the calls recorded by the
 * audio module's null backend. The fixture starts in an empty scene, where the tests create a
 * manager, mostly through Spawn; a second scene spawns its own manager when loaded. Calls turns
 * recorded channels back into catalogue indices, so the expectations are positions in kCatalogue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "platform/assets/asset_paths.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace {

using engine::AudioCall;

class AudioManagerTest : public ::testing::Test {
  protected:
    AudioManagerTest() {
        engine_.RegisterScene(0, {"A", nullptr, [](engine::Scene&) {}});
        engine_.RegisterScene(1,
                              {"B", nullptr, [this](engine::Scene& s) { second_ = &Spawn(s, {"winSfx"}); }});
        engine_.LoadSceneNow(0);
    }

    // Gives null when neither an .ogg nor a .wav file is found under that name.
    std::shared_ptr<const engine::AudioClip> Clip(const std::string& name) {
        auto file = engine::ResolveAssetPath("sounds/" + name, {".ogg", ".wav"});
        return file ? audio_.LoadClip(*file) : nullptr;
    }

    AudioManager& Spawn(engine::Scene& scene, const std::vector<std::string>& names) {
        engine::SceneObject& o = scene.CreateObject("AudioManager");
        o.SetActive(false);  // the catalogue is authored before the manager's creation
        auto& m = o.AddComponent<AudioManager>();
        m.musicMixerGroup = &audio_.musicGroup();
        m.soundEffectsMixerGroup = &audio_.sfxGroup();
        for (const std::string& n : names) {
            Sound s;
            s.clipName = n;
            // Two names borrow another file: "dupe" uses the clip of "winSfx" and "music" uses
            // "musicLoop". The rest are their own file names.
            s.audioClip = Clip(n == "dupe" ? "winSfx" : n == "music" ? "musicLoop" : n);
            s.audioType = n == "music" ? Sound::AudioTypes::music : Sound::AudioTypes::soundEffect;
            s.isLoop = n == "music";
            m.sounds.push_back(std::move(s));
        }
        o.SetActive(true);
        return m;
    }

    // Recorded calls of one kind, as catalogue entry indices of the live manager.
    std::vector<int> Calls(AudioCall::Kind kind) {
        std::vector<int> out;
        for (const AudioCall& c : audio_.nullBackend()->calls()) {
            if (c.kind != kind) continue;
            const auto& sounds = AudioManager::Instance()->sounds;
            // A call on a channel that belongs to no entry of the live manager adds nothing to the
            // result, so calls from another manager's sources would not show up here.
            for (size_t i = 0; i < sounds.size(); ++i)
                if (sounds[i].source && sounds[i].source->index() == c.channel)
                    out.push_back(static_cast<int>(i));
        }
        return out;
    }

    engine::Engine engine_;
    // Members are initialised in the order they are declared, so this must stay below engine_, to
    // which the module is added. Both are ready before the constructor body loads the first scene.
    engine::Audio& audio_ = engine_.AddModule<engine::Audio>(engine_);
    // Shows only that the second scene was built. The manager it points to removes itself, so test
    // it for null but do not read through it.
    AudioManager* second_ = nullptr;
};

// The order is part of the tests: 0 to 4 are the vehicle sounds, 9 is the music, and "winSfx"
// stands at both 6 and 11. A name inserted in the middle shifts the expected indices.
const std::vector<std::string> kCatalogue = {"carEngineSfx", "policeSfx", "motorcycleSfx", "fireSfx",
                                             "ambulanceSfx", "crashSfx",  "winSfx",        "loseSfx",
                                             "humanSfx",     "music",     "dupe",          "winSfx"};

TEST_F(AudioManagerTest, PlayRestartsAndStopAllStopsOnlyTheVehicleSounds) {
    AudioManager& m = Spawn(engine_.activeScene(), kCatalogue);
    ASSERT_EQ(AudioManager::Instance(), &m);
    m.Play("motorcycleSfx");
    m.Play("motorcycleSfx");
    // The second Play of a sound already started must reach the backend as well, hence index 2
    // twice.
    EXPECT_EQ(Calls(AudioCall::Kind::Play), (std::vector<int>{2, 2}));
    m.Play("music");
    m.Play("winSfx");
    audio_.nullBackend()->ClearCalls();

    m.StopAll();
    // All five vehicle entries get a stop, in catalogue order, although only index 2 had been
    // started.
    EXPECT_EQ(Calls(AudioCall::Kind::Stop), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(m.sounds[9].source->isPlaying());  // music
    EXPECT_TRUE(m.sounds[6].source->isPlaying());  // winSfx
    EXPECT_FALSE(m.sounds[2].source->isPlaying());
}

TEST_F(AudioManagerTest, OnlyTheFirstEntryOfANameIsReached) {
    AudioManager& m = Spawn(engine_.activeScene(), kCatalogue);
    m.Play("winSfx");
    m.Stop("winSfx");
    // Index 11 has the same name, and index 10 the same clip, yet neither may appear.
    EXPECT_EQ(Calls(AudioCall::Kind::Play), (std::vector<int>{6}));
    EXPECT_EQ(Calls(AudioCall::Kind::Stop), (std::vector<int>{6}));
}

TEST_F(AudioManagerTest, AMissAnyCaseLogsAndTouchesNothing) {
    AudioManager& m = Spawn(engine_.activeScene(), kCatalogue);
    engine::LogCapture log;
    // Differs from the catalogue's "winSfx" only in its first letter, so this pins the lookup as
    // case-sensitive.
    m.Play("WinSfx");
    m.Stop("nothing");
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Sound: WinSfx does NOT exists!"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Sound: nothing does NOT exists!"), 1);
    EXPECT_TRUE(audio_.nullBackend()->calls().empty());
}

TEST_F(AudioManagerTest, TheFirstManagerSurvivesLoadsAndLaterCopiesRemoveThemselves) {
    AudioManager& first = Spawn(engine_.activeScene(), kCatalogue);
    // Taken before the load, so that a channel left behind by the removed copy would show as a
    // higher count.
    const int channels = audio_.channelCount();
    first.sounds[9].playOnStart = true;  // no effect after creation
    engine_.LoadSceneNow(1);
    // One full frame runs before the checks, so that the copy's removal is done by then.
    engine_.Tick();
    ASSERT_NE(second_, nullptr);
    EXPECT_EQ(AudioManager::Instance(), &first);
    // Rules out both managers: the copy is gone, and the survivor does not live in the newly
    // loaded scene.
    EXPECT_EQ(engine_.activeScene().Find("AudioManager"), nullptr);
    EXPECT_EQ(audio_.channelCount(), channels);
    // The survivor must still be able to play after the scene it was created in was replaced.
    first.Play("crashSfx");
    EXPECT_EQ(Calls(AudioCall::Kind::Play), (std::vector<int>{5}));
}

TEST_F(AudioManagerTest, EntriesMarkedToPlayOnStartBeginAtCreation) {
    engine::Scene& scene = engine_.activeScene();
    engine::SceneObject& o = scene.CreateObject("Holder");
    // Held inactive while the entry is filled in, because playOnStart is acted on at creation,
    // when the object is activated below.
    o.SetActive(false);
    auto& m = o.AddComponent<AudioManager>();
    m.musicMixerGroup = &audio_.musicGroup();
    m.soundEffectsMixerGroup = &audio_.sfxGroup();
    Sound music;
    music.clipName = "music";
    music.audioClip = Clip("musicLoop");
    music.audioType = Sound::AudioTypes::music;
    music.isLoop = true;
    music.playOnStart = true;
    m.sounds.push_back(music);
    o.SetActive(true);
    // An assertion that ends the test on failure, since the next line reads the first element.
    ASSERT_EQ(audio_.nullBackend()->calls().size(), 1u);
    const AudioCall& call = audio_.nullBackend()->calls()[0];
    EXPECT_EQ(call.kind, AudioCall::Kind::Play);
    EXPECT_TRUE(call.loop);
    EXPECT_EQ(m.sounds[0].source->outputAudioMixerGroup(), &audio_.musicGroup());
}

}  // namespace
