#pragma once
// The game's one music player and one effects player. Every part of the game plays its
// one-shots through PlaySound; the music changes by cross-fade (0.02 of volume a frame)
// and glides to a level (the win screen dims it). One sequence drives the music volume,
// so a fade-in and a dim never fight: the newest request sets where it ends.
#include <memory>
#include <random>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/component.h"
#include "platform/engine_value.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace ts {

class SoundManager : public Behaviour<SoundManager> {
 public:
  static inline EngineSlot<SoundManager> instance;
  /// Volume change per frame of a fade.
  static constexpr float kFadeStep = 0.02f;

  std::vector<std::shared_ptr<const AudioClip>> inGameMusic;  // battle tracks, one picked per battle
  std::shared_ptr<const AudioClip> menuMusic, bossMusic, winSting, loseSting;
  std::shared_ptr<const AudioClip> tankExplosion, bonusPickUp, chestSound, buySound, upgradeSound;
  Ref<AudioSource> _music;  // looping, on the music bus
  Ref<AudioSource> _sound;  // one-shots, on the effects bus

  /// One-shot `clip` at `volume` (0..1) on the effects player; nothing when it is muted.
  void PlaySound(const std::shared_ptr<const AudioClip>& clip, float volume = 1);
  /// Fades the playing music out, then `clip` in to full level. The same clip already
  /// playing is not restarted (it only comes back to full level).
  void ChangeMusic(const std::shared_ptr<const AudioClip>& clip);
  /// Glides the music volume to `volume` (clamped to 0..1); a pending change of track
  /// still happens first.
  void ChangeMusicVolume(float volume);
  /// A battle track drawn uniformly from `inGameMusic`, from the manager's own generator
  /// (the battle's random numbers are not touched); nullptr when there is none.
  std::shared_ptr<const AudioClip> PickBattleMusic();
  /// Plays a sting (win, lose) once on the music bus at full level, over the music.
  void PlaySting(const std::shared_ptr<const AudioClip>& clip);
  void MuteSound(bool mute);
  void MuteMusic(bool mute);
  bool soundMuted() const;
  bool musicMuted() const;
  /// Where the music volume is heading (1 after a change of track).
  float musicTarget() const { return targetVolume_; }
  bool musicChanging() const { return IsSequenceRunning("MusicChange"); }

  void Awake() override;
  void OnDestroy() override;
  const char* typeName() const override { return "SoundManager"; }

 private:
  Sequence MusicChange();
  void StartMusicChange();
  std::shared_ptr<const AudioClip> pendingClip_;
  bool changePending_ = false;
  float targetVolume_ = 1;
  bool musicMuted_ = false, soundMuted_ = false;
  std::mt19937 pick_{20251226u};
};

/// Creates the sound manager's object (surviving scene loads) with the built-in clips,
/// or returns the one that exists.
SoundManager* CreateSoundManager(Engine& engine);

/// PlaySound through the manager when there is one.
void PlayManagedSound(const std::shared_ptr<const AudioClip>& clip, float volume = 1);
/// True when the manager's effects player is muted (no manager: false). Battle code asks
/// before it starts sounds of its own (engines, firing).
bool EffectsMuted();

}  // namespace ts
