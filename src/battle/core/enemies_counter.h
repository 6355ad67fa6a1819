#pragma once
// The enemy counter text of the battle screen. The battle session looks it up in the
// scene and writes the number of live enemies into it whenever the list changes.
#include "platform/engine.h"
#include "platform/ui/graphic.h"

namespace ts {

class EnemiesCounter : public Behaviour<EnemiesCounter> {
 public:
  /// The text that shows the count; the Text on the same object when not set.
  Ref<Text> textCountEnemies;
  int shownCount = -1;

  void SetTextCountEnemies(int count);
};

}  // namespace ts
