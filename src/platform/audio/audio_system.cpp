/*
 * Plays clips through a shared mixer. A source asks the mixer for a voice and keeps its number;
 * the SDL callback then pulls frames from the mixer on the audio thread, with the mixer's lock
 * guarding the voice list between the threads. Without a device, EndFrame moves the voices along
 * by game time instead. EndFrame also copies volume and mute from the sources to their voices.
 * Voice numbers are not reused, so a number whose voice has ended simply finds nothing.
 */
#include "platform/audio/audio_system.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/audio/music.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace ts {

// ------------------------------------------------------------------ mixer
std::vector<AudioMixer::Voice>::iterator AudioMixer::Victim(int priority, const AudioClip* clip) {
  // Runs under the lock Start already holds and must not lock again, as the mutex is not
  // recursive. Voices are appended and erased in order, so the list runs from oldest to newest and
  // the strict comparison below keeps the oldest among equals.
  auto best = voices_.end();
  for (auto it = voices_.begin(); it != voices_.end(); ++it) {
    if (clip && it->clip.get() != clip) continue;
    // Music is stricter than the general rule: even a music one-shot does not give way to a start
    // of equal priority.
    if (it->bus == AudioBus::Music && it->priority <= priority) continue;
    // A voice that matters less always gives way; one that matters as much only when it
    // is a one-shot (a loop of equal rank is somebody's engine, still running).
    bool may = it->priority > priority || (it->priority == priority && !it->loop);
    if (!may) continue;
    // The least important first; among equals the oldest.
    if (best == voices_.end() || it->priority > best->priority) best = it;
  }
  return best;
}

// With 32 voices playing, a start at priority 64 replaces the oldest of those with the highest
// number above 64. If nothing may give way, the new sound is refused and the list stays as it was.
uint64_t AudioMixer::Start(std::shared_ptr<const AudioClip> clip, float volume, bool loop, AudioBus bus,
                           int priority) {
  if (!clip || clip->samples.empty()) return 0;
  std::lock_guard lock(mutex_);
  // The same sound many times over adds loudness, not information.
  int same = 0;
  // Compares pointers, so the limit works only when users of a sound share one clip object.
  for (const Voice& v : voices_) same += v.clip == clip;
  if (same >= kMaxPerClip) {
    auto victim = Victim(priority, clip.get());
    if (victim == voices_.end()) return 0;
    voices_.erase(victim);
  }
  if (voices_.size() >= kMaxVoices) {
    auto victim = Victim(priority, nullptr);
    if (victim == voices_.end()) return 0;
    voices_.erase(victim);
  }
  // Numbers begin at 1, which leaves 0 free to mean "no voice".
  uint64_t id = nextId_++;
  voices_.push_back({id, std::move(clip), 0, std::clamp(volume, 0.0f, 1.0f), loop, bus, priority});
  return id;
}

void AudioMixer::Stop(uint64_t voice) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void AudioMixer::SetVolume(uint64_t voice, float volume) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.id == voice) v.volume = std::clamp(volume, 0.0f, 1.0f);
}

bool AudioMixer::IsPlaying(uint64_t voice) const {
  if (voice == 0) return false;
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

int AudioMixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(voices_.size());
}

