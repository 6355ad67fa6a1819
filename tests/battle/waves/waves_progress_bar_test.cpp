// The wave progress bar driven by the preset spawner: markers at the boundaries, the
// snap at each wave's end, the overshoot of a long wave, a repair's start, and a bar with
// nothing planned.
#include "battle/waves/waves_progress_bar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/waves/super_wave_spawner.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/widget_animator.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

class WavesProgressBarTest : public EnemyFixture {
 protected:
  void SetUp() override {
    EnemyFixture::SetUp();
    GameObject* t = engine->CreateTemplate("Probe");
    t->SetLayer(LayerMask::NameToLayer("Enemies"));
    probe = t->AddComponent<ProbeEnemy>();
    probe->startHealth = 100;
  }
  /// Waves of `durations`; each preset two groups of one probe, `pause` apart.
  SuperWaveSpawner* MakeSpawner(const std::vector<float>& durations, float pause = 1) {
    auto* s = engine->CreateObject("Spawner")->AddComponent<SuperWaveSpawner>();
    for (float d : durations) {
      WavesRandomizerContainer w;
      w.waveDuration = d;
      auto* p = engine->CreateObject("Preset", &s->transform())->AddComponent<WavePreset>();
      p->presetGroups = {{pause, {{probe, 1}}}, {1, {{probe, 1}}}};
      w.randomWavesContainer.push_back(p);
      s->waves.push_back(w);
    }
    return s;
  }
  WavesProgressBar* MakeBar() {
    GameObject* canvas = engine->CreateObject("Canvas");
    RectTransform* back = MakeRect(*engine, canvas->transform(), "Bar", {0.5f, 1}, {0.5f, 1}, {0, 0}, {200, 10});
    Image* fill = AddImage(*back, "", Color::white());
    fill->type = ImageType::Filled;
    RectTransform* m = MakeRect(*engine, back->transform(), "Point", {0, 0.5f}, {0, 0.5f}, {0, 0}, {8, 8});
    AddImage(*m, "", Color::white());
    m->gameObject().AddComponent<WidgetAnimator>()->clips.push_back({.trigger = "Play", .duration = 0.3f});
    m->gameObject().SetActive(false);
    auto* bar = canvas->AddComponent<WavesProgressBar>();
    bar->waveProgressBarImage = fill;
    bar->waveProgressBarPoint = &m->gameObject();
    bar->left = Color(0, 1, 0, 1);
    bar->right = Color(1, 0, 0, 1);
    return bar;
  }
  void KillAll() {
    for (ProbeEnemy* e : engine->FindObjectsOfType<ProbeEnemy>())
      if (!engine->IsDestroyPending(*e)) e->TakeDamage(1000000, nullptr);
  }
  ProbeEnemy* probe = nullptr;
};

TEST_F(WavesProgressBarTest, MarkersSitAtTheWaveBoundariesInTheirColours) {
  MakeSpawner({30, 60, 30});
  WavesProgressBar* bar = MakeBar();
  Frames(1);
  ASSERT_TRUE(bar->setUp);
  EXPECT_FLOAT_EQ(bar->totalDurationSeconds, 120);
  ASSERT_EQ(bar->progressBarWavePointsAnimations.size(), 4u);
  const float at[] = {0.25f, 0.75f, 1.0f};
  for (int k = 1; k <= 3; ++k) {
    GameObject* m = bar->progressBarWavePointsAnimations[size_t(k)].get();
    ASSERT_NE(m, nullptr);
    auto* rt = m->GetComponent<RectTransform>();
    EXPECT_FLOAT_EQ(rt->anchorMin.x, at[k - 1]);
    EXPECT_FLOAT_EQ(rt->anchorMax.y, 0.5f);
    EXPECT_NEAR(m->GetComponent<Image>()->color.r, at[k - 1], 1e-5f);
    EXPECT_TRUE(m->activeSelf());
  }
}

TEST_F(WavesProgressBarTest, GrowsDuringAWaveSnapsToItsBoundaryAndHoldsInThePause) {
  MakeHero({0, 0, -10});
  MakeSpawner({30, 60, 30});
  WavesProgressBar* bar = MakeBar();
  Frames(1);
  Seconds(5.5f);  // the first wave starts after 5 s
  EXPECT_NEAR(bar->fill(), 0.5f / 120, 0.003f);
  Seconds(10);
  EXPECT_NEAR(bar->fill(), 10.5f / 120, 0.003f);
  KillAll();  // the wave ends early: the bar jumps forward to its boundary
  Seconds(1.6f);
  EXPECT_FLOAT_EQ(bar->fill(), 0.25f);
  EXPECT_EQ(bar->progressBarWavePointsAnimations[1]->GetComponent<WidgetAnimator>()->currentTrigger(), "Play");
  Seconds(3);
  EXPECT_FLOAT_EQ(bar->fill(), 0.25f) << "still in the 5 s pause";
}

TEST_F(WavesProgressBarTest, AWaveThatRunsLongOvershootsThenSnapsBack) {
  MakeHero({0, 0, -10});
  MakeSpawner({30, 60, 30}, 45);  // the second group comes 45 s in: the wave holds past 30 s
  WavesProgressBar* bar = MakeBar();
  Frames(1);
  Seconds(5 + 40);
  EXPECT_GT(bar->fill(), 0.3f) << "past the boundary at 0.25";
  Seconds(8);  // the second group 45 s in, the wave's end at the next check
  EXPECT_FLOAT_EQ(bar->fill(), 0.25f);
}

TEST_F(WavesProgressBarTest, ARepairedBattleStartsAtTheBoundaryBeforeItsWave) {
  SuperWaveSpawner::startWaveIndex = 2;
  MakeSpawner({30, 60, 30});
  WavesProgressBar* bar = MakeBar();
  Frames(2);
  EXPECT_FLOAT_EQ(bar->fill(), 0.75f);
  // Indices out of range are held to the bar.
  WavesProgressBar::MoveWaveProgressBarTo(9);
  EXPECT_FLOAT_EQ(bar->fill(), 1);
  WavesProgressBar::MoveWaveProgressBarTo(-3);
  EXPECT_FLOAT_EQ(bar->fill(), 0);
}

TEST_F(WavesProgressBarTest, NothingPlannedDrawsNothing) {
  MakeSpawner({0, 0});
  WavesProgressBar* bar = MakeBar();
  Frames(1);
  WavesProgressBar::ContinueWaveProgressBar();
  WavesProgressBar::MoveWaveProgressBarTo(1);
  Seconds(1);
  EXPECT_FALSE(bar->waveProgressBarImage->gameObject().activeSelf());
  EXPECT_FALSE(std::isnan(bar->fill()));
  EXPECT_EQ(bar->fill(), 0);
}

}  // namespace
}  // namespace ts::testing
