#pragma once
// The game-over screen: a paid second chance from the wave where the hero fell (the
// repair, for gems), restart, the main menu, and in development runs the offer to open
// the battle's chests for a rewarded video.
#include <cstdint>
#include <memory>

#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace ts {

class ChestLoot;

class GameOverUI : public Behaviour<GameOverUI> {
 public:
  Ref<ChestLoot> chestLoot;
  /// The offer of the battle's chests for a rewarded video.
  Ref<GameObject> chestLoose;
  /// The line under the title: the wave the hero fell in.
  Ref<Text> subtitle;
  /// The offer shows only in a development run (never in a release build of the game);
  /// the app sets it for its development commands.
  static inline EngineValue<bool> developmentRun{false};

  void Start() override;
  void Update() override;

  void TryOpenChests();
  void OpenChests();

  static constexpr MethodEntry<GameOverUI> kMethods[] = {{"TryOpenChests", &GameOverUI::TryOpenChests}};
};

/// Gems a repair costs after `repairsBought` repairs in this battle: 20, 32, 50, 80, 130,
/// then 130 for every further one; half of that (rounded down) with HalfRepairPrice.
int32_t RepairPrice(int32_t repairsBought, bool halfPrice);

class ButtonRepair : public Behaviour<ButtonRepair> {
 public:
  /// Background and icon pictures of the two looks (sprite names and colours).
  struct Look {
    std::string sprite;
    Color color = Color::white();
  };
  Look spriteBkgActive{"rounded", Color::Hex(0x2fbf71)}, spriteBkgPassive{"rounded", Color(0.3f, 0.32f, 0.36f, 0.95f)};
  Look spriteIconActive{"circle", Color::Hex(0x5fe0ff)}, spriteIconPassive{"circle", Color(0.55f, 0.58f, 0.62f, 1)};
  Ref<Text> textPrice, textName;
  Ref<Image> imageIcon, imageBkg;
  Ref<Button> btn;
  /// Gems for the next repair.
  int32_t price = 0;

  void Start() override;
  void Click();
  /// Shows the price and the look for the gems the player has now.
  void Refresh();
  void SetActiveLook(bool active);

  static constexpr MethodEntry<ButtonRepair> kMethods[] = {{"Click", &ButtonRepair::Click}};
};

}  // namespace ts
