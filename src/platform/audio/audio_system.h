#pragma once
// Sound: sources on objects, a mixer of voices, and the device it plays on (SDL, or the
// null device when headless or when no audio device opens). The null device advances
// voices with game frames, so "is it still playing" reads the same in tests.
#include <atomic>
#include <cmath>
#include <cstdint>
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

/// Where a voice is summed before the master bus: each bus has its own volume and mute
/// (the player's music and effects settings).
enum class AudioBus : uint8_t { Music = 0, Effects = 1, Interface = 2 };
constexpr int kAudioBusCount = 3;

/// Voice priority, as the mixer reads it: lower numbers matter more. When the voices run
/// out, a new voice takes the place of one that matters less (or as much, if that one is
/// a one-shot); the music and the interface never give way to battle sounds.
namespace AudioPriority {
constexpr int kMusic = 0;
constexpr int kInterface = 16;
constexpr int kHero = 64;
constexpr int kDefault = 128;
}  // namespace AudioPriority

/// What the mixer measured on the device since the last ResetStats (samples are single
/// channel values, two per frame). "Pre-limit" is the bus sum before the master limiter:
/// what a plain clamp would have clipped.
struct MixStats {
  uint64_t frames = 0;
  float peak = 0;
  uint64_t clipped = 0;          // output samples at or beyond full scale
  float preLimitPeak = 0;
  uint64_t preLimitClipped = 0;  // summed samples beyond full scale
  double musicSquares = 0;       // sum of squares of the music bus (both channels)
  float limiterMinGain = 1;
  int maxVoices = 0;             // most voices sounding at once
  double musicRms() const { return frames ? std::sqrt(musicSquares / (2.0 * static_cast<double>(frames))) : 0; }
};

/// Mixes voices into stereo float frames; safe to call from the audio thread while the
/// game thread starts and stops voices. The buses are summed into the master bus, which
/// goes through a peak limiter: the output never reaches full scale.
class AudioMixer {
 public:
  static constexpr size_t kMaxVoices = 32;
  /// At most this many voices of one clip at once; a further start replaces the oldest.
  static constexpr int kMaxPerClip = 6;
  /// The master limiter's ceiling (about -1 dB) and its release time (seconds).
  static constexpr float kLimiterCeiling = 0.89f;
  static constexpr float kLimiterRelease = 0.25f;

  /// Starts a voice; 0 for an empty clip, or when every voice matters more than this one.
  uint64_t Start(std::shared_ptr<const AudioClip> clip, float volume, bool loop, AudioBus bus = AudioBus::Effects,
                 int priority = AudioPriority::kDefault);
  void Stop(uint64_t voice);
  void SetVolume(uint64_t voice, float volume);
  bool IsPlaying(uint64_t voice) const;
  void StopAll();
  int voiceCount() const;
  /// Bus volume 0..1 (clamped); a muted bus is silent but its voices go on.
  void SetBusVolume(AudioBus bus, float volume);
  float busVolume(AudioBus bus) const;
  void SetBusMuted(AudioBus bus, bool muted);
  bool busMuted(AudioBus bus) const;
  float masterVolume = 1;
  /// Off only to measure what the mix would do without it.
  bool limiterEnabled = true;
  /// Adds `frames` stereo frames into `out` (interleaved L R), advancing every voice.
  void Mix(float* out, int frames);
  /// Advances every voice by `frames` without producing sound (the null device).
  void Advance(int frames);
  MixStats stats() const;
  void ResetStats();

 private:
  struct Voice {
    uint64_t id;
    std::shared_ptr<const AudioClip> clip;
    size_t position = 0;
    float volume = 1;
    bool loop = false;
    AudioBus bus = AudioBus::Effects;
    int priority = AudioPriority::kDefault;
  };
  /// The voice a new one of `priority` may replace, or end(); `sameClip` limits the
  /// choice to voices of `clip`.
  std::vector<Voice>::iterator Victim(int priority, const AudioClip* clip);
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  uint64_t nextId_ = 1;
  float busVolume_[kAudioBusCount] = {1, 1, 1};
  bool busMuted_[kAudioBusCount] = {false, false, false};
  float limiterGain_ = 1;
  std::vector<float> bus_;  // scratch: one bus's frames
  MixStats stats_;
};

class AudioSource : public Behaviour<AudioSource> {
 public:
  std::shared_ptr<const AudioClip> clip;
  float volume = 1;  // 0..1
  bool mute = false;
  bool loop = false;
  bool playOnAwake = false;
  AudioBus bus = AudioBus::Effects;
  int priority = AudioPriority::kDefault;  // see AudioPriority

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
