/*
 * Records the first end of the battle, win or loss, with its game time, and turns on the banner if
 * one was built. A win comes from outside through ShowWin; a loss is found by Update, which polls
 * the session's hero flag. Both pass through Show, which lets a single result stand. The builder
 * leaves the band hidden until then.
 */
#include "battle/waves/battle_end_banner.h"

#include "battle/core/game_manager.h"
#include "platform/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace ts {

BattleEndBanner* BattleEndBanner::instance = nullptr;

void BattleEndBanner::Awake() {
  instance = this;
}

void BattleEndBanner::OnDestroy() {
  // Clears the pointer only while it is still this banner's own, so a newer banner that has
  // already woken keeps its place.
  if (instance == this) instance = nullptr;
}

void BattleEndBanner::Update() {
  // The flag is also false before the hero has come, so a loss counts only once the hero was seen
  // alive.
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
    bannerText->color = o == Outcome::Win ? Color(1, 0.9f, 0.4f, 1) : Color(1, 0.35f, 0.3f, 1);
    if (Transform* band = bannerText->transform().parent()) band->gameObject().SetActive(true);
  }
}

BattleEndBanner* BuildBattleEndBanner(Engine& engine) {
  GameObject* root = engine.CreateObject("BattleEndBanner");
  root->AddComponent<Canvas>()->sortingOrder = 50;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  GameObject* band = engine.CreateObject("Band", &root->transform());
  auto* rt = band->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0.4f};
  rt->anchorMax = {1, 0.6f};
  rt->sizeDelta = {0, 0};
  auto* img = band->AddComponent<Image>();
  img->color = Color(0, 0, 0, 0.55f);
  img->raycastTarget = false;
  GameObject* label = engine.CreateObject("BannerText", &band->transform());
  auto* lrt = label->AddComponent<RectTransform>();
  lrt->anchorMin = {0, 0};
  lrt->anchorMax = {1, 1};
  lrt->sizeDelta = {0, 0};
  auto* text = label->AddComponent<Text>();
  text->fontSize = 72;
  text->color = Color(1, 0.9f, 0.4f, 1);
  text->raycastTarget = false;
  // The component sits on the root, not on the band: on the inactive band its Update would not run
  // and no loss would be noticed.
  auto* banner = root->AddComponent<BattleEndBanner>();
  banner->bannerText = text;
  band->SetActive(false);
  return banner;
}

}  // namespace ts
