#pragma once
// "MainScene": the menu frame around the menu pages. It holds the top panel (gold, gems,
// the player's level), the bottom tab bar, the settings panel and a fade overlay, and
// loads one page scene at a time beside itself ("MainMenu", "Garage", "Shop",
// "Inventory"). While a page is loading, page requests are ignored.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace ts {

class BaseMainMenu : public Behaviour<BaseMainMenu> {
 public:
  static inline EngineSlot<BaseMainMenu> instance;
  /// False while a page is loading (page requests are ignored then).
  static inline EngineValue<bool> isDoneLoading{true};

  Ref<GameObject> topPanel, bottomPanel, settingsPanel;
  Ref<Image> fadeOverlay;
  std::string oldLoadingSceneString, newLoadingSceneString;  // the previous and the current page
  float waitOnLoadEnd = 0.25f;
  float fadeDuration = 0.25f;
  Ref<Button> mapImage, garageImage, shopImage, inventoryImage;  // the four tabs
  ColorBlock normCB, highlightCB;
  /// Local heights of a tab: selected and not.
  float tabHeightSelected = 150, tabHeightNormal = 120;
  std::shared_ptr<AsyncOperation> operation;
  float lastProgress = 0;
  /// The text of the once-only notice (a damaged save file at start), and its banner.
  Ref<Text> noticeText;
  Ref<GameObject> noticePanel;
  /// Asked once, on the first frame, for that notice ("" or unset: no banner). The game's
  /// start-up hands it over at registration; the frame does not know who keeps it.
  std::function<std::string()> takeStartupNotice;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OpenMainMenu();
  void OpenGarage();
  void OpenShop();
  void OpenInventory();
  void ClickBack();
  void ClickSettings();
  void ClickBackSettings();
  void ShowPanels();
  void HidePanels();
  void CloseNotice();
  /// Starts loading page `name`; false (nothing done) while another page is loading.
  bool LoadScene(const std::string& name);
  /// Tab n (1 map, 2 garage, 3 shop, 4 inventory) takes the highlight.
  void HighlightTab(int n);

  Sequence LoadSceneAsync();
  static constexpr SequenceEntry<BaseMainMenu> kSequences[] = {{"LoadSceneAsync", &BaseMainMenu::LoadSceneAsync}};
  static constexpr MethodEntry<BaseMainMenu> kMethods[] = {
      {"OpenMainMenu", &BaseMainMenu::OpenMainMenu}, {"ClickBack", &BaseMainMenu::ClickBack},
      {"ClickSettings", &BaseMainMenu::ClickSettings}, {"ClickBackSettings", &BaseMainMenu::ClickBackSettings}};

 private:
  void OpenPage(const std::string& name, int tab);
  Sequence Fade(float from, float to);
  void SetOverlayAlpha(float a);
};

/// Registers "MainScene". `takeStartupNotice` becomes the frame's `takeStartupNotice`.
void RegisterMainScene(Engine& engine, std::function<std::string()> takeStartupNotice = {});

}  // namespace ts
