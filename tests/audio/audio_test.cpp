// Synthesised clips, the mixer, and sources on the null device (advanced by frames).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/audio/audio_system.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

// Each recipe is synthesised twice and compared sample by sample, so a recipe with noise in it
// must draw the same noise each time.
TEST(AudioClips, BuiltinRecipesMakeAudibleBoundedDeterministicClips) {
  for (const SynthRecipe& r : BuiltinRecipes()) {
    SCOPED_TRACE(r.name);
    auto a = Synthesize(r), b = Synthesize(r);
    ASSERT_EQ(a->samples.size(), static_cast<size_t>(std::lround(r.duration * AudioClip::kSampleRate)));
    EXPECT_EQ(a->samples, b->samples);
    float peak = 0;
    double energy = 0;
    for (float s : a->samples) {
      peak = std::max(peak, std::fabs(s));
      energy += static_cast<double>(s) * s;
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.05f) << "audible";
    // The mean of the squares, not only the peak: a clip with one loud click and silence after it
    // would pass the peak check. The bound equals an RMS level of about 0.003.
    EXPECT_GT(energy / static_cast<double>(a->samples.size()), 1e-5);
  }
}

// Compares the loudness of the first and the last stretch of a clip. A loop that faded would dip
// each time it starts over; a shot that did not fade would be cut off at its end.
TEST(AudioClips, LoopsKeepTheirLevelToTheEndAndShotsFadeOut) {
  auto find = [](const char* n) {
    for (const SynthRecipe& r : BuiltinRecipes())
      if (r.name == n) return Synthesize(r);
    // Spelled out because both returns of the lambda must have the same type. An unknown name
    // gives null, which the assertion below catches.
    return std::shared_ptr<const AudioClip>();
  };
  auto rms = [](const AudioClip& c, size_t from, size_t count) {
    double e = 0;
    for (size_t i = from; i < from + count; ++i) e += static_cast<double>(c.samples[i]) * c.samples[i];
    return std::sqrt(e / static_cast<double>(count));
  };
  auto engine = find("engine");
  auto shot = find("shot");
  ASSERT_TRUE(engine && shot);
  // Both clips must be at least this many samples long, or size() - w would wrap around.
  const size_t w = 2000;
  EXPECT_NEAR(rms(*engine, engine->samples.size() - w, w), rms(*engine, 0, w), 0.3 * rms(*engine, 0, w));
  EXPECT_LT(rms(*shot, shot->samples.size() - w, w), 0.1 * rms(*shot, 0, w));
}

TEST(AudioMixer, MixesVoicesUntilTheyEndAndLoopsUntilStopped) {
  auto clip = std::make_shared<AudioClip>();
  clip->samples.assign(100, 0.5f);
  AudioMixer m;
  // The first voice gives 0.5 * 0.5 = 0.25 and ends after its 100 samples; the second gives 0.5
  // for as long as it loops.
  uint64_t once = m.Start(clip, 0.5f, false);
  uint64_t loop = m.Start(clip, 1.0f, true);
  // Two floats per frame, left and right.
  std::vector<float> out(2 * 60, 0.0f);
  m.Mix(out.data(), 60);
  EXPECT_FLOAT_EQ(out[0], 0.25f + 0.5f);
  EXPECT_FLOAT_EQ(out[1], out[0]) << "mono clips play on both channels";
  // The 60 frames already mixed and these 50 make 110, past the end of the 100-sample clip. Either
  // one alone would not end it.
  m.Advance(50);
  EXPECT_FALSE(m.IsPlaying(once));
  EXPECT_TRUE(m.IsPlaying(loop));
  // Volume 0 silences the voice but keeps it, so it still has to be stopped before the count is 0.
  m.SetVolume(loop, 0);
  std::fill(out.begin(), out.end(), 0.0f);
  m.Mix(out.data(), 60);
  EXPECT_FLOAT_EQ(out[10], 0.0f);
  m.Stop(loop);
  EXPECT_EQ(m.voiceCount(), 0);
  EXPECT_EQ(m.Start(std::make_shared<AudioClip>(), 1, false), 0u) << "an empty clip plays nothing";
}

// Adds an audio system without a device to the engine of the base fixture. Sound time then passes
// only as the test runs frames, so lengths can be checked without waiting.
class AudioSourceTest : public testing::EngineFixture {
 protected:
  void SetUp() override {
    // Must come first: it makes the engine the next line uses.
    EngineFixture::SetUp();
    audio = &engine->AddSystem(std::make_unique<AudioSystem>(true));
  }
  // Owned by the engine, so it is not valid after RemoveSystem.
  AudioSystem* audio = nullptr;
};

