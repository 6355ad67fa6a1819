#pragma once
// Sound: sources on objects, a mixer of voices, and the device it plays on (SDL, or the
// null device when headless or when no audio device opens). The null device advances
// voices with game frames, so "is it still playing" reads the same in tests.
#include <atomic>
#include <map>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/component.h"
#include "platform/engine_system.h"
#include "platform/object.h"

namespace ts {

/// Mixes voices into stereo float frames; safe to call from the audio thread while the
/// game thread starts and stops voices.
class AudioMixer {
 public:
  static constexpr size_t kMaxVoices = 48;
  /// Starts a voice; 0 for an empty clip (or when every voice is a loop at the limit).
  uint64_t Start(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
  void Stop(uint64_t voice);
  void SetVolume(uint64_t voice, float volume);
  bool IsPlaying(uint64_t voice) const;
  void StopAll();
  int voiceCount() const;
  float masterVolume = 1;
  /// Adds `frames` stereo frames into `out` (interleaved L R), advancing every voice.
  void Mix(float* out, int frames);
  /// Advances every voice by `frames` without producing sound (the null device).
  void Advance(int frames);

 private:
  struct Voice {
    uint64_t id;
    std::shared_ptr<const AudioClip> clip;
    size_t position = 0;
    float volume = 1;
    bool loop = false;
  };
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  uint64_t nextId_ = 1;
};

class AudioSource : public Behaviour<AudioSource> {
 public:
  std::shared_ptr<const AudioClip> clip;
  float volume = 1;  // 0..1
  bool mute = false;
  bool loop = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  bool isPlaying() const;
  /// Fire-and-forget: plays over whatever the source plays, at volume * volumeScale.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);

  void Awake() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override;
  const char* typeName() const override { return "AudioSource"; }

 private:
  friend class AudioSystem;
  uint64_t voice_ = 0;
  std::vector<uint64_t> oneShots_;
};

class AudioSystem final : public EngineSystem {
 public:
  /// Opens the SDL audio device unless `headless`; falls back to the null device (with
  /// a log line) when none opens.
  explicit AudioSystem(bool headless);
  ~AudioSystem() override;

  AudioMixer& mixer() { return mixer_; }
  bool hasDevice() const { return device_ != 0; }
  /// Built-in clip by name (see BuiltinRecipes), synthesised on first use; nullptr for
  /// an unknown name.
  std::shared_ptr<const AudioClip> Clip(const std::string& name);
  /// The running audio system's clip of that name, or (headless, no audio system) the
  /// same synthesised clip made once per process; nullptr for an empty or unknown name.
  /// Templates built at content load keep what this returns.
  static std::shared_ptr<const AudioClip> FindClip(const std::string& name);
  /// Mutes all sound (the game's sound setting) without stopping voices.
  void SetMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }

  /// Pushes volume and mute changes of sources to their voices; advances the null device.
  void EndFrame(Engine& engine) override;

  /// The running engine's audio system, or nullptr.
  static AudioSystem* Current();

 private:
  static void Callback(void* self, unsigned char* stream, int len);
  AudioMixer mixer_;
  uint32_t device_ = 0;
  std::atomic<bool> muted_{false};
  double nullCarry_ = 0;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
  friend class AudioSource;
  /// Sources holding a voice or one-shots, by packed id: the only ones EndFrame has work
  /// for. A source joins when it starts a sound and leaves once it holds none; the
  /// pointer is trusted only while its id still resolves to it.
  void Track(AudioSource& s);
  struct Sounding {
    ObjectId id;
    AudioSource* source;
  };
  std::unordered_map<uint64_t, Sounding> sounding_;
  std::vector<uint64_t> silent_;
};

}  // namespace ts
