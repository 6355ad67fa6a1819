#pragma once
// The boss bar at the top of the battle screen: the name and the health of the first
// live boss (a tank carrying a BossMark) in the battle's enemy list; hidden while there
// is none.
#include "platform/engine.h"
#include "platform/ui/graphic.h"

namespace ts {

class BaseTank;

class BossBar : public Behaviour<BossBar> {
 public:
  Ref<GameObject> panel;  // shown while a boss lives
  Ref<Image> fill;        // horizontal fill: the health fraction
  Ref<Text> label;        // the boss's name

  void LateUpdate() override;
  /// The boss shown (nullptr: none).
  BaseTank* shown() const;

 private:
  Ref<BaseTank> shown_;
};

}  // namespace ts
