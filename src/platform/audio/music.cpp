/*
 * Turns text patterns into finished audio clips by software synthesis. RenderTrack walks a part's
 * tokens step by step, collects events, then has RenderEvent add their samples to one mono buffer,
 * which is folded or trimmed and scaled at the end. Chord digits and note names both become MIDI
 * numbers, and NoteHz turns those into frequencies. BuiltinTracks holds the song data as a table
 * built once, and BuiltinTrackClip looks a track up by name and caches its rendering. One noise
 * generator runs through a whole track, so the order of parts and drum hits affects the samples.
 */
#include "platform/audio/music.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <sstream>

namespace ts {

namespace {

constexpr float kTau = 6.28318530718f;
constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);

float NoteHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

std::vector<std::string> Tokens(const std::string& pattern) {
  std::vector<std::string> out;
  std::istringstream in(pattern);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

struct Rng {
  uint32_t state;
  // Steps the state with wrapping 32-bit arithmetic and uses its top 24 bits, which a float holds
  // exactly. They span 0 to 16777215, so the result lies from -1 up to just under 1.
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

/// One event of a part: a note (or drum hit) from `start` for `held` samples.
struct Event {
  Instrument instrument;
  // MIDI note, or -1 for a drum hit; RenderEvent then leaves the frequency at 0 because drums set
  // their own pitch.
  int note;
  size_t start;
  size_t held;
  float velocity;
};

// Attack/hold/release envelope of a held note.
float HeldEnvelope(float t, float heldSeconds, float attack, float sustain, float release) {
  if (t < attack) return t / attack;
  if (t < heldSeconds) {
    float d = (t - attack) / 0.25f;
    // Decays from 1 toward the sustain level with a time constant of 0.25 s. With sustain 0.7, the
    // level 0.25 s after the attack is 0.7 + 0.3 * 0.37, about 0.81.
    return sustain + (1 - sustain) * std::exp(-d);
  }
  float atRelease = heldSeconds < attack ? heldSeconds / attack : sustain + (1 - sustain) * std::exp(-(heldSeconds - attack) / 0.25f);
  return atRelease * std::exp(-(t - heldSeconds) / release);
}

// Renders one event into `out` (mono), adding to what is there.
void RenderEvent(const Event& e, std::vector<float>& out, Rng& rng) {
  const float held = static_cast<float>(e.held) / kRate;
  float tail = 0.25f;
  // The tail is the event's whole length in seconds, counted from its start. Drums and the bell
  // have a fixed one, so holding them longer changes nothing; the others last for the held time
  // plus a short remainder.
  switch (e.instrument) {
    case Instrument::Kick: tail = 0.35f; break;
    case Instrument::Snare: tail = 0.25f; break;
    case Instrument::Hat: tail = 0.08f; break;
    case Instrument::Pad: tail = held + 0.6f; break;
    case Instrument::Bell: tail = 1.2f; break;
    default: tail = held + 0.15f; break;
  }
  const size_t length = static_cast<size_t>(tail * kRate);
  // Samples past the buffer's end are dropped. RenderTrack leaves two seconds after the last step,
  // more than the 1.2 s a bell can ring, so its events fit whole.
  const size_t end = std::min(out.size(), e.start + length);
  const float hz = e.note >= 0 ? NoteHz(e.note) : 0;
  // Phases count cycles, not radians, and grow by frequency over sample rate. Summing them this
  // way keeps the wave continuous while the pitch moves, as in the kick's drop and the lead's
  // vibrato.
  double phase = 0, phase2 = 0, phase3 = 0;
  float lp = 0, lp2 = 0, prevNoise = 0;
  for (size_t i = e.start; i < end; ++i) {
    const float t = static_cast<float>(i - e.start) / kRate;
    float s = 0;
    switch (e.instrument) {
      case Instrument::Kick: {
        float f = 45 + 110 * std::exp(-t / 0.03f);
        phase += f / kRate;
        s = std::sin(kTau * static_cast<float>(phase)) * std::exp(-t / 0.16f);
        if (t < 0.004f) s += rng.Next() * 0.3f * (1 - t / 0.004f);
        break;
      }
      case Instrument::Snare: {
        phase += 190 / kRate;
        float n = rng.Next();
        // The difference of neighbouring noise samples acts as a simple high-pass: slow changes
        // cancel and the hiss remains.
        float hp = n - prevNoise;
        prevNoise = n;
        s = 0.55f * hp * std::exp(-t / 0.09f) + 0.45f * std::sin(kTau * static_cast<float>(phase)) * std::exp(-t / 0.05f);
        break;
      }
      case Instrument::Hat: {
        float n = rng.Next();
        float hp = n - prevNoise;
        prevNoise = n;
        s = 0.5f * hp * std::exp(-t / (e.velocity > 0.75f ? 0.04f : 0.018f));
        break;
      }
      case Instrument::Bass: {
        phase += hz / kRate;
        phase2 += hz * 0.5f / kRate;
        float p = static_cast<float>(phase - std::floor(phase));
        float saw = 2 * p - 1;
        float sub = std::sin(kTau * static_cast<float>(phase2));
        float x = 0.6f * saw + 0.5f * sub;
        // A one-pole low-pass that opens at the attack, like a plucked bass.
        float cutoff = 300 + 1400 * std::exp(-t / 0.08f);
        // The usual one-pole coefficient for a cutoff in Hz. It stays between 0 and 1, so the
        // filter moves part of the way to its input and does not overshoot. It is recomputed per
        // sample because the cutoff falls from 1700 toward 300 Hz.
        float a = 1 - std::exp(-kTau * cutoff / kRate);
        lp += a * (x - lp);
        s = lp * HeldEnvelope(t, held, 0.004f, 0.7f, 0.05f);
        break;
      }
      case Instrument::Arp: {
        phase += hz / kRate;
        float p = static_cast<float>(phase - std::floor(phase));
        float tri = p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
        float sq = p < 0.5f ? 1.0f : -1.0f;
        s = (0.8f * tri + 0.2f * sq) * std::exp(-t / 0.16f) * std::min(1.0f, t / 0.002f);
        break;
      }
      case Instrument::Pad: {
        // Three detuned saws, softened; the chord's triad is three events.
        phase += hz / kRate;
        phase2 += hz * 1.006f / kRate;
        phase3 += hz * 0.994f / kRate;
        auto saw = [](double ph) { return 2 * static_cast<float>(ph - std::floor(ph)) - 1; };
        float x = (saw(phase) + saw(phase2) + saw(phase3)) / 3;
        float a = 1 - std::exp(-kTau * 900 / kRate);
        lp += a * (x - lp);
        lp2 += a * (lp - lp2);
        s = lp2 * HeldEnvelope(t, held, 0.25f, 0.8f, 0.35f);
        break;
      }
      case Instrument::Lead: {
        float vib = t > 0.15f ? 1 + 0.006f * std::sin(kTau * 5.5f * t) : 1;
        phase += hz * vib / kRate;
        float p = static_cast<float>(phase - std::floor(phase));
        // A pulse that is high for 30 percent of the cycle. The low level of -0.43 balances it,
        // since 0.3 * 1 - 0.7 * 0.43 is about 0, which leaves almost no constant offset.
        float x = p < 0.3f ? 1.0f : -0.43f;
        float a = 1 - std::exp(-kTau * 2400 / kRate);
        lp += a * (x - lp);
        s = lp * HeldEnvelope(t, held, 0.01f, 0.75f, 0.08f);
        break;
      }
      case Instrument::Bell: {
        phase += hz / kRate;
        phase2 += hz * 2.76f / kRate;
        s = (std::sin(kTau * static_cast<float>(phase)) * std::exp(-t / 0.45f) +
             0.35f * std::sin(kTau * static_cast<float>(phase2)) * std::exp(-t / 0.12f)) *
            std::min(1.0f, t / 0.002f);
        break;
      }
    }
    out[i] += s * e.velocity;
  }
}

bool IsDrum(Instrument i) { return i == Instrument::Kick || i == Instrument::Snare || i == Instrument::Hat; }

// The note of a chord-tone token in `octave`, or -1.
int ChordTone(const std::string& token, const MusicChord& chord, int octave) {
  if (token.size() != 1 || token[0] < '1' || token[0] > '5') return -1;
  // Semitones above the root for "1" to "5": root, third, fifth, seventh and octave. The digits
  // are positions in this table, not scale degrees, so "3" is the fifth.
  static const int minor[] = {0, 3, 7, 10, 12};
  static const int major[] = {0, 4, 7, 11, 12};
  int idx = token[0] - '1';
  // Only the root's pitch class counts; the part's octave sets the height. A minor's root 57 gives
  // 57 % 12 = 9, and in octave 3 the token "2" becomes 9 + 48 + 3 = 60.
  return (chord.root % 12) + 12 * (octave + 1) + (chord.minor ? minor[idx] : major[idx]);
}

}  // namespace

std::shared_ptr<const AudioClip> BuiltinTrackClip(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const AudioClip>> cache;
  // The lock is held through the rendering too, so two threads asking for the same track cannot
  // both render it. A request for another track waits as well.
  std::lock_guard lock(mutex);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  for (const MusicTrack& t : BuiltinTracks())
    if (t.name == name) return cache[name] = RenderTrack(t);
  return nullptr;
}

int ParseNoteName(const std::string& t) {
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (t.size() < 2 || t[0] < 'A' || t[0] > 'G') return -1;
  int n = base[t[0] - 'A'];
  size_t i = 1;
  if (t[i] == '#') n += 1, ++i;
  else if (t[i] == 'b') n -= 1, ++i;
  // Exactly one digit from 0 to 8 must remain after the letter and accidental. For "C#" i is 2, so
  // the length test fails first and t[i] is not examined.
  if (i + 1 != t.size() || t[i] < '0' || t[i] > '8') return -1;
  return n + 12 * (t[i] - '0' + 1);
}

std::shared_ptr<const AudioClip> RenderTrack(const MusicTrack& track) {
  assert(track.bpm >= 40 && track.bpm <= 240 && track.bars >= 1 && track.bars <= 32 && "a track's tempo or length is out of range");
  assert(!track.chords.empty() && "a track needs at least one chord");
  // A sixteenth step is a quarter of a beat: 0.125 s at 120 bpm. It stays a fraction of samples,
  // and each boundary is rounded from the step number, so rounding errors do not pile up over the
  // track.
  const double stepSamples = 60.0 / track.bpm / 4 * kRate;
  const int steps = track.bars * 16;
  const size_t length = static_cast<size_t>(std::lround(steps * stepSamples));
  std::vector<float> buf(length + static_cast<size_t>(2 * kRate), 0.0f);
  Rng rng{2166136261u};
  // Mixes the name into the seed, so a track's noise repeats from run to run.
  for (char c : track.name) rng.state = (rng.state ^ static_cast<uint8_t>(c)) * 16777619u;

  for (const MusicPart& part : track.parts) {
    const std::vector<std::string> tokens = Tokens(part.pattern);
    if (tokens.empty()) continue;
    std::vector<Event> events;
    for (int step = 0; step < steps; ++step) {
      const std::string& tok = tokens[static_cast<size_t>(step) % tokens.size()];
      if (tok == "-") {
        // A hold extends whichever events end exactly where this step starts, which covers all
        // three notes of a pad chord. The comparison can be exact because both sides come from the
        // same rounding of a step boundary. After a rest nothing ends here, so the "-" has no
        // effect.
        for (Event& e : events)
          if (e.start + e.held == static_cast<size_t>(std::lround(step * stepSamples))) e.held = static_cast<size_t>(std::lround((step + 1) * stepSamples)) - e.start;
        continue;
      }
      if (tok == ".") continue;
      const size_t start = static_cast<size_t>(std::lround(step * stepSamples));
      const size_t held = static_cast<size_t>(std::lround((step + 1) * stepSamples)) - start;
      const MusicChord& chord = track.chords[static_cast<size_t>(step / 16) % track.chords.size()];
      if (IsDrum(part.instrument)) {
        if (tok == "X" || tok == "x") events.push_back({part.instrument, -1, start, held, part.volume * (tok == "X" ? 1.0f : 0.55f)});
        continue;
      }
      if (part.instrument == Instrument::Pad && tok == "1") {
        // A pad token plays the chord's triad.
        for (const char* tone : {"1", "2", "3"}) events.push_back({part.instrument, ChordTone(tone, chord, part.octave), start, held, part.volume / 2});
        continue;
      }
      int note = ChordTone(tok, chord, part.octave);
      if (note < 0) note = ParseNoteName(tok);
      assert(note >= 0 && "a pattern token is neither a note, a chord tone, '-' nor '.'");
      // Where asserts are compiled out, an unreadable token is left silent.
      if (note >= 0) events.push_back({part.instrument, note, start, held, part.volume});
    }
    // Rendering waits until the whole pattern is read, because a later "-" can still lengthen an
    // event.
    for (const Event& e : events) RenderEvent(e, buf, rng);
  }

  if (track.loop) {
    // What rings past the end sounds again at the start, as it would when looping.
    for (size_t i = length; i < buf.size(); ++i) buf[i - length] += buf[i];
    // Cut only after folding; the clip is then a whole number of bars long and loops in tempo.
    buf.resize(length);
  } else {
    // A sting keeps its ring-out, then ends in a short fade.
    size_t last = buf.size();
    while (last > length && std::fabs(buf[last - 1]) < 1e-4f) --last;
    buf.resize(last);
    const size_t fade = std::min<size_t>(buf.size() / 4, 2048);
    // Walks back from the end: i = 0 silences the last sample, and the factor nears 1 where the
    // fade begins.
    for (size_t i = 0; i < fade; ++i) buf[buf.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  }
  float peak = 0;
  for (float s : buf) peak = std::max(peak, std::fabs(s));
  // Brings the loudest sample to the track's gain: a peak of 1.6 with gain 0.8 gives 0.5. Part
  // volumes therefore set the balance between parts, not the final level. A silent track gets 0,
  // which avoids a division by zero.
  const float scale = peak > 0 ? track.gain / peak : 0;
  auto clip = std::make_shared<AudioClip>();
  clip->name = track.name;
  clip->samples = std::move(buf);
  for (float& s : clip->samples) s *= scale;
  return clip;
}

const std::vector<MusicTrack>& BuiltinTracks() {
  static const std::vector<MusicTrack> all = [] {
    std::vector<MusicTrack> v;
    // The flag picks minor or major. Tunes below lean on these chords, so change them together:
    // the menu ends on G#4 over E, whose major third is G#.
    const MusicChord Am{57, true}, F{53, false}, C{48, false}, G{55, false}, E{52, false}, Em{52, true},
        D{50, false}, B{59, false}, Dm{50, true}, Bb{58, false}, A{57, false}, Cm{48, true}, Ab{56, false},
        Fm{53, true};

    // The menu: calm, a bell arpeggio over a pad, a walking bass and a slow tune.
    MusicTrack menu{"music_menu", 92, 8, {Am, F, C, G, Am, F, G, E}, {}, true, 0.75f};
    menu.parts.push_back({Instrument::Pad, "1 - - - - - - - - - - - - - - -", 3, 0.45f});
    menu.parts.push_back({Instrument::Bell, "1 . 3 . 5 . 3 . 2 . 3 . 5 . 3 .", 4, 0.22f});
    menu.parts.push_back({Instrument::Bass, "1 - - - . . 1 . 3 - - - . . 1 .", 2, 0.5f});
    menu.parts.push_back({Instrument::Hat, ". . x . . . x . . . x . . . x x", 0, 0.35f});
    // One string per bar, eight bars in all. The compiler joins the strings, so the space at the
    // end of each matters: without it "-" and "A4" would fuse into one token and shift everything
    // after it.
    menu.parts.push_back({Instrument::Lead,
                          "E5 - - - - - D5 - C5 - - - B4 - - - "
                          "A4 - - - - - - - C5 - - - - - . . "
                          "E5 - - - G5 - - - E5 - D5 - C5 - - - "
                          "D5 - - - - - - - - - - - . . . . "
                          "E5 - - - - - D5 - C5 - - - B4 - - - "
                          "A4 - - - - - C5 - F5 - - - E5 - - - "
                          "D5 - - - B4 - - - G4 - - - B4 - - - "
                          "G#4 - - - - - - - - - - - . . . . ",
                          4, 0.28f});
    v.push_back(menu);

    // Battle one: driving, a sixteenth bass, four-on-the-floor with a backbeat.
    MusicTrack b1{"music_battle_1", 132, 8, {Em, Em, C, D, Em, Em, Am, B}, {}, true, 0.8f};
    b1.parts.push_back({Instrument::Kick, "X . . . X . . x X . . . X . x .", 0, 0.9f});
    b1.parts.push_back({Instrument::Snare, ". . . . X . . . . . . . X . . x", 0, 0.6f});
    b1.parts.push_back({Instrument::Hat, "x x X x x x X x x x X x x x X x", 0, 0.4f});
    // "5" is the root an octave up, so over E minor the bass jumps between notes 40 and 52.
    b1.parts.push_back({Instrument::Bass, "1 . 1 1 5 . 1 . 1 . 1 1 3 . 2 .", 2, 0.55f});
    b1.parts.push_back({Instrument::Arp, "1 3 5 3 2 3 5 3 1 3 5 3 4 3 2 3", 4, 0.16f});
    b1.parts.push_back({Instrument::Pad, "1 - - - - - - - - - - - - - - -", 3, 0.25f});
    b1.parts.push_back({Instrument::Lead,
                        "B4 - - - - - - - G4 - A4 - B4 - D5 - "
                        "E5 - - - D5 - B4 - - - - - - - . . "
                        "C5 - - - - - E5 - G5 - - - E5 - C5 - "
                        "D5 - - - - - - - F#5 - - - D5 - - - "
                        "B4 - - - - - - - G4 - A4 - B4 - D5 - "
                        "E5 - - - G5 - E5 - - - - - - - . . "
                        "A4 - - - C5 - E5 - - - D5 - C5 - A4 - "
                        "B4 - - - - - - - D#5 - - - F#5 - - - ",
                        4, 0.26f});
    v.push_back(b1);

    // Battle two: faster, syncopated, in D minor.
    MusicTrack b2{"music_battle_2", 140, 8, {Dm, Bb, F, C, Dm, Bb, C, A}, {}, true, 0.8f};
    b2.parts.push_back({Instrument::Kick, "X . . x . . X . . . X . . . . .", 0, 0.9f});
    b2.parts.push_back({Instrument::Snare, ". . . . X . . . . . . . X . X .", 0, 0.6f});
    b2.parts.push_back({Instrument::Hat, "X . x x X . x . X . x x X . x x", 0, 0.38f});
    b2.parts.push_back({Instrument::Bass, "1 - . 1 . . 1 - . 1 . . 5 . 3 .", 2, 0.55f});
    b2.parts.push_back({Instrument::Arp, "5 . 3 . 1 . 3 . 5 . 3 . 2 . 3 .", 4, 0.17f});
    // The last bar's C#5 is the major third of the closing A chord, which leads back to D minor
    // when the track loops.
    b2.parts.push_back({Instrument::Lead,
                        "D5 - - - F5 - - - A5 - - - G5 - F5 - "
                        "F5 - - - - - - - D5 - - - . . . . "
                        "C5 - - - F5 - - - A5 - - - C6 - A5 - "
                        "G5 - - - - - - - E5 - - - . . . . "
                        "D5 - - - F5 - - - A5 - - - G5 - F5 - "
                        "D5 - - - - - F5 - Bb5 - - - A5 - G5 - "
                        "G5 - - - E5 - - - C5 - - - E5 - G5 - "
                        "A5 - - - - - - - C#5 - - - E5 - - - ",
                        4, 0.24f});
    v.push_back(b2);

    // The boss: heavy, every beat a kick, octave bass, a rising riff in C minor.
    MusicTrack boss{"music_boss", 150, 8, {Cm, Cm, Ab, Bb, Cm, Cm, Fm, G}, {}, true, 0.85f};
    boss.parts.push_back({Instrument::Kick, "X . . . X . . . X . . . X . X x", 0, 1.0f});
    boss.parts.push_back({Instrument::Snare, ". . . . X . . x . . . . X . . .", 0, 0.65f});
    boss.parts.push_back({Instrument::Hat, "x X x X x X x X x X x X x X x X", 0, 0.3f});
    boss.parts.push_back({Instrument::Bass, "1 5 1 5 1 5 1 5 1 5 1 5 2 3 2 1", 1, 0.6f});
    boss.parts.push_back({Instrument::Pad, "1 - - - - - - - 1 - - - - - - -", 3, 0.3f});
    boss.parts.push_back({Instrument::Lead,
                          "C5 . C5 . Eb5 . C5 . G5 - - - F5 - Eb5 - "
                          "D5 - - - Eb5 - - - C5 - - - . . . . "
                          "Ab4 . Ab4 . C5 . Ab4 . Eb5 - - - D5 - C5 - "
                          "Bb4 - - - D5 - - - F5 - - - . . . . "
                          "C5 . C5 . Eb5 . C5 . G5 - - - Ab5 - G5 - "
                          "Eb5 - - - C5 - - - G4 - - - . . . . "
                          "F5 - - - Ab5 - - - C6 - - - Ab5 - F5 - "
                          "G5 - - - - - - - B4 - - - D5 - - - ",
                          4, 0.27f});
    v.push_back(boss);

    // The stings: a bright rise for a won level, a falling line for a lost one.
    MusicTrack win{"sting_win", 120, 2, {C, F, G, C}, {}, false, 0.8f};
    // Two bars at 120 bpm last 4 s. The loop flag is false, so RenderTrack keeps the ring-out
    // after the last C6 instead of folding it onto the start.
    win.parts.push_back({Instrument::Lead,
                         "C5 . E5 . G5 . C6 - - - - - A5 - B5 - "
                         "C6 - - - - - - - - - - - - - - - ",
                         4, 0.35f});
    win.parts.push_back({Instrument::Bell, "1 3 5 3 1 3 5 . 2 . 3 . 5 . . .", 4, 0.2f});
    win.parts.push_back({Instrument::Pad, "1 - - - - - - - 1 - - - - - - -", 3, 0.35f});
    win.parts.push_back({Instrument::Kick, "X . . . . . . . X . . . . . . .", 0, 0.7f});
    v.push_back(win);

    MusicTrack lose{"sting_lose", 84, 2, {Am, Dm, E, Am}, {}, false, 0.75f};
    lose.parts.push_back({Instrument::Lead,
                          "A4 - - - G4 - - - F4 - - - E4 - - - "
                          "E4 - - - D#4 - - - A3 - - - - - - - ",
                          4, 0.35f});
    lose.parts.push_back({Instrument::Pad, "1 - - - - - - - 1 - - - - - - -", 3, 0.4f});
    lose.parts.push_back({Instrument::Bass, "1 - - - - - - - 1 - - - - - - -", 2, 0.5f});
    v.push_back(lose);
    return v;
  }();
  return all;
}

}  // namespace ts
