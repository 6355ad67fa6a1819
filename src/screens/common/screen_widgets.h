#pragma once
// The look shared by the game's screens, in code: a dark translucent panel, big readable
// labels, the accent yellow of the battle HUD and one button style with a clear focus
// frame. Screens built from these read alike at every screen shape, because every root
// canvas scales from the same 1280 x 720 reference.
#include <functional>
#include <string>

#include "platform/color.h"
#include "platform/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_build.h"

namespace ts {

namespace ScreenStyle {
inline constexpr Color kPanel{0.05f, 0.07f, 0.1f, 0.82f};       // dark translucent panels
inline constexpr Color kPopup{0.07f, 0.09f, 0.13f, 1};          // pop-ups over a page: opaque, nothing shows through
inline constexpr Color kPanelLight{0.12f, 0.16f, 0.22f, 0.96f}; // cards, cells
inline constexpr Color kAccent = Color::Hex(0xffe066);           // titles, selection
inline constexpr Color kPrimary = Color::Hex(0xffb030);          // the main action
inline constexpr Color kSecondary{0.3f, 0.32f, 0.36f, 0.95f};    // other buttons
inline constexpr Color kGold = Color::Hex(0xffd24a);
inline constexpr Color kGems = Color::Hex(0x5fe0ff);
inline constexpr Color kTextDim{0.85f, 0.9f, 1, 0.85f};
/// The tab highlight colour (red 255, green 235, blue 4).
inline constexpr Color kTabHighlight{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
}  // namespace ScreenStyle

/// A root screen canvas scaling with the screen from 1280 x 720 by its height: a
/// landscape game keeps its labels the same size on every shape, and wide phones
/// (19.5:9) get more room at the sides while 4:3 screens keep 960 units across, which
/// every screen's layout fits.
GameObject* MakeScreenCanvas(Engine& engine, const std::string& name, int sortingOrder);

struct MadeButton {
  Button* button = nullptr;
  Image* background = nullptr;
  Text* label = nullptr;
};
/// A rounded button named `name` (the name scripts and bots press) with a centred label.
MadeButton MakeButton(Engine& engine, Transform& parent, const std::string& name, const std::string& label,
                      Vector2 aMin, Vector2 aMax, Vector2 pos, Vector2 size, Color color, float fontSize = 30,
                      std::function<void()> onClick = {});

}  // namespace ts
