/*
 * Keeps the player's sound, music, graphics, control and analytics choices in PlayerPrefs and
 * carries the audio ones to the players, the mixer and SoundManager. A switch travels from a click
 * through ChangeValue and Set to a setter, which stores it and, for music and sound, has Sound
 * read the stored value back. The volumes skip Sound and go straight to the mixer buses.
 * Sound::Init has to run before clicks can be heard, and SettingsManager::Awake calls it. The row
 * builders at the end connect switches and sliders to the same setters.
 */
#include "screens/common/sound_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/sound_manager.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/singleton.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_build.h"
#include "screens/common/screen_widgets.h"

namespace ts {

const char* TapSfxTypeName(TapSfxType t) {
  switch (t) {
    case TapSfxType::None: return "None";
    case TapSfxType::Button: return "Button";
    case TapSfxType::NewSound: return "NewSound";
  }
  return "Unknown";
}

// ------------------------------------------------------------------ Sound
void Sound::Init() {
  AudioSource* sound = gameObject().AddComponent<AudioSource>();
  sound->bus = AudioBus::Interface;
  sound->priority = AudioPriority::kInterface;
  _sound = sound;
  AudioSource* music = gameObject().AddComponent<AudioSource>();
  music->bus = AudioBus::Music;
  music->priority = AudioPriority::kMusic;
  music->volume = 0.2f;
  music->loop = true;
  _music = music;
  // Both sources must exist by now: the update methods skip a null source, so calling them earlier
  // would leave the new players with their default mute state.
  UpdateSound();
  UpdateMusic();
}

// Picks the clip by kind and plays it as a one-shot, so quick clicks can overlap. An unknown kind
// or a missing clip is logged and nothing plays; a missing source is passed over silently.
void Sound::PlaySound(TapSfxType type) {
  std::shared_ptr<const AudioClip> clip;
  switch (type) {
    case TapSfxType::Button: clip = _button; break;
    case TapSfxType::NewSound: clip = _NewSound; break;
    default: Log::Error(std::string("Unknown tap sfx: ") + TapSfxTypeName(type)); return;
  }
  if (!clip) {
    Log::Error(std::string("no clip for ") + TapSfxTypeName(type));
    return;
  }
  if (_sound) _sound->PlayOneShot(clip);
}

// Reads the preference, not SettingsManager's field, so the new value must be stored before this
// is called. A key that was never written counts as 1, meaning not muted. The mute goes to this
// source, the whole Interface bus and SoundManager, each only if it exists.
void Sound::UpdateSound() {
  const bool mute = PlayerPrefs::GetInt(SOUND_ENABLED, 1) == 0;
  if (_sound) _sound->mute = mute;
  if (AudioSystem* a = AudioSystem::Current()) a->mixer().SetBusMuted(AudioBus::Interface, mute);
  if (SoundManager* m = SoundManager::instance) m->MuteSound(mute);
}

void Sound::UpdateMusic() {
  const bool mute = PlayerPrefs::GetInt(MUSIC_ENABLED, 1) == 0;
  if (_music) _music->mute = mute;
  if (SoundManager* m = SoundManager::instance) m->MuteMusic(mute);
}

// ------------------------------------------------------------------ SettingsManager
namespace {
float StoredVolume(const char* key) {
  float v = PlayerPrefs::GetFloat(key, 1);
  // The finite check comes first because clamping a NaN gives NaN again. A stored 1.7 becomes 1,
  // -0.2 becomes 0, and NaN or infinity becomes full volume.
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}
}  // namespace

void SettingsManager::Awake() {
  // A second manager stops here, before it reads preferences or adds players of its own.
  if (!ClaimPersistentInstance(instance, *this)) return;
  _isMusic = PlayerPrefs::GetInt(Sound::MUSIC_ENABLED, 1) == 1;
  _isSound = PlayerPrefs::GetInt(Sound::SOUND_ENABLED, 1) == 1;
  _isLowGraphic = PlayerPrefs::GetInt("isLowGraphic", 0) > 0;
  _isControlMirror = PlayerPrefs::GetInt("isControlMirror", 0) > 0;
  _musicVolume = StoredVolume(MUSIC_VOLUME);
  _soundVolume = StoredVolume(SOUND_VOLUME);
  Sound* sound = _sound.get();
  // CreateSoundAndSettings hands over a Sound that already has its clips. One added here has none,
  // so PlaySound would only log for it.
  if (!sound) sound = gameObject().AddComponent<Sound>();
  _sound = sound;
  sound->Init();
  ApplyVolumes();
}

void SettingsManager::OnDestroy() { ReleaseInstance(instance, *this); }

// Looks the manager up on each call, so callers need not hold a pointer that could outlive it.
// Null when there is no manager or its Sound is gone.
Sound* SettingsManager::SoundPlayer() {
  SettingsManager* m = instance;
  return m ? m->_sound.get() : nullptr;
}

void SettingsManager::SetMusic(bool on) {
  _isMusic = on;
  // Store first: UpdateMusic takes its value from this preference and would otherwise apply the
  // old one. SetSound follows the same order.
  PlayerPrefs::SetInt(Sound::MUSIC_ENABLED, on ? 1 : 0);
  if (_sound) _sound->UpdateMusic();
}

void SettingsManager::SetSound(bool on) {
  _isSound = on;
  PlayerPrefs::SetInt(Sound::SOUND_ENABLED, on ? 1 : 0);
  if (_sound) _sound->UpdateSound();
}

void SettingsManager::SetLowGraphic(bool on) {
  _isLowGraphic = on;
  PlayerPrefs::SetInt("isLowGraphic", on ? 1 : 0);
}

void SettingsManager::SetControlMirror(bool on) {
  _isControlMirror = on;
  PlayerPrefs::SetInt("isControlMirror", on ? 1 : 0);
}

// Read from the preferences on each call, unlike the other switches, which are cached in fields by
// Awake.
bool SettingsManager::isAnalytics() const { return PlayerPrefs::GetInt("analytics_enabled", 1) != 0; }

void SettingsManager::SetAnalytics(bool on) { PlayerPrefs::SetInt("analytics_enabled", on ? 1 : 0); }

void SettingsManager::SetMusicVolume(float v) {
  // The same limits as StoredVolume, so the field, the preference and the bus hold one value
  // within 0..1.
  _musicVolume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
  PlayerPrefs::SetFloat(MUSIC_VOLUME, _musicVolume);
  ApplyVolumes();
}

void SettingsManager::SetSoundVolume(float v) {
  _soundVolume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
  PlayerPrefs::SetFloat(SOUND_VOLUME, _soundVolume);
  ApplyVolumes();
}

// Pushes both volumes every time, whichever one changed. Without an audio system it does nothing;
// the fields and preferences still keep the values. The sound volume drives two buses, so effects
// and clicks stay equally loud.
void SettingsManager::ApplyVolumes() {
  AudioSystem* a = AudioSystem::Current();
  if (!a) return;
  a->mixer().SetBusVolume(AudioBus::Music, _musicVolume);
  a->mixer().SetBusVolume(AudioBus::Effects, _soundVolume);
  a->mixer().SetBusVolume(AudioBus::Interface, _soundVolume);
}

bool SettingsManager::Get(SwitchSettingsType type) const {
  switch (type) {
    case SwitchSettingsType::Music: return _isMusic;
    case SwitchSettingsType::Sound: return _isSound;
    case SwitchSettingsType::Graphic: return _isLowGraphic;
    case SwitchSettingsType::ControlMirror: return _isControlMirror;
    case SwitchSettingsType::Analytics: return isAnalytics();
    default: return false;
  }
}

void SettingsManager::Set(SwitchSettingsType type, bool on) {
  switch (type) {
    case SwitchSettingsType::Music: SetMusic(on); break;
    case SwitchSettingsType::Sound: SetSound(on); break;
    case SwitchSettingsType::Graphic: SetLowGraphic(on); break;
    case SwitchSettingsType::ControlMirror: SetControlMirror(on); break;
    case SwitchSettingsType::Analytics: SetAnalytics(on); break;
    // Unknown and Vibration end here and store nothing, matching Get, which reports false for
    // them.
    default: break;
  }
}

// ------------------------------------------------------------------ widgets
void UIButtonSound::Start() {
  if (hooked_) return;
  Button* button = gameObject().GetComponent<Button>();
  if (!button) button = gameObject().GetComponentInChildren<Button>();
  if (!button) return;
  hooked_ = true;
  // Copied so that the listener does not depend on this component's lifetime. Changing
  // `_soundEffect` after Start therefore has no effect.
  const TapSfxType kind = _soundEffect;
  button->onClick.AddListener([kind] {
    if (Sound* s = SettingsManager::SoundPlayer()) s->PlaySound(kind);
  });
}

// Runs the Button's own Start, then takes the stored setting. With type Unknown or no manager, the
// `value` set beforehand stays and is what gets drawn.
void SwitchSettingsElement::Start() {
  Button::Start();
  if (switchType != SwitchSettingsType::Unknown)
    if (SettingsManager* m = SettingsManager::instance) value = m->Get(switchType);
  if (!hooked_) {
    hooked_ = true;
    // The listener holds a Ref and tests it, so a click arriving after the switch is destroyed
    // does nothing.
    Ref<SwitchSettingsElement> self(this);
    onClick.AddListener([self] {
      if (self) self->ChangeValue();
    });
  }
  Redraw();
}

// Flips the shown value even without a manager; in that case nothing is stored.
void SwitchSettingsElement::ChangeValue() {
  value = !value;
  if (SettingsManager* m = SettingsManager::instance) m->Set(switchType, value);
  Redraw();
}

void SwitchSettingsElement::Redraw() {
  if (filledArea) filledArea->SetActive(value);
  if (handle) {
    // Both anchors share one x, which pins the knob to an edge: 1 is the right (on), 0 the left
    // (off). The y anchors 0 and 1 stretch it over the switch's height.
    const float x = value ? 1.0f : 0.0f;
    handle->anchorMin = {x, 0};
    handle->anchorMax = {x, 1};
    handle->anchoredPosition = {0, 0};
  }
}

namespace {

void RowLabel(Engine& engine, Transform& parent, const std::string& name, const std::string& text, float y) {
  RectTransform* l = MakeRect(engine, parent, name, {0.5f, 1}, {0.5f, 1}, {-130, y}, {260, 56});
  AddText(*l, text, 28, Color::white(), UiTextAlign::MiddleLeft);
}

void SwitchRow(Engine& engine, Transform& parent, const std::string& name, const std::string& label,
               SwitchSettingsType type, float y) {
  RowLabel(engine, parent, name + "Label", label, y);
  RectTransform* rt = MakeRect(engine, parent, name, {0.5f, 1}, {0.5f, 1}, {150, y}, {120, 52});
  AddImage(*rt, "rounded", Color(0, 0, 0, 0.5f), true);
  RectTransform* fill = MakeFill(engine, rt->transform(), "Filled");
  AddImage(*fill, "rounded", ScreenStyle::kPrimary);
  RectTransform* knob = MakeRect(engine, rt->transform(), "Handle", {1, 0}, {1, 1}, {}, {52, 0});
  AddImage(*knob, "circle", Color::white());
  auto* sw = rt->gameObject().AddComponent<SwitchSettingsElement>();
  // Start reads the type and draws through these two references, so they must be filled in before
  // it runs.
  sw->switchType = type;
  sw->filledArea = &fill->gameObject();
  sw->handle = knob;
  rt->gameObject().AddComponent<UIButtonSound>();
}

void VolumeRow(Engine& engine, Transform& parent, const std::string& name, const std::string& label, bool music,
               float y) {
  RowLabel(engine, parent, name + "Label", label, y);
  RectTransform* bar = MakeRect(engine, parent, name, {0.5f, 1}, {0.5f, 1}, {150, y}, {220, 22});
  RectTransform* back = MakeFill(engine, bar->transform(), "Background");
  AddImage(*back, "rounded", Color(0, 0, 0, 0.55f), true);
  RectTransform* fill = MakeFill(engine, bar->transform(), "Fill");
  AddImage(*fill, "rounded", ScreenStyle::kPrimary);
  RectTransform* knob = MakeRect(engine, bar->transform(), "Handle", {1, 0}, {1, 1}, {}, {30, 14});
  AddImage(*knob, "circle", Color::white());
  auto* slider = bar->gameObject().AddComponent<Slider>();
  slider->fillRect = fill;
  slider->handleRect = knob;
  SettingsManager* m = SettingsManager::instance;
  // Set without notifying, so that building the panel does not write the preference again. Without
  // a manager the slider shows full volume.
  slider->SetValueWithoutNotify(m ? (music ? m->musicVolume() : m->soundVolume()) : 1.0f);
  slider->onValueChanged.AddListener([music](float v) {
    if (SettingsManager* s = SettingsManager::instance) music ? s->SetMusicVolume(v) : s->SetSoundVolume(v);
  });
}

}  // namespace

// Each y is measured from the parent's top edge: with `top` = -60 the rows sit at -60, -130, -200,
// -270 and -340.
void BuildSoundSettingsRows(Engine& engine, Transform& parent, float top) {
  SwitchRow(engine, parent, "SwitchMusic", "MUSIC", SwitchSettingsType::Music, top);
  SwitchRow(engine, parent, "SwitchSound", "SOUND", SwitchSettingsType::Sound, top - 70);
  VolumeRow(engine, parent, "SliderMusicVolume", "MUSIC VOLUME", true, top - 140);
  VolumeRow(engine, parent, "SliderSoundVolume", "EFFECTS VOLUME", false, top - 210);
  SwitchRow(engine, parent, "SwitchAnalytics", "ANALYTICS", SwitchSettingsType::Analytics, top - 280);
}

SettingsManager* CreateSoundAndSettings(Engine& engine) {
  // Made first, so that SoundManager can receive the stored mutes when Sound::Init runs below.
  CreateSoundManager(engine);
  if (SettingsManager::instance) return SettingsManager::instance;
  GameObject* go = engine.CreateObject("SettingsManager");
  // Kept inactive while it is put together, so that Awake waits until the Sound and its clips are
  // in place. Activating it then claims `instance`, which is what gets returned.
  go->SetActive(false);
  auto* sound = go->AddComponent<Sound>();
  sound->_button = AudioSystem::FindClip("click");
  sound->_NewSound = AudioSystem::FindClip("pickup");
  auto* settings = go->AddComponent<SettingsManager>();
  settings->_sound = sound;
  go->SetActive(true);
  return SettingsManager::instance;
}

}  // namespace ts
