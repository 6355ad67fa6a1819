/*
 * Stores the count, then writes it to a Text found on first need; without one only shownCount
 * changes.
 */
#include "battle/core/enemies_counter.h"

#include <string>

namespace ts {

void EnemiesCounter::SetTextCountEnemies(int count) {
  shownCount = count;
  if (!textCountEnemies) textCountEnemies = gameObject().GetComponentInChildren<Text>(true);
  if (textCountEnemies) textCountEnemies->text = std::to_string(count);
}

}  // namespace ts
