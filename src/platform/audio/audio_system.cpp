#include "platform/audio/audio_system.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/engine.h"
#include "platform/log.h"

namespace ts {

// ------------------------------------------------------------------ mixer
uint64_t AudioMixer::Start(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  if (!clip || clip->samples.empty()) return 0;
  std::lock_guard lock(mutex_);
  // Past the voice limit the oldest one-shot gives way (a battle can fire faster than
  // anyone can hear).
  if (voices_.size() >= kMaxVoices) {
    auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop; });
    if (oldest == voices_.end()) return 0;
    voices_.erase(oldest);
  }
  uint64_t id = nextId_++;
  voices_.push_back({id, std::move(clip), 0, std::clamp(volume, 0.0f, 1.0f), loop});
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

void AudioMixer::Mix(float* out, int frames) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    const auto& s = v.clip->samples;
    const float g = v.volume * masterVolume;
    for (int i = 0; i < frames; ++i) {
      if (v.position >= s.size()) {
        if (!v.loop) break;
        v.position = 0;
      }
      float x = s[v.position++] * g;
      out[2 * i] += x;
      out[2 * i + 1] += x;
    }
  }
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.clip->samples.size(); });
}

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
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    Log::Warning(std::string("no audio device: ") + SDL_GetError() + "; sound is off");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

AudioSystem::~AudioSystem() {
  if (device_) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioSystem::Callback(void* self, unsigned char* stream, int len) {
  auto* sys = static_cast<AudioSystem*>(self);
  std::memset(stream, 0, static_cast<size_t>(len));
  int frames = len / static_cast<int>(2 * sizeof(float));
  auto* out = reinterpret_cast<float*>(stream);
  sys->mixer_.Mix(out, frames);
  if (sys->muted_) std::memset(stream, 0, static_cast<size_t>(len));
}

std::shared_ptr<const AudioClip> AudioSystem::Clip(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  for (const SynthRecipe& r : BuiltinRecipes()) {
    if (r.name != name) continue;
    auto clip = Synthesize(r);
    clips_[name] = clip;
    return clip;
  }
  return nullptr;
}

std::shared_ptr<const AudioClip> AudioSystem::FindClip(const std::string& name) {
  if (name.empty()) return nullptr;
  if (AudioSystem* a = Current()) return a->Clip(name);
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const AudioClip>> cache;
  std::lock_guard lock(mutex);
  auto& c = cache[name];
  if (!c)
    for (const SynthRecipe& r : BuiltinRecipes())
      if (r.name == name) c = Synthesize(r);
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
    if (go.isTemplate() || engine.IsBeingDestroyed(go)) continue;
    if (s->voice_) mixer_.SetVolume(s->voice_, s->mute ? 0.0f : s->volume);
    std::erase_if(s->oneShots_, [&](uint64_t v) { return !mixer_.IsPlaying(v); });
    if (!s->voice_ && s->oneShots_.empty()) silent_.push_back(packed);
  }
  for (uint64_t packed : silent_) sounding_.erase(packed);
  if (device_ == 0) {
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
  if (voice_) sys->mixer().Stop(voice_);
  voice_ = sys->mixer().Start(clip, mute ? 0.0f : volume, loop);
  if (voice_) sys->Track(*this);
}

void AudioSource::Stop() {
  AudioSystem* sys = AudioSystem::Current();
  if (sys && voice_) sys->mixer().Stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  AudioSystem* sys = AudioSystem::Current();
  return sys && sys->mixer().IsPlaying(voice_);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> c, float volumeScale) {
  AudioSystem* sys = AudioSystem::Current();
  if (!sys || !c || mute) return;
  uint64_t v = sys->mixer().Start(std::move(c), volume * volumeScale, false);
  if (v) {
    oneShots_.push_back(v);
    sys->Track(*this);
  }
}

void AudioSource::OnDestroy() {
  Stop();
  // One-shots ring out, as a sound already in the air would.
  oneShots_.clear();
}

}  // namespace ts
