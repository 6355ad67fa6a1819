#pragma once
// The player's switches and the interface sounds. SettingsManager keeps "music_enabled",
// "sound_enabled", "isLowGraphic", "isControlMirror" and the two volumes in the
// preferences and applies them to the sound manager and the mixer's buses; its `Sound`
// plays the click sounds on the interface bus. Buttons that click carry UIButtonSound;
// on/off rows are SwitchSettingsElement.
#include <memory>
#include <string>

#include "platform/audio/audio_system.h"
#include "platform/component.h"
#include "platform/engine_value.h"
#include "platform/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace ts {

enum class TapSfxType { None = 0, Button = 1, NewSound = 2 };
const char* TapSfxTypeName(TapSfxType t);

enum class SwitchSettingsType { Unknown = 0, Music = 1, Sound = 2, Graphic = 3, ControlMirror = 4, Vibration = 5, Analytics = 6 };

/// The click sounds and the interface's own players.
class Sound : public Behaviour<Sound> {
 public:
  static constexpr const char* MUSIC_ENABLED = "music_enabled";
  static constexpr const char* SOUND_ENABLED = "sound_enabled";
  std::shared_ptr<const AudioClip> _button, _NewSound;
  Ref<AudioSource> _music, _sound;

  /// Adds the two players (music: volume 0.2, looping) and applies both switches.
  void Init();
  /// "no clip for <kind>" for a kind without a clip; "Unknown tap sfx: <kind>" for any
  /// other kind than Button and NewSound.
  void PlaySound(TapSfxType type);
  void UpdateSound();
  void UpdateMusic();
  const char* typeName() const override { return "Sound"; }
};

class SettingsManager : public Behaviour<SettingsManager> {
 public:
  static inline EngineSlot<SettingsManager> instance;
  static constexpr const char* MUSIC_VOLUME = "music_volume";
  static constexpr const char* SOUND_VOLUME = "sound_volume";
  Ref<Sound> _sound;

  bool isMusic() const { return _isMusic; }
  bool isSound() const { return _isSound; }
  bool isLowGraphic() const { return _isLowGraphic; }
  bool isControlMirror() const { return _isControlMirror; }
  /// Stores the switch (1 or 0) and applies it at once.
  void SetMusic(bool on);
  void SetSound(bool on);
  /// Stored only.
  void SetLowGraphic(bool on);
  void SetControlMirror(bool on);
  /// The player's consent to analytics ("analytics_enabled", default on): off, nothing
  /// is written.
  bool isAnalytics() const;
  void SetAnalytics(bool on);
  /// 0..1 (clamped), stored and applied to the music bus / the effects and interface buses.
  float musicVolume() const { return _musicVolume; }
  float soundVolume() const { return _soundVolume; }
  void SetMusicVolume(float v);
  void SetSoundVolume(float v);
  /// The setting a switch of `type` shows; false for Unknown and the unused kind.
  bool Get(SwitchSettingsType type) const;
  void Set(SwitchSettingsType type, bool on);

  /// The manager's Sound, or nullptr.
  static Sound* SoundPlayer();

  void Awake() override;
  void OnDestroy() override;
  const char* typeName() const override { return "SettingsManager"; }

 private:
  void ApplyVolumes();
  bool _isMusic = true, _isSound = true, _isLowGraphic = false, _isControlMirror = false;
  float _musicVolume = 1, _soundVolume = 1;
};

/// On its object's button (or the first button among its children), a click plays
/// `_soundEffect` through the settings' Sound.
class UIButtonSound : public Behaviour<UIButtonSound> {
 public:
  TapSfxType _soundEffect = TapSfxType::Button;
  void Start() override;
  const char* typeName() const override { return "UIButtonSound"; }

 private:
  bool hooked_ = false;
};

/// An on/off switch: the filled area shows when on, the knob sits at the right (on) or
/// the left (off). A click flips it and writes the setting named by `switchType`.
class SwitchSettingsElement : public Behaviour<SwitchSettingsElement, Button> {
 public:
  bool value = false;
  Ref<GameObject> filledArea;
  Ref<RectTransform> handle;
  SwitchSettingsType switchType = SwitchSettingsType::Unknown;

  void Start() override;
  void ChangeValue();
  void Redraw();
  const char* typeName() const override { return "SwitchSettingsElement"; }

 private:
  bool hooked_ = false;
};

/// The settings panel's rows under `parent` (top to bottom from `top`, 70 units apart):
/// "SwitchMusic", "SwitchSound", the sliders "SliderMusicVolume", "SliderSoundVolume"
/// and "SwitchAnalytics", each showing the stored setting and writing it when changed.
void BuildSoundSettingsRows(Engine& engine, Transform& parent, float top);

/// The sound manager, the settings manager and its Sound, on objects surviving scene
/// loads, with the stored switches applied; the existing ones when there are.
SettingsManager* CreateSoundAndSettings(Engine& engine);

}  // namespace ts
