#pragma once
// The wave progress bar of the in-battle menu: a horizontal filled image that grows over
// the planned duration of all the preset spawner's waves, with one marker per wave
// boundary. The spawner pauses and resumes the growth and snaps the bar to a boundary
// at each wave's start and end; the marker of the boundary reached plays its animation.
// So a wave that runs past its planned duration overshoots its boundary until it ends,
// and a battle resumed at wave k after a repair starts at the boundary before wave k.
//
// The in-battle menu builds the bar and hands it its image and marker template; the bar
// reads the waves from the running spawner once there is one. A level without preset
// waves (or whose waves plan no time) shows no bar. Its shared state belongs to the
// running bar and is set up afresh for each battle scene.
#include <vector>

#include "platform/color.h"
#include "platform/engine.h"

namespace ts {

class Image;

class WavesProgressBar : public Behaviour<WavesProgressBar> {
 public:
  // --- authored
  Color left = Color::white(), right = Color::white();
  /// The filled image that shows the progress (fill along x from the left).
  Ref<Image> waveProgressBarImage;
  /// The marker template: an image with a WidgetAnimator that has a "Play" clip.
  Ref<GameObject> waveProgressBarPoint;
  /// The authored marker at the start of the bar (entry 0 of the markers).
  Ref<GameObject> startPoint;

  // --- state
  float totalDurationSeconds = 0;
  /// Each wave's share of the total duration, in wave order.
  std::vector<float> wavesDurationPercantages;
  /// Entry 0: the start marker; entry k: the marker at the end of wave k − 1.
  std::vector<Ref<GameObject>> progressBarWavePointsAnimations;
  bool setUp = false;

  static inline EngineSlot<WavesProgressBar> instance;
  /// Growth is paused; true when a battle scene starts.
  static inline EngineValue<bool> stopped{true};

  static void StopWaveProgressBar();
  static void ContinueWaveProgressBar();
  /// Fill ← the shares of waves 0 … waveIndex − 1; plays marker `waveIndex`. An index
  /// outside 0 … the number of waves is held to that range.
  static void MoveWaveProgressBarTo(int waveIndex);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Reads the waves of the running spawner and places the markers; false while there is
  /// none yet. Without a planned duration the bar hides.
  bool SetUp();
  float fill() const;
};

}  // namespace ts
