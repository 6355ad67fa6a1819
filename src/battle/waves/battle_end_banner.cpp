#include "battle/waves/battle_end_banner.h"

#include "battle/core/game_manager.h"
#include "platform/log.h"

namespace ts {

BattleEndBanner* BattleEndBanner::instance = nullptr;

void BattleEndBanner::Awake() {
  instance = this;
  if (bannerText) bannerText->gameObject().SetActive(false);
}

void BattleEndBanner::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void BattleEndBanner::Update() {
  if (GameManager::isHeroAlive) sawHero_ = true;
  else if (sawHero_ && outcome == Outcome::None) ShowGameOver();
}

void BattleEndBanner::ShowWin() { Show(Outcome::Win, "VICTORY"); }
void BattleEndBanner::ShowGameOver() { Show(Outcome::Lose, "DEFEAT"); }

void BattleEndBanner::Show(Outcome o, const std::string& text) {
  if (outcome != Outcome::None) return;  // the first end stands
  outcome = o;
  endTime = Time::time();
  Log::Info(o == Outcome::Win ? "battle won" : "battle lost");
  if (bannerText) {
    bannerText->text = text;
    bannerText->gameObject().SetActive(true);
  }
}

}  // namespace ts
