// The sound manager: music changes by fades of 0.02 a frame, one music-volume sequence,
// the mute switches and the shared effects player.
#include <gtest/gtest.h>

#include "platform/audio/sound_manager.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

// Checks the sound manager frame by frame, reading the volume and clip of its music source and the
// voice count of the mixer. SetUp adds an audio system to the engine and then creates the manager,
// and the tests reach both through raw pointers. A fade takes its first step inside the call that
// starts it, so a call followed by n frames makes n + 1 steps of 0.02.
class SoundManagerTest : public testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    audio = &engine->AddSystem(std::make_unique<AudioSystem>(true));
    manager = CreateSoundManager(*engine);
    ASSERT_TRUE(manager);
  }
  float volume() const { return manager->_music->volume; }
  AudioSystem* audio = nullptr;
  SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, ChangingMusicFromSilenceFadesTheClipInOverFiftyFrames) {
  EXPECT_EQ(CreateSoundManager(*engine), manager) << "one per run";
  manager->ChangeMusic(manager->menuMusic);
  // The change runs at once up to its first frame wait: the first step is taken now.
  EXPECT_EQ(manager->_music->clip, manager->menuMusic);
  EXPECT_TRUE(manager->_music->isPlaying());
  EXPECT_NEAR(volume(), 0.02f, 1e-4f);
  // With the step taken in the call this makes 25 steps, and 25 x 0.02 = 0.5.
  Frames(24);
  EXPECT_NEAR(volume(), 0.5f, 1e-3f);
  Frames(20);
  EXPECT_LT(volume(), 1.0f);
  Frames(8);  // about fifty frames in all
  EXPECT_FLOAT_EQ(volume(), 1.0f);
  EXPECT_FALSE(manager->musicChanging());
}

TEST_F(SoundManagerTest, ASecondChangeAbandonsTheFirstAndFadesFromWhereItStands) {
  manager->ChangeMusic(manager->menuMusic);
  Frames(60);
  manager->ChangeMusic(manager->inGameMusic[0]);
  // Ten steps down from full volume, one in the call and nine here: 1 - 10 x 0.02 = 0.8.
  Frames(9);
  EXPECT_NEAR(volume(), 0.8f, 1e-3f);
  manager->ChangeMusic(manager->inGameMusic[1]);
  EXPECT_NEAR(volume(), 0.78f, 1e-3f) << "fades on down from 0.8";
  EXPECT_EQ(manager->_music->clip, manager->menuMusic) << "the old track until it is silent";
  // Silence is 39 steps below 0.78, so 45 frames carry the fade past the swap of clips.
  Frames(45);
  EXPECT_EQ(manager->_music->clip, manager->inGameMusic[1]) << "the first change never happened";
  Frames(60);
  EXPECT_FLOAT_EQ(volume(), 1.0f);
}

TEST_F(SoundManagerTest, TheWinDimHoldsEvenWhenItCutsIntoAFadeIn) {
  manager->ChangeMusic(manager->inGameMusic[0]);
  // 21 steps bring the volume to 0.42, above the 0.2 asked for next, so the dim has to turn a rise
  // into a fall.
  Frames(20);  // fading in, at 0.2 on the way up
  manager->ChangeMusicVolume(0.2f);
  Frames(100);
  EXPECT_NEAR(volume(), 0.2f, 1e-4f) << "the dim is the last word";
  manager->ChangeMusicVolume(5);
  EXPECT_FLOAT_EQ(manager->musicTarget(), 1.0f) << "clamped";
  // A dim asked during the fade-out of a change still lets the new track come in.
  manager->ChangeMusic(manager->menuMusic);
  Frames(3);
  manager->ChangeMusicVolume(0.2f);
  Frames(100);
  EXPECT_EQ(manager->_music->clip, manager->menuMusic);
  EXPECT_NEAR(volume(), 0.2f, 1e-4f);
}

TEST_F(SoundManagerTest, MutedEffectsPlayNothingAndMutedMusicGoesOnSilently) {
  manager->PlaySound(manager->tankExplosion, 0.6f);
  EXPECT_EQ(audio->mixer().voiceCount(), 1);
  manager->MuteSound(true);
  EXPECT_TRUE(EffectsMuted());
  PlayManagedSound(manager->tankExplosion);
  EXPECT_EQ(audio->mixer().voiceCount(), 1);
  EXPECT_TRUE(audio->mixer().busMuted(AudioBus::Effects)) << "enemies' own players go quiet too";

  manager->ChangeMusic(manager->menuMusic);
  manager->MuteMusic(true);
  Frames(60);
  EXPECT_TRUE(manager->_music->isPlaying());
  EXPECT_TRUE(manager->musicMuted());
  manager->PlaySting(manager->winSting);
  // The voice added since the last count is the music's, which plays on while muted; a sting let
  // through would make three.
  EXPECT_EQ(audio->mixer().voiceCount(), 2) << "no sting while the music is off";
  manager->MuteMusic(false);
  manager->PlaySting(manager->winSting);
  EXPECT_EQ(audio->mixer().voiceCount(), 3);
}

TEST_F(SoundManagerTest, BattleTracksArePickedFromTheListWithoutTouchingTheBattleRandom) {
  ASSERT_EQ(manager->inGameMusic.size(), 2u);
  float before = engine->random().value();
  // The new engine starts its random sequence again, so after forty picks its first draw must
  // equal the one taken above.
  NewEngine();
  audio = &engine->AddSystem(std::make_unique<AudioSystem>(true));
  manager = CreateSoundManager(*engine);
  bool seen[2] = {false, false};
  for (int i = 0; i < 40; ++i) {
    auto clip = manager->PickBattleMusic();
    // The comparison serves as the index: false marks slot 0, true marks slot 1.
    seen[clip == manager->inGameMusic[1]] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  EXPECT_EQ(engine->random().value(), before);
}

}  // namespace
}  // namespace ts
