#pragma once
// Warnings about the hero on the battle screen: a red glow along the screen's edges that
// pulses while the hero's health is low, faster the lower it gets.
#include <vector>

#include "platform/color.h"
#include "platform/engine.h"

namespace ts {

class Image;
class RectTransform;

class LowHealthWarning : public Behaviour<LowHealthWarning> {
 public:
  /// Shown below this fraction of the hero's health. [Limit: 0..1]
  float threshold = 0.3f;
  /// Pulses per second at the threshold and at no health left.
  float slowPulse = 1.2f;
  float fastPulse = 3.0f;
  Color color = Color(0.9f, 0.05f, 0.02f, 1);
  /// The edge bands, outermost first; each band's alpha is its weight times the glow.
  std::vector<Ref<Image>> bands;
  std::vector<float> weights;

  void LateUpdate() override;
  /// The glow this frame, 0 (hidden) to 1.
  float glow() const { return glow_; }
  bool showing() const { return glow_ > 0; }
  /// The glow for a health fraction at a moment of the pulse (seconds): 0 at or above the
  /// threshold, then between a floor and 1, the floor rising as health falls.
  float GlowFor(float healthFraction, float seconds) const;

 private:
  float glow_ = 0;
  float phase_ = 0;
};

/// The warning's edge bands under `parent` (a full-screen rect of a battle canvas); they
/// take no pointer events.
LowHealthWarning* BuildLowHealthWarning(Engine& engine, Transform& parent);

}  // namespace ts