void AudioMixer::SetBusVolume(AudioBus bus, float volume) {
  std::lock_guard lock(mutex_);
  // std::clamp would pass a NaN through and spoil the whole bus, so a value that is not finite
  // becomes full volume.
  busVolume_[static_cast<int>(bus)] = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

float AudioMixer::busVolume(AudioBus bus) const {
  std::lock_guard lock(mutex_);
  return busVolume_[static_cast<int>(bus)];
}

void AudioMixer::SetBusMuted(AudioBus bus, bool muted) {
  std::lock_guard lock(mutex_);
  busMuted_[static_cast<int>(bus)] = muted;
}

bool AudioMixer::busMuted(AudioBus bus) const {
  std::lock_guard lock(mutex_);
  return busMuted_[static_cast<int>(bus)];
}

MixStats AudioMixer::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void AudioMixer::ResetStats() {
  std::lock_guard lock(mutex_);
  stats_ = {};
}

// Adds to what `out` already holds, so the caller must clear it first. The lock is held for the
// whole block, and calls from the game thread wait that long.
void AudioMixer::Mix(float* out, int frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  const size_t n = static_cast<size_t>(frames) * 2;
  stats_.maxVoices = std::max(stats_.maxVoices, static_cast<int>(voices_.size()));
  for (int b = 0; b < kAudioBusCount; ++b) {
    // Keeps its capacity between calls, so memory is allocated only when a block is larger than
    // those before.
    bus_.assign(n, 0.0f);
    bool any = false;
    for (Voice& v : voices_) {
      if (static_cast<int>(v.bus) != b) continue;
      any = true;
      const auto& s = v.clip->samples;
      const float g = v.volume;
      for (int i = 0; i < frames; ++i) {
        // A loop wraps only when its next sample is needed. Start refuses empty clips, so index 0
        // exists after the wrap.
        if (v.position >= s.size()) {
          if (!v.loop) break;
          v.position = 0;
        }
        float x = s[v.position++] * g;
        bus_[2 * static_cast<size_t>(i)] += x;
        bus_[2 * static_cast<size_t>(i) + 1] += x;
      }
    }
    if (!any) continue;
    const float g = busMuted_[b] ? 0.0f : busVolume_[b] * masterVolume;
    // Music is measured after bus and master volume but before the limiter.
    if (b == static_cast<int>(AudioBus::Music))
      for (size_t i = 0; i < n; ++i) stats_.musicSquares += static_cast<double>(bus_[i] * g) * (bus_[i] * g);
    for (size_t i = 0; i < n; ++i) out[i] += bus_[i] * g;
  }
  // The master bus: a peak limiter with an instant attack (no sample ever passes the
  // ceiling) and a smooth release, then a guard against anything not finite.
  const float release = 1.0f - std::exp(-1.0f / (kLimiterRelease * AudioClip::kSampleRate));
  for (int i = 0; i < frames; ++i) {
    float& l = out[2 * i];
    float& r = out[2 * i + 1];
    // This must come before the peak is taken: an infinite sample would pull the gain to 0, and
    // sound would return only at the release rate.
    if (!std::isfinite(l)) l = 0;
    if (!std::isfinite(r)) r = 0;
    const float peak = std::max(std::fabs(l), std::fabs(r));
    stats_.preLimitPeak = std::max(stats_.preLimitPeak, peak);
    stats_.preLimitClipped += (std::fabs(l) > 1.0f) + (std::fabs(r) > 1.0f);
    if (limiterEnabled) {
      // A peak of 1.78 gives a target of 0.5 and so an output of 0.89. Both channels share one
      // gain, which keeps the stereo balance.
      const float target = peak > kLimiterCeiling ? kLimiterCeiling / peak : 1.0f;
      if (target < limiterGain_) limiterGain_ = target;
      else limiterGain_ = std::min(target, limiterGain_ + (target - limiterGain_) * release);
      l *= limiterGain_;
      r *= limiterGain_;
      stats_.limiterMinGain = std::min(stats_.limiterMinGain, limiterGain_);
    }
    // Matters mainly with the limiter off, when sums beyond full scale reach this point.
    l = std::clamp(l, -1.0f, 1.0f);
    r = std::clamp(r, -1.0f, 1.0f);
    stats_.peak = std::max({stats_.peak, std::fabs(l), std::fabs(r)});
    stats_.clipped += (std::fabs(l) >= 1.0f) + (std::fabs(r) >= 1.0f);
  }
  stats_.frames += static_cast<uint64_t>(frames);
  // Finished voices go only after all buses are summed, so the loops above never walk a changing
  // list.
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.clip->samples.size(); });
}

// Takes a count of zero or more, as the cast would turn a negative one into a huge step. A loop of
// 44100 samples at position 44000 moved by 735 lands on 635.
void AudioMixer::Advance(int frames) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    v.position += static_cast<size_t>(frames);
    if (v.loop) v.position %= v.clip->samples.size();
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.clip->samples.size(); });
}

// ------------------------------------------------------------------ system
AudioSystem* AudioSystem::Current() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<AudioSystem>() : nullptr;
}

AudioSystem::AudioSystem(bool headless) {
  // device_ stays 0 here and on the failures below, which is how EndFrame knows to advance the
  // voices itself.
  if (headless) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("no audio: ") + SDL_GetError() + "; sound is off");
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = AudioClip::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioSystem::Callback;
  want.userdata = this;
  // The last argument allows no changes, so SDL converts where the hardware differs and the
  // callback gets the format asked for.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    Log::Warning(std::string("no audio device: ") + SDL_GetError() + "; sound is off");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // SDL opens a device paused; callbacks begin only now.
  SDL_PauseAudioDevice(device_, 0);
}

