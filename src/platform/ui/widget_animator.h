#pragma once
// Simple widget animations fired by trigger names ("Show", "Hide", "Open"): each clip
// tweens the object's scale, its CanvasGroup alpha and/or its offset from its resting
// anchored position. By default clips run on unscaled time, so a window opened while the
// battle is paused still animates.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/vector.h"

namespace ts {

enum class WidgetEase {
  Linear,
  OutQuad,
  InQuad,
  Punch,  // out and back: reaches the `to` values half-way, ends on the `from` values
};

struct WidgetClip {
  std::string trigger;
  float duration = 0.25f;  // seconds [Limit: >= 0]; 0 jumps to the end
  std::optional<Vector3> scaleFrom = std::nullopt, scaleTo = std::nullopt;
  std::optional<float> alphaFrom = std::nullopt, alphaTo = std::nullopt;
  std::optional<Vector2> offsetFrom = std::nullopt, offsetTo = std::nullopt;  // canvas units from the resting position
  WidgetEase ease = WidgetEase::OutQuad;
  bool deactivateAtEnd = false;  // hides the object when the clip ends
};

class WidgetAnimator : public Behaviour<WidgetAnimator> {
 public:
  std::vector<WidgetClip> clips;
  bool unscaledTime = true;

  /// Starts the clip of this trigger from its beginning (its first values apply at once),
  /// replacing the one playing. An unknown trigger logs a warning and changes nothing.
  void SetTrigger(std::string_view trigger);
  /// Plays the clip of `trigger`, or the first clip when it is empty.
  void Play(std::string_view trigger = {});
  bool isPlaying() const { return playing_ >= 0; }
  /// The trigger of the clip playing or last played ("" none).
  const std::string& currentTrigger() const { return current_; }
  /// Jumps the playing clip to its end.
  void Finish();

  /// Pop-up clips: "Show" (grow and fade in), "Hide" (shrink and fade out), "Open" (a
  /// quick swell and back).
  static std::vector<WidgetClip> PopupClips();

  void Awake() override;
  void Update() override;

 private:
  void Apply(const WidgetClip& c, float t);
  int playing_ = -1;
  float elapsed_ = 0;
  std::string current_;
  std::optional<Vector2> rest_;
  // Values when the clip started, for the ends a clip leaves open.
  Vector3 startScale_ = Vector3::one();
  float startAlpha_ = 1;
};

}  // namespace ts
