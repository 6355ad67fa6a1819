// The player's sound switches and volumes, the click sounds and the on/off widget.
#include <gtest/gtest.h>

#include "platform/audio/sound_manager.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_build.h"
#include "screens/common/sound_settings.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

// Runs the settings against a real audio system, so a test can follow one change through the
// settings object, the stored preference, the sound manager and the mixer.
class SoundSettingsTest : public testing::EngineFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first because Start adds its systems to the engine.
    EngineFixture::SetUp();
    Start();
  }
  void Start() {
    audio = &engine->AddSystem(std::make_unique<AudioSystem>(true));
    settings = CreateSoundAndSettings(*engine);
    ASSERT_TRUE(settings && SoundManager::instance);
    Frames(1);
  }
  // Stands in for quitting and launching again. Start must follow NewEngine to point audio and
  // settings at the new engine's objects, while stored preferences carry over.
  void Restart() {
    NewEngine();
    Start();
  }
  AudioSystem* audio = nullptr;
  SettingsManager* settings = nullptr;
};

TEST_F(SoundSettingsTest, EverySettingPersistsAcrossARestartAndIsAppliedAtStart) {
  EXPECT_TRUE(settings->isMusic());
  EXPECT_TRUE(settings->isSound());
  EXPECT_FALSE(settings->isLowGraphic());
  settings->SetMusic(false);
  settings->SetSound(false);
  settings->SetLowGraphic(true);
  settings->SetControlMirror(true);
  settings->SetMusicVolume(0.3f);
  settings->SetSoundVolume(1.7f);
  // The fallback of 1 is the opposite of the expected value, so a key that was never written fails
  // the check.
  EXPECT_EQ(PlayerPrefs::GetInt("music_enabled", 1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("sound_enabled", 1), 0);

  // No setter runs between here and the checks below, so the muted state and bus volumes can come
  // only from what was stored.
  Restart();
  EXPECT_FALSE(settings->isMusic());
  EXPECT_FALSE(settings->isSound());
  EXPECT_TRUE(settings->isLowGraphic());
  EXPECT_TRUE(settings->isControlMirror());
  EXPECT_FLOAT_EQ(settings->musicVolume(), 0.3f);
  EXPECT_FLOAT_EQ(settings->soundVolume(), 1.0f) << "clamped when set";
  EXPECT_TRUE(SoundManager::instance->musicMuted());
  EXPECT_TRUE(SoundManager::instance->soundMuted());
  EXPECT_FLOAT_EQ(audio->mixer().busVolume(AudioBus::Music), 0.3f);
  // The interface bus follows the sound switch, not the music one.
  EXPECT_TRUE(audio->mixer().busMuted(AudioBus::Interface));

  // Music and effects are apart: effects back on leaves the music off.
  settings->SetSound(true);
  EXPECT_FALSE(SoundManager::instance->soundMuted());
  EXPECT_TRUE(SoundManager::instance->musicMuted());
}

// Music plays from two sources, one on the Sound object and one on the SoundManager. The switch
// has to reach both, and must leave the source for effects unmuted.
TEST_F(SoundSettingsTest, TurningMusicOffMutesBothMusicPlayersAtOnce) {
  Sound* sound = SettingsManager::SoundPlayer();
  ASSERT_TRUE(sound && sound->_music);
  EXPECT_FLOAT_EQ(sound->_music->volume, 0.2f);
  EXPECT_TRUE(sound->_music->loop);
  settings->SetMusic(false);
  EXPECT_TRUE(sound->_music->mute);
  EXPECT_TRUE(SoundManager::instance->_music->mute);
  EXPECT_FALSE(sound->_sound->mute);
}

// A playable kind adds exactly one voice to the mixer. A kind without a sound adds none and logs
// an error naming it.
TEST_F(SoundSettingsTest, ClicksPlayTheirKindAndUnknownKindsOrMissingClipsSayWhy) {
  Sound* sound = SettingsManager::SoundPlayer();
  struct Case {
    TapSfxType kind;
    bool plays;
    const char* error;
  } cases[] = {{TapSfxType::Button, true, nullptr},
               {TapSfxType::NewSound, true, nullptr},
               {TapSfxType::None, false, "Unknown tap sfx: None"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(TapSfxTypeName(c.kind));
    // Clearing the log keeps an error from an earlier case from satisfying this one.
    log.Clear();
    RectTransform* rt = MakeRect(*engine, engine->CreateObject("Canvas")->transform(), "Button", {}, {}, {}, {10, 10});
    Button* button = rt->gameObject().AddComponent<Button>();
    rt->gameObject().AddComponent<UIButtonSound>()->_soundEffect = c.kind;
    Frames(1);
    // Counting from the current number of voices means sounds already playing do not affect the
    // result.
    const int before = audio->mixer().voiceCount();
    button->onClick.Invoke();
    EXPECT_EQ(audio->mixer().voiceCount(), before + (c.plays ? 1 : 0));
    if (c.error) EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
    // Gives the click time to finish, as the last check in this test expects no voices at all.
    Seconds(1);
  }
  // Takes the clip away so that a known kind has nothing to play, which is a different error from
  // an unknown kind.
  sound->_button = nullptr;
  log.Clear();
  sound->PlaySound(TapSfxType::Button);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no clip for Button"));
  // With the sound switched off the clicks are silent.
  settings->SetSound(false);
  // NewSound played in the loop above, so silence here comes from the switch.
  sound->PlaySound(TapSfxType::NewSound);
  EXPECT_EQ(audio->mixer().voiceCount(), 0);
}

// Music is turned off before the rows are built, so the two switches must start in different
// states: a widget that ignored its setting would fail on one of them.
TEST_F(SoundSettingsTest, SwitchShowsItsSettingAndAClickFlipsAndStoresIt) {
  settings->SetMusic(false);
  Transform& canvas = engine->CreateObject("Canvas")->transform();
  BuildSoundSettingsRows(*engine, canvas, 0);
  Frames(1);
  auto* music = engine->Find("SwitchMusic")->GetComponent<SwitchSettingsElement>();
  auto* sound = engine->Find("SwitchSound")->GetComponent<SwitchSettingsElement>();
  ASSERT_TRUE(music && sound);
  EXPECT_FALSE(music->value);
  EXPECT_FALSE(music->filledArea->activeSelf());
  // The handle sits at the left edge (anchor 0) when off and at the right edge (anchor 1) when on.
  EXPECT_FLOAT_EQ(music->handle->anchorMin.x, 0);
  EXPECT_TRUE(sound->value);
  EXPECT_FLOAT_EQ(sound->handle->anchorMax.x, 1);

  // One click has to change the widget, the stored preference and the sound manager together.
  music->onClick.Invoke();
  EXPECT_TRUE(music->value);
  EXPECT_TRUE(music->filledArea->activeSelf());
  EXPECT_FLOAT_EQ(music->handle->anchorMax.x, 1);
  EXPECT_EQ(PlayerPrefs::GetInt("music_enabled", 0), 1);
  EXPECT_FALSE(SoundManager::instance->musicMuted());

  auto* slider = engine->Find("SliderSoundVolume")->GetComponent<Slider>();
  // Moving the slider takes the same path as a player's drag would need: 0.25 is stored and
  // reaches the effects bus at once, without a restart.
  slider->SetValue(0.25f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("sound_volume", 1), 0.25f);
  EXPECT_FLOAT_EQ(audio->mixer().busVolume(AudioBus::Effects), 0.25f);
}

}  // namespace
}  // namespace ts