AudioSystem::~AudioSystem() {
  if (device_) {
    // Closing comes first because it ends the callbacks, which use the mixer that is destroyed
    // with this object.
    SDL_CloseAudioDevice(device_);
    // What the device played, for anyone checking the mix (a disk device makes it exact).
    MixStats m = mixer_.stats();
    if (m.frames > 0) {
      char line[256];
      std::snprintf(line, sizeof line,
                    "audio mix: seconds=%.1f peak=%.4f clipped=%llu pre_limit_peak=%.4f pre_limit_clipped=%llu "
                    "music_rms=%.4f limiter_min_gain=%.3f max_voices=%d",
                    static_cast<double>(m.frames) / AudioClip::kSampleRate, static_cast<double>(m.peak),
                    static_cast<unsigned long long>(m.clipped), static_cast<double>(m.preLimitPeak),
                    static_cast<unsigned long long>(m.preLimitClipped), m.musicRms(),
                    static_cast<double>(m.limiterMinGain), m.maxVoices);
      Log::Info(line);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioSystem::Callback(void* self, unsigned char* stream, int len) {
  auto* sys = static_cast<AudioSystem*>(self);
  std::memset(stream, 0, static_cast<size_t>(len));
  // One frame is two floats, so 8192 bytes make 1024 frames.
  int frames = len / static_cast<int>(2 * sizeof(float));
  auto* out = reinterpret_cast<float*>(stream);
  sys->mixer_.Mix(out, frames);
  // Silenced only after mixing, so voices keep their pace and the statistics still count the muted
  // sound.
  if (sys->muted_) std::memset(stream, 0, static_cast<size_t>(len));
}

// Recipes are searched before the built-in tracks, so a recipe wins if both have the name. Unknown
// names are not remembered and are searched for again each time.
std::shared_ptr<const AudioClip> AudioSystem::Clip(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  for (const SynthRecipe& r : BuiltinRecipes()) {
    if (r.name != name) continue;
    auto clip = Synthesize(r);
    clips_[name] = clip;
    return clip;
  }
  if (auto track = BuiltinTrackClip(name)) return clips_[name] = track;
  return nullptr;
}

std::shared_ptr<const AudioClip> AudioSystem::FindClip(const std::string& name) {
  if (name.empty()) return nullptr;
  if (AudioSystem* a = Current()) return a->Clip(name);
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const AudioClip>> cache;
  // Held during synthesis too, so two threads asking for the same name do not render it twice.
  std::lock_guard lock(mutex);
  auto& c = cache[name];
  if (!c)
    for (const SynthRecipe& r : BuiltinRecipes())
      if (r.name == name) c = Synthesize(r);
  if (!c) c = BuiltinTrackClip(name);
  return c;
}

void AudioSystem::Track(AudioSource& s) { sounding_[s.id().packed()] = {s.id(), &s}; }

void AudioSystem::EndFrame(Engine& engine) {
  silent_.clear();
  for (auto& [packed, entry] : sounding_) {
    // A freed source's id no longer resolves to it: it is dropped unread.
    AudioSource* s = entry.source;
    if (detail::ResolveObject(entry.id) != s) {
      silent_.push_back(packed);
      continue;
    }
    const GameObject& go = s->gameObject();
    // Skipped but still registered, so it is looked at again next frame.
    if (go.isTemplate() || engine.IsBeingDestroyed(go)) continue;
    if (s->voice_) mixer_.SetVolume(s->voice_, s->mute ? 0.0f : s->volume);
    std::erase_if(s->oneShots_, [&](uint64_t v) { return !mixer_.IsPlaying(v); });
    if (!s->voice_ && s->oneShots_.empty()) silent_.push_back(packed);
  }
  // Erased after the loop, since erasing the current entry would break the iteration.
  for (uint64_t packed : silent_) sounding_.erase(packed);
  if (device_ == 0) {
    // The carry keeps fractions of a sample: at 144 frames per second each frame is worth 306.25,
    // so three steps of 306 are followed by one of 307. Unscaled time keeps sounds moving when
    // game time is slowed.
    nullCarry_ += static_cast<double>(engine.unscaledDeltaTime()) * AudioClip::kSampleRate;
    int frames = static_cast<int>(nullCarry_);
    nullCarry_ -= frames;
    if (frames > 0) mixer_.Advance(frames);
  }
}

// ------------------------------------------------------------------ source
void AudioSource::Awake() {
  if (playOnAwake && !gameObject().isTemplate()) Play();
}

void AudioSource::Play() {
  AudioSystem* sys = AudioSystem::Current();
  if (!sys || !clip) return;
  // Playing again restarts the sound rather than layering it, and the old voice frees its place
  // before the new one asks for it.
  if (voice_) sys->mixer().Stop(voice_);
  // A muted source still starts, at volume 0, so unmuting it midway lets the rest be heard.
  voice_ = sys->mixer().Start(clip, mute ? 0.0f : volume, loop, bus, priority);
  if (voice_) sys->Track(*this);
}

void AudioSource::Stop() {
  AudioSystem* sys = AudioSystem::Current();
  if (sys && voice_) sys->mixer().Stop(voice_);
  // Cleared even when no audio system is left; one-shots are untouched.
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  AudioSystem* sys = AudioSystem::Current();
  return sys && sys->mixer().IsPlaying(voice_);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> c, float volumeScale) {
  AudioSystem* sys = AudioSystem::Current();
  // Unlike Play, a muted source starts nothing here, so unmuting later does not reveal the sound.
  if (!sys || !c || mute) return;
  // The volume is fixed at the start, since EndFrame updates only the main voice.
  uint64_t v = sys->mixer().Start(std::move(c), volume * volumeScale, false, bus, priority);
  if (v) {
    oneShots_.push_back(v);
    sys->Track(*this);
  }
}

// Each voice shares ownership of its clip, so one-shots can outlive the source.
void AudioSource::OnDestroy() {
  Stop();
  // One-shots ring out, as a sound already in the air would.
  oneShots_.clear();
}

}  // namespace ts
