#pragma once
// PCM clips and the small synthesiser that makes the game's sounds at start-up (the
// game ships no recordings). Mono float samples in -1..1.
#include <memory>
#include <string>
#include <vector>

namespace ts {

struct AudioClip {
  static constexpr int kSampleRate = 44100;
  std::string name;
  std::vector<float> samples;
  float length() const { return static_cast<float>(samples.size()) / kSampleRate; }
};

enum class Wave { Sine, Square, Saw, Triangle, Noise };

/// One synthesised voice: a wave whose pitch glides from `startHz` to `endHz`, shaped
/// by an attack/decay envelope, optionally mixed with noise.
struct SynthLayer {
  Wave wave = Wave::Sine;
  float startHz = 440, endHz = 440;
  float attack = 0.005f;   // seconds
  float decay = 0.2f;      // seconds of exponential-ish fall after the attack
  float volume = 0.5f;
  float delay = 0;         // seconds before the layer starts
  float noise = 0;         // 0..1 noise mixed into the wave
  float vibratoHz = 0, vibratoDepth = 0;  // pitch wobble (fraction of the pitch)
};

struct SynthRecipe {
  std::string name;
  float duration = 0.3f;   // [Limit: 0 < duration <= 30] seconds
  std::vector<SynthLayer> layers;
  bool loopable = false;   // ends without a fade so it can loop seamlessly
};

/// Renders a recipe to a clip; deterministic (the noise is seeded by the name).
std::shared_ptr<const AudioClip> Synthesize(const SynthRecipe& recipe);

/// The game's built-in sounds: "shot", "cannon", "explosion", "pickup", "coin", "click",
/// "hit", "engine" (loop), "music" (loop).
const std::vector<SynthRecipe>& BuiltinRecipes();

}  // namespace ts
