#pragma once
// Building widgets in code: the few calls every screen, panel and HUD makes to put a
// rectangle, a picture or a label under a parent.
#include <string>

#include "platform/color.h"
#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ts {

/// A child widget: anchors `aMin`..`aMax` of the parent, pivot, position and size in
/// canvas units.
RectTransform* MakeRect(Engine& engine, Transform& parent, const std::string& name, Vector2 aMin, Vector2 aMax,
                        Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f});
/// Stretched over the whole parent.
RectTransform* MakeFill(Engine& engine, Transform& parent, const std::string& name);
Image* AddImage(RectTransform& rt, const std::string& sprite, Color c, bool raycast = false);
/// Labels never catch pointers: the widget under them does.
Text* AddText(RectTransform& rt, const std::string& s, float size, Color c,
              UiTextAlign align = UiTextAlign::MiddleCenter);

}  // namespace ts
