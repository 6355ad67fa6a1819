#pragma once
// The game's music: tracks written as note patterns and rendered by our own small
// sequencer into clips at first use. A track is a tempo, a chord per bar and a few parts
// (drums, bass, arpeggio, pad, lead) whose patterns are one character group per
// sixteenth step. Rendering is deterministic: the same track gives the same samples.
//
// Pattern text, one token per sixteenth step, separated by spaces:
//   note parts:  "A3" "C#4" "Eb2"  a note;  "-" holds the one before;  "." rest;
//                "1".."4"  the chord's tone of that index (1 = root), in the part's octave;
//                "5" the root an octave up.
//   drum parts:  "X" a loud hit, "x" a soft one, "." nothing.
// A pattern shorter than the track repeats; a part's pattern may span several bars.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace ts {

enum class Instrument { Kick, Snare, Hat, Bass, Arp, Pad, Lead, Bell };

struct MusicPart {
  Instrument instrument = Instrument::Lead;
  std::string pattern;
  int octave = 3;      // octave of the chord tones "1".."5"
  float volume = 0.5f;
};

struct MusicChord {
  int root = 57;       // MIDI note of the root (57 = A3)
  bool minor = true;
};

struct MusicTrack {
  std::string name;
  float bpm = 120;      // [Limit: 40..240] quarter notes per minute
  int bars = 8;         // [Limit: 1..32] of four beats
  std::vector<MusicChord> chords;  // one per bar, repeating
  std::vector<MusicPart> parts;
  bool loop = true;     // a sting plays once and rings out
  float gain = 0.8f;    // level of the whole track after the parts are summed
};

/// The built-in tracks: "music_menu", "music_battle_1", "music_battle_2",
/// "music_boss" (loops), "sting_win", "sting_lose" (once).
const std::vector<MusicTrack>& BuiltinTracks();

/// Renders a track to a mono clip (peak at most 1); a looping track's tail is folded
/// back onto its start so the loop point does not click.
std::shared_ptr<const AudioClip> RenderTrack(const MusicTrack& track);

/// A built-in track by name, rendered once per process (clips are immutable and shared);
/// nullptr for an unknown name.
std::shared_ptr<const AudioClip> BuiltinTrackClip(const std::string& name);

/// The MIDI note of a pattern token such as "C#4" ("C4" = 60), or -1 when it is not one.
int ParseNoteName(const std::string& token);

}  // namespace ts
