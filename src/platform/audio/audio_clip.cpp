/*
 * Turns recipes into mono sample buffers and holds the table of built-in recipes. Synthesize adds
 * the layers one after another into a single buffer and clamps only the finished sum, so layers
 * may exceed full scale on the way. One random state runs through all layers of a recipe, so a
 * change to a noisy layer also alters the noise of the layers after it.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace ts {

namespace {
constexpr float kTau = 6.28318530718f;

// Phase counts cycles, not radians, and only its fraction matters. Noise ignores the phase and
// advances rng instead, so the number of calls decides what comes next.
float WaveAt(Wave w, float phase, uint32_t& rng) {
  float p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine: return std::sin(kTau * p);
    case Wave::Square: return p < 0.5f ? 1.0f : -1.0f;
    case Wave::Saw: return 2 * p - 1;
    case Wave::Triangle: return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
    case Wave::Noise:
      rng = rng * 1664525u + 1013904223u;
      // The upper 24 bits fit a float exactly and map to -1 up to just below 1.
      return static_cast<float>(rng >> 8) / 8388608.0f - 1.0f;
  }
  return 0;
}
}  // namespace

std::shared_ptr<const AudioClip> Synthesize(const SynthRecipe& r) {
  assert(r.duration > 0 && r.duration <= 30 && "a recipe lasts between 0 and 30 seconds");
  auto clip = std::make_shared<AudioClip>();
  clip->name = r.name;
  const int n = static_cast<int>(std::lround(r.duration * AudioClip::kSampleRate));
  // At least one sample is kept, since the mixer refuses an empty clip.
  clip->samples.assign(static_cast<size_t>(std::max(n, 1)), 0.0f);
  uint32_t rng = 2166136261u;
  for (char c : r.name) rng = (rng ^ static_cast<uint8_t>(c)) * 16777619u;
  for (const SynthLayer& L : r.layers) {
    double phase = 0;
    const int start = static_cast<int>(L.delay * AudioClip::kSampleRate);
    // The glide fills the time left after the delay: in a 0.3 s recipe, a layer delayed by 0.06 s
    // takes 0.24 s.
    const float span = std::max(r.duration - L.delay, 1e-3f);
    for (int i = std::max(start, 0); i < n; ++i) {
      float t = static_cast<float>(i - start) / AudioClip::kSampleRate;
      float k = std::clamp(t / span, 0.0f, 1.0f);
      // Pitch moves by equal ratios in equal times: halfway from 900 to 180 Hz it is about 402 Hz,
      // not 540. The floor of 1 Hz keeps the ratio finite and positive.
      float hz = L.startHz * std::pow(std::max(L.endHz, 1.0f) / std::max(L.startHz, 1.0f), k);
      if (L.vibratoHz > 0) hz *= 1 + L.vibratoDepth * std::sin(kTau * L.vibratoHz * t);
      // Phase is accumulated because the pitch changes; computing it from t and the current pitch
      // would make the wave jump.
      phase += hz / AudioClip::kSampleRate;
      // Rises linearly to 1, then falls to about 37% after each further `decay` seconds.
      float env = t < L.attack ? t / std::max(L.attack, 1e-4f) : std::exp(-(t - L.attack) / std::max(L.decay, 1e-4f));
      float s = WaveAt(L.wave, static_cast<float>(phase), rng);
      if (L.noise > 0) s = s * (1 - L.noise) + WaveAt(Wave::Noise, 0, rng) * L.noise;
      clip->samples[static_cast<size_t>(i)] += s * env * L.volume;
    }
  }
  // A few milliseconds of fade at the ends against clicks (not for loops).
  if (!r.loopable) {
    // Only the tail is scaled, down to exactly 0 at the last sample; n / 4 limits the fade in very
    // short clips.
    const int fade = std::min(n / 4, 64);
    for (int i = 0; i < fade; ++i) clip->samples[static_cast<size_t>(n - 1 - i)] *= static_cast<float>(i) / fade;
  }
  for (float& s : clip->samples) s = std::clamp(s, -1.0f, 1.0f);
  return clip;
}

const std::vector<SynthRecipe>& BuiltinRecipes() {
  // Built on the first call and kept for the whole process, so references to it stay valid.
  static const std::vector<SynthRecipe> all = [] {
    std::vector<SynthRecipe> v;
    v.push_back({"shot", 0.18f, {{Wave::Square, 900, 180, 0.002f, 0.05f, 0.35f, 0, 0.5f}}});
    v.push_back({"cannon", 0.45f, {{Wave::Noise, 1, 1, 0.002f, 0.12f, 0.5f}, {Wave::Sine, 120, 45, 0.002f, 0.15f, 0.6f}}});
    v.push_back({"explosion", 1.2f,
                 {{Wave::Noise, 1, 1, 0.004f, 0.35f, 0.7f}, {Wave::Sine, 90, 30, 0.004f, 0.4f, 0.6f, 0, 0.3f}}});
    v.push_back({"pickup", 0.25f,
                 {{Wave::Triangle, 660, 660, 0.003f, 0.08f, 0.35f}, {Wave::Triangle, 990, 990, 0.003f, 0.1f, 0.35f, 0.07f}}});
    v.push_back({"coin", 0.3f,
                 {{Wave::Square, 988, 988, 0.002f, 0.05f, 0.2f}, {Wave::Square, 1319, 1319, 0.002f, 0.15f, 0.2f, 0.06f}}});
    v.push_back({"click", 0.05f, {{Wave::Triangle, 1800, 1200, 0.001f, 0.012f, 0.4f}}});
    v.push_back({"hit", 0.15f, {{Wave::Noise, 1, 1, 0.001f, 0.04f, 0.4f}, {Wave::Square, 300, 120, 0.001f, 0.05f, 0.25f}}});
    // The huge decay holds the level steady. In one second 55, 110 and 6 Hz all complete whole
    // cycles, so the pitched part meets itself at the loop point.
    SynthRecipe engine{"engine", 1.0f, {{Wave::Saw, 55, 55, 0, 1e9f, 0.25f, 0, 0.15f, 6, 0.03f}, {Wave::Square, 110, 110, 0, 1e9f, 0.08f}}, true};
    v.push_back(engine);
    // Eight bars of a minor arpeggio over a bass note; whole cycles so it loops cleanly.
    SynthRecipe music{"music", 8.0f, {}, true};
    const float notes[] = {220.0f, 261.63f, 329.63f, 392.0f, 329.63f, 261.63f, 196.0f, 246.94f};
    for (int bar = 0; bar < 8; ++bar) {
      for (int step = 0; step < 4; ++step) {
        // Each bar takes every second note from its own position: bar 0 uses entries 0, 2, 4, 6
        // and bar 7 uses 7, 1, 3, 5.
        SynthLayer l{Wave::Triangle, notes[(bar + step * 2) % 8], notes[(bar + step * 2) % 8], 0.01f, 0.18f, 0.12f};
        l.delay = bar * 1.0f + step * 0.25f;
        music.layers.push_back(l);
      }
      SynthLayer bass{Wave::Sine, notes[bar % 8] / 2, notes[bar % 8] / 2, 0.02f, 0.6f, 0.15f};
      bass.delay = bar * 1.0f;
      music.layers.push_back(bass);
    }
    v.push_back(music);
    return v;
  }();
  return all;
}

}  // namespace ts
