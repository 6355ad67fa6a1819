/*
 * Builds small pictures for loot and draws them from plain shapes. The picture functions choose a
 * kind, colour and caption; Emit then picks the drawing routine by kind. Each routine works in
 * fractions of the icon's rectangle through Painter, which turns one shape into one command at the
 * end of the draw list. Later shapes cover earlier ones, so the order of calls inside a routine is
 * part of the picture.
 */
#include "loot/loot_icon.h"

#include "platform/ui/rect_transform.h"

namespace ts {

LootPicture GoldPicture() { return {.kind = LootPicture::Kind::Gold, .color = Color::Hex(0xf5c542), .label = "Gold"}; }
LootPicture GemsPicture() { return {.kind = LootPicture::Kind::Gems, .color = Color::Hex(0x3fb6ff), .label = "Gems"}; }

Color RarityColor(Rarity rarity) {
  switch (rarity) {
    case Rarity::Common: return Color::Hex(0x9aa7b4);
    case Rarity::Rare: return Color::Hex(0x3d8bff);
    case Rarity::Epic: return Color::Hex(0xb05cff);
    case Rarity::Legendary: return Color::Hex(0xff9f1a);
  }
  // Reached only by a value outside the four enumerators, which then gets a neutral white frame.
  return Color::white();
}

// A tank without a name is captioned with its id, so the caption is blank only when both are
// empty.
LootPicture TankCardPicture(const TankInfo& tank) {
  return {.kind = LootPicture::Kind::TankCard, .color = RarityColor(tank.rarity), .label = tank.name.empty() ? tank.id : tank.name};
}

namespace {

Color Shade(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }
// Blends linearly, alpha included: t = 0 gives a and t = 1 gives b. t is not clamped, so callers
// keep it within 0 to 1.
Color Mix(Color a, Color b, float t) {
  return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

/// Emits shapes placed in the unit square of a rectangle (0,0 bottom-left, 1,1 top-right).
struct Painter {
  UiDrawList& out;
  UiDrawCmd base;
  UiRect r;

  // Takes the shape's centre, not its corner: cx 0.3 with w 0.5 covers 0.05 to 0.55 of the width.
  // Sizes scale with each side separately, so a circle is round only in a square rectangle.
  void Shape(const std::string& sprite, float cx, float cy, float w, float h, Color c) const {
    UiDrawCmd cmd = base;
    cmd.kind = UiDrawCmd::Quad;
    cmd.sprite = sprite;
    // Multiplying by the base colour lets the icon's own tint and transparency act on the whole
    // picture.
    cmd.color = Color(c.r * base.color.r, c.g * base.color.g, c.b * base.color.b, c.a * base.color.a);
    cmd.rect = {r.x + (cx - w / 2) * r.width, r.y + (cy - h / 2) * r.height, w * r.width, h * r.height};
    out.cmds.push_back(std::move(cmd));
  }
};

void Coin(const Painter& p, float cx, float cy, float d, Color gold) {
  p.Shape("circle", cx, cy - d * 0.06f, d, d, Shade(gold, 0.55f));  // the coin's edge
  p.Shape("circle", cx, cy, d, d, Shade(gold, 0.8f));
  p.Shape("circle", cx, cy, d * 0.8f, d * 0.8f, gold);
  p.Shape("ring", cx, cy, d * 0.62f, d * 0.62f, Shade(gold, 0.72f));
  p.Shape("circle", cx - d * 0.16f, cy + d * 0.18f, d * 0.14f, d * 0.14f, Mix(gold, Color::white(), 0.7f));
}

// The two darker coins come first so that the larger, brighter one overlaps them.
void DrawGold(const Painter& p, Color gold) {
  Coin(p, 0.30f, 0.36f, 0.5f, Shade(gold, 0.9f));
  Coin(p, 0.70f, 0.36f, 0.5f, Shade(gold, 0.9f));
  Coin(p, 0.50f, 0.58f, 0.62f, gold);
}

void DrawGems(const Painter& p, Color gem) {
  p.Shape("marker", 0.5f, 0.48f, 0.84f, 0.9f, Shade(gem, 0.55f));
  p.Shape("marker", 0.5f, 0.5f, 0.76f, 0.82f, gem);
  p.Shape("marker", 0.5f, 0.56f, 0.44f, 0.46f, Mix(gem, Color::white(), 0.45f));
  p.Shape("marker", 0.38f, 0.66f, 0.14f, 0.16f, Color(1, 1, 1, 0.9f));
  p.Shape("marker", 0.8f, 0.2f, 0.16f, 0.18f, Mix(gem, Color::white(), 0.3f));
}

void DrawTankCard(const Painter& p, const LootPicture& pic) {
  const Color frame = pic.color;
  // The darker box is 0.06 larger than the next one in both directions, which leaves a 0.03 rim on
  // each side.
  p.Shape("rounded", 0.5f, 0.5f, 0.78f, 1.0f, Shade(frame, 0.6f));
  p.Shape("rounded", 0.5f, 0.5f, 0.72f, 0.94f, frame);
  p.Shape("rounded", 0.5f, 0.58f, 0.62f, 0.66f, Mix(Shade(frame, 0.25f), Color::Hex(0x1b2330), 0.6f));
  // A tank seen from above: two tracks, the hull, the turret and its barrel.
  const Color hull = Mix(frame, Color::white(), 0.3f);
  const Color track = Color::Hex(0x454d5a);
  p.Shape("rounded", 0.33f, 0.55f, 0.1f, 0.48f, track);
  p.Shape("rounded", 0.67f, 0.55f, 0.1f, 0.48f, track);
  p.Shape("rounded", 0.5f, 0.55f, 0.28f, 0.4f, Shade(hull, 0.75f));
  // The barrel spans 0.61 to 0.91 of the height; the turret drawn next reaches 0.65 and hides its
  // base.
  p.Shape("", 0.5f, 0.76f, 0.06f, 0.3f, Shade(hull, 0.55f));
  p.Shape("circle", 0.5f, 0.55f, 0.24f, 0.2f, hull);
  p.Shape("circle", 0.47f, 0.58f, 0.07f, 0.06f, Mix(hull, Color::white(), 0.5f));
  // The rarity's band at the card's foot.
  p.Shape("rounded", 0.5f, 0.13f, 0.5f, 0.1f, Mix(frame, Color::white(), 0.55f));
}

}  // namespace

void LootIcon::Emit(UiDrawList& out, const UiLayout& layout, const UiEmitContext& ctx) const {
  const Painter p{out, BaseCmd(layout, ctx), layout.screen};
  switch (picture.kind) {
    case LootPicture::Kind::None: return;
    case LootPicture::Kind::Gold: DrawGold(p, picture.color); return;
    case LootPicture::Kind::Gems: DrawGems(p, picture.color); return;
    case LootPicture::Kind::TankCard: DrawTankCard(p, picture); return;
  }
}

}  // namespace ts
