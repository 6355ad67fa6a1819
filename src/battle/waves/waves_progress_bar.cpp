/*
 * Fills a bar across the planned length of a level's waves and puts a marker at the end of each
 * wave. SetUp reads the durations from the SuperWaveSpawner once and turns them into shares of the
 * total; Update then advances the fill with game time while the bar is not stopped.
 * MoveWaveProgressBarTo sets the fill to an exact wave boundary, correcting whatever the clock has
 * reached.
 */
#include "battle/waves/waves_progress_bar.h"

#include <algorithm>

#include "battle/waves/super_wave_spawner.h"
#include "platform/mathf.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widget_animator.h"

namespace ts {

void WavesProgressBar::Awake() {
  instance = this;
  // The bar stands still until ContinueWaveProgressBar is called.
  stopped = true;
  if (waveProgressBarImage) waveProgressBarImage->fillAmount = 0;
}

void WavesProgressBar::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void WavesProgressBar::Start() { SetUp(); }

float WavesProgressBar::fill() const { return waveProgressBarImage ? waveProgressBarImage->fillAmount : 0; }

// Returns false while the spawner or the image is missing and may be called again; Start, Update
// and MoveWaveProgressBarTo all do so. Once done it returns true without rebuilding the markers.
bool WavesProgressBar::SetUp() {
  if (setUp) return true;
  SuperWaveSpawner* spawner = SuperWaveSpawner::instance;
  if (!spawner || !waveProgressBarImage) return false;
  setUp = true;
  waveProgressBarImage->fillAmount = 0;
  progressBarWavePointsAnimations.clear();
  // The start point takes index 0, even if null, so that index k is the boundary after k waves.
  progressBarWavePointsAnimations.push_back(startPoint);
  wavesDurationPercantages.clear();
  totalDurationSeconds = 0;
  for (const WavesRandomizerContainer& w : spawner->waves) {
    // A negative duration counts as 0, which keeps the markers from running backwards.
    const float d = std::max(0.0f, w.waveDuration);
    wavesDurationPercantages.push_back(d);
    totalDurationSeconds += d;
  }
  if (!(totalDurationSeconds > 0)) {
    // Nothing planned: no bar rather than a fill of NaN.
    wavesDurationPercantages.assign(wavesDurationPercantages.size(), 0.0f);
    waveProgressBarImage->gameObject().SetActive(false);
    if (startPoint) startPoint->SetActive(false);
    return true;
  }
  float s = 0;
  float before = 0;  // a resumed battle starts at the boundary before its wave
  // Durations of 20, 30 and 50 become shares 0.2, 0.3 and 0.5, with markers at 0.2, 0.5 and 1.
  // With startWaveIndex 2 the fill starts at 0.5.
  for (size_t i = 0; i < wavesDurationPercantages.size(); ++i) {
    float& share = wavesDurationPercantages[i];
    share /= totalDurationSeconds;
    s += share;
    GameObject* marker = nullptr;
    if (waveProgressBarPoint) {
      marker = Instantiate(*waveProgressBarPoint, &waveProgressBarImage->transform());
      if (auto* rt = marker->GetComponent<RectTransform>()) {
        // Equal anchors pin the marker to a fraction of the bar's width; the cap absorbs rounding
        // in the running sum.
        rt->anchorMin = rt->anchorMax = {std::min(s, 1.0f), 0.5f};
        rt->anchoredPosition = {0, 0};
      }
      if (auto* img = marker->GetComponent<Image>()) img->color = Color::Lerp(left, right, Mathf::Clamp01(s));
      marker->SetActive(true);
    }
    // Added even when null, or later indices would no longer match their waves.
    progressBarWavePointsAnimations.push_back(marker);
    if (int(i) < SuperWaveSpawner::startWaveIndex) before = s;
  }
  waveProgressBarImage->fillAmount = std::min(before, 1.0f);
  return true;
}

void WavesProgressBar::Update() {
  if (!SetUp() || !(totalDurationSeconds > 0) || !waveProgressBarImage) return;
  if (stopped || waveProgressBarImage->fillAmount >= 1) return;
  // A full bar takes totalDurationSeconds of running time: with a total of 100, a frame of 0.02
  // seconds adds 0.0002.
  waveProgressBarImage->fillAmount =
      std::min(1.0f, waveProgressBarImage->fillAmount + Time::deltaTime() / totalDurationSeconds);
}

void WavesProgressBar::StopWaveProgressBar() { stopped = true; }
void WavesProgressBar::ContinueWaveProgressBar() { stopped = false; }

// The index is the number of waves already behind, so 0 empties the bar and the wave count fills
// it; values outside are clamped. The fill can move back as well as forward, and a stopped bar
// moves too.
void WavesProgressBar::MoveWaveProgressBarTo(int waveIndex) {
  WavesProgressBar* bar = instance;
  if (!bar || !bar->SetUp() || !(bar->totalDurationSeconds > 0) || !bar->waveProgressBarImage) return;
  const int waves = static_cast<int>(bar->wavesDurationPercantages.size());
  waveIndex = std::clamp(waveIndex, 0, waves);
  float s = 0;
  for (int i = 0; i < waveIndex; ++i) s += bar->wavesDurationPercantages[size_t(i)];
  bar->waveProgressBarImage->fillAmount = std::min(s, 1.0f);
  // Plays the animation of the boundary just reached; a missing marker or animator is skipped.
  if (size_t(waveIndex) < bar->progressBarWavePointsAnimations.size())
    if (GameObject* marker = bar->progressBarWavePointsAnimations[size_t(waveIndex)].get())
      if (auto* anim = marker->GetComponent<WidgetAnimator>()) anim->SetTrigger("Play");
}

}  // namespace ts
