/*
 * Each frame looks up the boss in the enemy list, compares it with the one kept from the last
 * frame to choose the music, then updates the panel, fill and name.
 */
#include "battle/hero/boss_bar.h"

#include <algorithm>

#include "battle/core/base_tank.h"
#include "battle/core/boss_mark.h"
#include "battle/core/game_manager.h"
#include "platform/audio/sound_manager.h"

namespace ts {

BaseTank* BossBar::shown() const { return shown_.get(); }

void BossBar::LateUpdate() {
  BaseTank* boss = nullptr;
  BossMark* mark = nullptr;
  if (GameManager* gm = GameManager::instance)
    for (const Ref<BaseTank>& r : gm->enemies) {
      BaseTank* e = r.get();
      if (!e || e->currentHealth <= 0) continue;
      if (BossMark* m = e->gameObject().GetComponent<BossMark>()) {
        boss = e;
        mark = m;
        break;
      }
    }
  // A boss brings its own track; once it is gone the battle's music comes back.
  if ((boss != nullptr) != (shown_.get() != nullptr))
    if (SoundManager* sm = SoundManager::instance) sm->ChangeMusic(boss ? sm->bossMusic : sm->PickBattleMusic());
  // Must come after the music test, which needs the last frame's boss; set earlier, both sides
  // would agree and the track would never change.
  shown_ = boss;
  if (panel && panel->activeSelf() != (boss != nullptr)) panel->SetActive(boss != nullptr);
  if (!boss) return;
  // The max keeps a zero startHealth from dividing by zero. Health 150 of 200 fills 0.75; 250 of
  // 200 is clamped to 1.
  if (fill) fill->fillAmount = std::clamp(static_cast<float>(boss->currentHealth) / static_cast<float>(std::max(1, mark->startHealth)), 0.0f, 1.0f);
  if (label && label->text != mark->displayName) label->text = mark->displayName;
}

}  // namespace ts
