#pragma once
// Pictures of the loot views. The game ships no image files yet, so a picture is drawn
// from simple shapes the renderer knows (circles, rings, diamonds, rounded boxes).
#include <string>

#include "platform/color.h"
#include "platform/ui/graphic.h"
#include "profile/tank_info.h"

namespace ts {

struct LootPicture {
  enum class Kind { None, Gold, Gems, TankCard };
  Kind kind = Kind::None;
  /// TankCard: the frame colour (the tank's rarity).
  Color color = Color::white();
  /// The caption shown with the picture ("Gold", "Gems", the tank's name).
  std::string label;

  bool operator==(const LootPicture&) const = default;
};

LootPicture GoldPicture();
LootPicture GemsPicture();
/// A card in the colour of the tank's rarity, captioned with its name.
LootPicture TankCardPicture(const TankInfo& tank);
/// Frame colour of a rarity (grey, blue, purple, orange).
Color RarityColor(Rarity rarity);

/// Draws a LootPicture over its rectangle. Takes no pointer events by default.
class LootIcon : public Behaviour<LootIcon, Graphic> {
 public:
  LootPicture picture;

  LootIcon() { raycastTarget = false; }
  void Emit(UiDrawList& out, const UiLayout& layout, const UiEmitContext& ctx) const override;
};

}  // namespace ts
