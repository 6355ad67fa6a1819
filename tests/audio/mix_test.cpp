// The mixer's voice limit with priorities, its buses and the master limiter; the
// built-in music tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/music.h"

namespace ts {
namespace {

// A clip with one value throughout makes a mix a plain sum that can be worked out by hand. Each
// call returns a new clip, so voices made from separate calls don't share the per-clip limit.
std::shared_ptr<AudioClip> Constant(float level, size_t n = 4000) {
  auto c = std::make_shared<AudioClip>();
  c->samples.assign(n, level);
  return c;
}

TEST(AudioMixer, HeroAndInterfaceTakeVoicesFromTheBattleButNeverTheOtherWayRound) {
  AudioMixer m;
  uint64_t music = m.Start(Constant(0.1f), 1, true, AudioBus::Music, AudioPriority::kMusic);
  std::vector<uint64_t> enemy;
  // Distinct clips, so the per-clip limit stays out of the way.
  std::vector<std::shared_ptr<AudioClip>> clips;
  // One voice less than the maximum, since the music already holds one: the mixer is then exactly
  // full. These voices use the default bus and priority, the battle's.
  for (size_t i = 0; i + 1 < AudioMixer::kMaxVoices; ++i) {
    clips.push_back(Constant(0.01f));
    enemy.push_back(m.Start(clips.back(), 1, i < 5));  // a few engine loops among the shots
  }
  ASSERT_EQ(static_cast<size_t>(m.voiceCount()), AudioMixer::kMaxVoices);

  auto heroClip = Constant(0.01f);
  // The mixer is full, so this needs a voice that is less important. The one that goes is the
  // first started, although it loops: looping gives no protection.
  uint64_t hero = m.Start(heroClip, 1, false, AudioBus::Effects, AudioPriority::kHero);
  EXPECT_NE(hero, 0u);
  EXPECT_FALSE(m.IsPlaying(enemy[0])) << "the oldest of the least important gives way";
  uint64_t click = m.Start(Constant(0.01f), 1, false, AudioBus::Interface, AudioPriority::kInterface);
  EXPECT_NE(click, 0u);
  EXPECT_TRUE(m.IsPlaying(music));
  EXPECT_TRUE(m.IsPlaying(hero));

  // Fill the rest with interface and hero voices: then a battle sound finds no room.
  std::vector<std::shared_ptr<AudioClip>> more;
  for (int i = 0; i < 40; ++i) {
    more.push_back(Constant(0.01f));
    m.Start(more.back(), 1, false, AudioBus::Interface, AudioPriority::kInterface);
  }
  EXPECT_TRUE(m.IsPlaying(music)) << "the music never gives way";
  // Start returns 0 when there is no room and no voice that may give way; callers get no voice to
  // stop or change.
  EXPECT_EQ(m.Start(Constant(0.01f), 1, false), 0u);
  EXPECT_EQ(static_cast<size_t>(m.voiceCount()), AudioMixer::kMaxVoices);
}

TEST(AudioMixer, OneClipPlaysAtMostItsLimitAtOnce) {
  AudioMixer m;
  auto shot = Constant(0.1f);
  std::vector<uint64_t> v;
  // Three starts more than the limit: the new ones play and the oldest voices of the same clip are
  // dropped, so a fast gun is still heard with its latest shot.
  for (int i = 0; i < AudioMixer::kMaxPerClip + 3; ++i) v.push_back(m.Start(shot, 1, false));
  EXPECT_EQ(m.voiceCount(), AudioMixer::kMaxPerClip);
  EXPECT_FALSE(m.IsPlaying(v[0]));
  EXPECT_TRUE(m.IsPlaying(v.back()));
}

// Thirty voices, half at 0.5 and half at 0.4, add up to at most 15 * 0.5 + 15 * 0.4 = 13.5, far
// above full scale at 1. The clips are longer than the 4096 frames mixed, so none runs out in
// between.
TEST(AudioMixer, TheLimiterKeepsACrowdBelowFullScaleAndQuietMixesUntouched) {
  AudioMixer m;
  std::vector<std::shared_ptr<AudioClip>> clips;
  for (int i = 0; i < 30; ++i) {
    clips.push_back(Constant(i % 2 ? 0.5f : 0.4f, 44100));
    m.Start(clips.back(), 1, false);
  }
  std::vector<float> out(2 * 4096, 0.0f);
  m.Mix(out.data(), 4096);
  // The preLimit values are measured on the sum before the limiter, the others on what leaves the
  // mixer.
  MixStats s = m.stats();
  EXPECT_GT(s.preLimitClipped, 0u) << "the sum is far past full scale";
  EXPECT_GT(s.preLimitPeak, 5.0f);
  EXPECT_EQ(s.clipped, 0u);
  EXPECT_LE(s.peak, AudioMixer::kLimiterCeiling + 1e-6f);
  EXPECT_GT(s.peak, 0.8f) << "limited, not silenced";

  // A quiet voice alone: after the release the limiter lets it through unchanged.
  AudioMixer quiet;
  quiet.Start(Constant(0.3f, 44100), 1, true);
  std::vector<float> q(2 * 64, 0.0f);
  quiet.Mix(q.data(), 64);
  EXPECT_FLOAT_EQ(q[10], 0.3f);

  // Without the limiter the same crowd would clip, as a plain clamp does.
  AudioMixer raw;
  raw.limiterEnabled = false;
  // The same clips can play in a second mixer, since the position belongs to the voice and not to
  // the clip.
  for (auto& c : clips) raw.Start(c, 1, false);
  std::fill(out.begin(), out.end(), 0.0f);
  raw.Mix(out.data(), 4096);
  EXPECT_GT(raw.stats().clipped, 0u);
}

TEST(AudioMixer, BusesHaveTheirOwnVolumeAndMute) {
  AudioMixer m;
  m.Start(Constant(0.5f), 1, true, AudioBus::Music, AudioPriority::kMusic);
  m.Start(Constant(0.25f), 1, true, AudioBus::Effects);
  // Mixes a few frames and returns the first sample. Both voices loop at a constant level, so it
  // does not matter how far earlier calls moved them.
  auto first = [&] {
    std::vector<float> out(2 * 8, 0.0f);
    m.Mix(out.data(), 8);
    return out[0];
  };
  // Step by step: 0.5 + 0.25 = 0.75; with music at half, 0.25 + 0.25 = 0.5; with the effects
  // muted, the music's 0.25 alone.
  EXPECT_FLOAT_EQ(first(), 0.75f);
  m.SetBusVolume(AudioBus::Music, 0.5f);
  EXPECT_FLOAT_EQ(first(), 0.5f);
  m.SetBusMuted(AudioBus::Effects, true);
  EXPECT_FLOAT_EQ(first(), 0.25f);
  m.SetBusVolume(AudioBus::Music, 7);
  EXPECT_FLOAT_EQ(m.busVolume(AudioBus::Music), 1.0f) << "clamped";
  // Music was mixed at 0.5 and then twice at 0.25, so its level stays above 0.2 however those
  // mixes are weighted.
  EXPECT_GT(m.stats().musicRms(), 0.2);
}

// MIDI numbers with C4 at 60 and 12 to an octave: Eb2 is 36 + 3 = 39 and B0 is 12 + 11 = 23. An
// unknown letter, a missing octave or one with two digits gives -1.
TEST(Music, NoteNamesParse) {
  struct Case {
    const char* token;
    int note;
  } cases[] = {{"C4", 60}, {"A4", 69}, {"C#4", 61}, {"Eb2", 39}, {"B0", 23}, {"H4", -1}, {"C", -1}, {"C44", -1}, {"-", -1}};
  for (const Case& c : cases) EXPECT_EQ(ParseNoteName(c.token), c.note) << c.token;
}

TEST(Music, EveryTrackIsWholeBarsAndRendersAudibleBoundedAndTheSameTwice) {
  const char* expected[] = {"music_menu", "music_battle_1", "music_battle_2", "music_boss", "sting_win", "sting_lose"};
  ASSERT_EQ(BuiltinTracks().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const MusicTrack& t = BuiltinTracks()[i];
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.name, expected[i]);
    for (const MusicPart& p : t.parts) {
      std::istringstream in(p.pattern);
      size_t n = 0;
      for (std::string tok; in >> tok; ++n) {
        // A misspelled note would otherwise be hard to notice by ear, so each token must be a note
        // name, one of the four symbols or a digit from 1 to 5.
        bool known = tok == "-" || tok == "." || tok == "X" || tok == "x" || ParseNoteName(tok) >= 0 ||
                     (tok.size() == 1 && tok[0] >= '1' && tok[0] <= '5');
        EXPECT_TRUE(known) << tok;
      }
      EXPECT_EQ(n % 16, 0u) << "a pattern is whole bars: " << p.pattern.substr(0, 40);
      // A bar has 16 steps. A pattern of 32 steps fits an 8-bar track 128 / 32 = 4 times; one of
      // 48 would be cut off in the middle.
      EXPECT_EQ(static_cast<size_t>(t.bars * 16) % n, 0u) << "a pattern repeats evenly in the track";
    }
    auto clip = BuiltinTrackClip(t.name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(BuiltinTrackClip(t.name), clip) << "rendered once";
    // Four beats to a bar: 8 bars at 120 bpm last 8 * 4 * 60 / 120 = 16 seconds.
    const double seconds = t.bars * 4 * 60.0 / t.bpm;
    // A loop must have exactly this length to come round on the beat; a track that plays once may
    // ring on after its last bar.
    if (t.loop) EXPECT_NEAR(clip->length(), seconds, 1e-3);
    else EXPECT_GE(clip->length(), seconds);
    float peak = 0;
    double e = 0;
    for (float s : clip->samples) {
      peak = std::max(peak, std::fabs(s));
      e += static_cast<double>(s) * s;
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(std::sqrt(e / static_cast<double>(clip->samples.size())), 0.05) << "audible";
    // Rendered anew and compared with the stored clip, as asking for the clip by name again would
    // only return the same object.
    EXPECT_EQ(RenderTrack(t)->samples, clip->samples);
  }
  EXPECT_EQ(BuiltinTrackClip("no such track"), nullptr);
}

}  // namespace
}  // namespace ts
