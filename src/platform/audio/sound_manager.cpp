/*
 * Plays the game's effects and music through two audio sources that Awake adds to the manager's
 * own object. Music changes are requests kept in members: a public call records the clip or target
 * level and restarts one coroutine, MusicChange, which fades out, swaps the clip and glides to the
 * target over the following frames. Because that state outlives the coroutine, a request made
 * mid-fade goes on from the current volume. Muting covers the manager's own players and the mixer
 * buses.
 */
#include "platform/audio/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/singleton.h"

namespace ts {

void SoundManager::Awake() {
  if (!ClaimPersistentInstance(instance, *this)) return;
  // The players live on the manager's own object.
  AudioSource* music = gameObject().AddComponent<AudioSource>();
  music->loop = true;
  music->bus = AudioBus::Music;
  music->priority = AudioPriority::kMusic;
  music->volume = 0;
  _music = music;
  AudioSource* sound = gameObject().AddComponent<AudioSource>();
  sound->bus = AudioBus::Effects;
  // The shared player carries the hero's gun, the pickups and the chests.
  sound->priority = AudioPriority::kHero;
  _sound = sound;
}

void SoundManager::OnDestroy() { ReleaseInstance(instance, *this); }

void SoundManager::PlaySound(const std::shared_ptr<const AudioClip>& clip, float volume) {
  if (!clip || !_sound || _sound->mute) return;
  _sound->PlayOneShot(clip, std::clamp(volume, 0.0f, 1.0f));
}

void SoundManager::ChangeMusic(const std::shared_ptr<const AudioClip>& clip) {
  if (!_music) return;
  // Nothing playing: nothing to fade out.
  if (!_music->isPlaying()) _music->volume = 0;
  pendingClip_ = clip;
  changePending_ = true;
  targetVolume_ = 1;
  StartMusicChange();
}

void SoundManager::ChangeMusicVolume(float volume) {
  if (!_music) return;
  // A NaN target would keep the gliding loop in MusicChange from ending, since NaN equals nothing;
  // non-finite values become full volume.
  targetVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
  StartMusicChange();
}

void SoundManager::StartMusicChange() {
  // The running change is abandoned where it stands; the new one goes on from there.
  StopSequence("MusicChange");
  StartSequence("MusicChange", MusicChange());
}

Sequence SoundManager::MusicChange() {
  if (changePending_) {
    // Other code can run during each wait, so the player is tested again afterwards. From full
    // volume the fade takes about 50 frames at 0.02 each.
    while (_music && _music->volume > 0) {
      _music->volume = std::max(0.0f, _music->volume - kFadeStep);
      co_await NextFrame();
    }
    if (!_music) co_return;
    // Cleared only once the old track is silent. If ChangeMusicVolume restarts the coroutine
    // during the fade-out at 0.6, the flag is still set, so the volume goes on to 0, the clip
    // changes and the new track rises to the requested level.
    changePending_ = false;
    if (_music->clip != pendingClip_ || !_music->isPlaying()) {
      _music->clip = pendingClip_;
      if (_music->clip) _music->Play();
      else _music->Stop();
    }
    pendingClip_.reset();
  }
  while (_music && _music->volume != targetVolume_) {
    float v = _music->volume;
    // min and max make the last step land on the target itself, which lets the loop's exact float
    // comparison end: from 0.99 toward 1 the step gives 1, not 1.01.
    v = v < targetVolume_ ? std::min(targetVolume_, v + kFadeStep) : std::max(targetVolume_, v - kFadeStep);
    _music->volume = v;
    co_await NextFrame();
  }
}

std::shared_ptr<const AudioClip> SoundManager::PickBattleMusic() {
  if (inGameMusic.empty()) return nullptr;
  // Both bounds are included. For an empty list size() - 1 would wrap to a huge index, hence the
  // test above.
  std::uniform_int_distribution<size_t> d(0, inGameMusic.size() - 1);
  return inGameMusic[d(pick_)];
}

void SoundManager::PlaySting(const std::shared_ptr<const AudioClip>& clip) {
  if (!clip || !_music || _music->mute) return;
  // Straight on the music bus: the sting is not dimmed with the track under it.
  if (AudioSystem* a = AudioSystem::Current()) a->mixer().Start(clip, 1, false, AudioBus::Music, AudioPriority::kMusic);
}

void SoundManager::MuteSound(bool mute) {
  soundMuted_ = mute;
  if (_sound) _sound->mute = mute;
  // Everything on the effects bus goes quiet with it: enemies' and wrecks' own players too.
  if (AudioSystem* a = AudioSystem::Current()) a->mixer().SetBusMuted(AudioBus::Effects, mute);
}

void SoundManager::MuteMusic(bool mute) {
  musicMuted_ = mute;
  if (_music) _music->mute = mute;
  if (AudioSystem* a = AudioSystem::Current()) a->mixer().SetBusMuted(AudioBus::Music, mute);
}

// The player's own flag decides when there is one; the stored copy answers without it.
bool SoundManager::soundMuted() const { return _sound ? _sound->mute : soundMuted_; }
bool SoundManager::musicMuted() const { return _music ? _music->mute : musicMuted_; }

SoundManager* CreateSoundManager(Engine& engine) {
  if (SoundManager::instance) return SoundManager::instance;
  GameObject* go = engine.CreateObject("SoundManager");
  go->SetActive(false);  // the clips are in place before Awake
  auto* m = go->AddComponent<SoundManager>();
  m->inGameMusic = {AudioSystem::FindClip("music_battle_1"), AudioSystem::FindClip("music_battle_2")};
  m->menuMusic = AudioSystem::FindClip("music_menu");
  m->bossMusic = AudioSystem::FindClip("music_boss");
  m->winSting = AudioSystem::FindClip("sting_win");
  m->loseSting = AudioSystem::FindClip("sting_lose");
  m->tankExplosion = AudioSystem::FindClip("explosion");
  m->bonusPickUp = AudioSystem::FindClip("pickup");
  m->chestSound = AudioSystem::FindClip("coin");
  m->buySound = AudioSystem::FindClip("coin");
  m->upgradeSound = AudioSystem::FindClip("pickup");
  go->SetActive(true);
  return SoundManager::instance;
}

void PlayManagedSound(const std::shared_ptr<const AudioClip>& clip, float volume) {
  if (SoundManager* m = SoundManager::instance) m->PlaySound(clip, volume);
}

bool EffectsMuted() {
  SoundManager* m = SoundManager::instance;
  return m && m->soundMuted();
}

}  // namespace ts