TEST_F(AudioSourceTest, SourcePlaysForItsClipLengthOnTheNullDevice) {
  ASSERT_FALSE(audio->hasDevice());
  auto* src = engine->CreateObject("Tank")->AddComponent<AudioSource>();
  src->clip = audio->Clip("explosion");
  ASSERT_TRUE(src->clip);
  EXPECT_EQ(audio->Clip("explosion"), src->clip) << "synthesised once";
  EXPECT_EQ(audio->Clip("no such sound"), nullptr);
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  // Stops 0.1 s short of the end; the 0.2 s that follow go 0.1 s past it.
  Seconds(src->clip->length() - 0.1f);
  EXPECT_TRUE(src->isPlaying());
  Seconds(0.2f);
  EXPECT_FALSE(src->isPlaying());

  src->loop = true;
  src->Play();
  Seconds(3);
  EXPECT_TRUE(src->isPlaying());
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, MuteSilencesOneShotsAndDestroyStopsTheSource) {
  GameObject* go = engine->CreateObject("Tank");
  auto* src = go->AddComponent<AudioSource>();
  src->mute = true;
  // A source that is muted when the shot is fired starts no voice at all, so unmuting later does
  // not bring the shot back.
  src->PlayOneShot(audio->Clip("shot"));
  EXPECT_EQ(audio->mixer().voiceCount(), 0);
  src->mute = false;
  src->PlayOneShot(audio->Clip("shot"), 0.5f);
  EXPECT_EQ(audio->mixer().voiceCount(), 1);
  src->clip = audio->Clip("engine");
  src->loop = true;
  src->Play();
  EXPECT_EQ(audio->mixer().voiceCount(), 2);
  engine->Destroy(go);
  Frames(1);
  EXPECT_EQ(audio->mixer().voiceCount(), 1) << "the loop stops with its object; the shot rings out";
}

TEST_F(AudioSourceTest, MuteReachesPlayingVoicesAndGoneSourcesAreLeftAlone) {
  // Mixes 256 frames straight from the mixer and returns the loudest sample. This also moves the
  // voices on, which does no harm to the loop measured here.
  auto peak = [&] {
    std::vector<float> out(2 * 256, 0.0f);
    audio->mixer().Mix(out.data(), 256);
    float m = 0;
    for (float v : out) m = std::max(m, std::fabs(v));
    return m;
  };
  // Sources that play and are destroyed, their slots then reused by new ones.
  for (int i = 0; i < 3; ++i) {
    GameObject* go = engine->CreateObject("Shooter");
    auto* s = go->AddComponent<AudioSource>();
    s->PlayOneShot(audio->Clip("shot"));
    s->clip = audio->Clip("engine");
    s->loop = true;
    s->Play();
    Frames(1);
    engine->Destroy(go);
    Frames(1);
  }
  Seconds(2);  // the one-shots have rung out
  ASSERT_EQ(audio->mixer().voiceCount(), 0);

  auto* src = engine->CreateObject("Tank")->AddComponent<AudioSource>();
  src->clip = audio->Clip("engine");
  src->loop = true;
  src->Play();
  Frames(1);
  EXPECT_GT(peak(), 0.0f);
  // Muting changes only the component; the voice follows when a frame runs. The volume set further
  // down works the same way.
  src->mute = true;
  Frames(1);
  EXPECT_EQ(peak(), 0.0f) << "muting a playing source silences its voice";
  src->mute = false;
  src->volume = 0.5f;
  Frames(1);
  EXPECT_GT(peak(), 0.0f);
}

TEST_F(AudioSourceTest, WithoutAnAudioSystemSourcesAreSilentNotBroken) {
  engine->RemoveSystem(audio);
  auto* src = engine->CreateObject("Tank")->AddComponent<AudioSource>();
  // Made directly, since the system that hands out clips by name is gone.
  src->clip = Synthesize(BuiltinRecipes().front());
  src->Play();
  EXPECT_FALSE(src->isPlaying());
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

// SDL's dummy driver pulls from the mixer on its own thread as a real device would.
TEST(AudioDevice, VoicesPlayOutOnTheSdlDeviceThread) {
  // Has to be set before the audio system opens its device, as SDL picks the driver then.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testing::TempDir dir;
  Engine engine(EngineConfig{.seed = 1, .dataDir = dir.path()});
  auto& audio = engine.AddSystem(std::make_unique<AudioSystem>(false));
  if (!audio.hasDevice()) GTEST_SKIP() << "SDL's dummy audio driver did not open";
  auto* src = engine.CreateObject("Button")->AddComponent<AudioSource>();
  src->clip = audio.Clip("click");
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  // Real time passes on the device: wait up to two seconds for the 50 ms click to end.
  for (int i = 0; i < 200 && src->isPlaying(); ++i) SDL_Delay(10);
  // No engine frame runs in this test, so the source can learn of the end only from the mixer that
  // the device thread moves on.
  EXPECT_FALSE(src->isPlaying());
}

}  // namespace
}  // namespace ts
