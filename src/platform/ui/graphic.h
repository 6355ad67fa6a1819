#pragma once
// What widgets draw: images (a named sprite or plain colour, optionally partly filled) and
// texts. Each draws over its object's RectTransform; one with `raycastTarget` also takes
// pointer events for its object.
#include <optional>
#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/frontend.h"
#include "platform/vector.h"

namespace ts {

struct UiLayout;

/// Drawing state passed down the tree while the draw list is built.
struct UiEmitContext {
  float alpha = 1;                   // product of the CanvasGroup alphas above
  std::optional<UiRect> clip;        // from RectMask2D / scroll views above
  std::optional<Vector3> worldAnchor;  // world-space canvases: the canvas's world position
};

class Graphic : public Behaviour<Graphic> {
 public:
  Color color = Color::white();
  bool raycastTarget = true;
  /// Set by a Button or other Selectable targeting this graphic (pressed, disabled...).
  Color tint = Color::white();

  virtual void Emit(UiDrawList& out, const UiLayout& layout, const UiEmitContext& ctx) const = 0;

 protected:
  Color FinalColor(const UiEmitContext& ctx) const;
  UiDrawCmd BaseCmd(const UiLayout& layout, const UiEmitContext& ctx) const;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Behaviour<Image, Graphic> {
 public:
  /// Named sprite the renderer knows ("" a plain rectangle; "circle", "ring", "arrow",
  /// "rounded", ...).
  std::string sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  /// Filled images: 0..1 (clamped when drawn).
  float fillAmount = 1;
  /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
  /// 2 top, 3 left.
  int fillOrigin = 0;

  /// Sizes the RectTransform to the sprite's native size (UiSystem::SetSpriteSize), in
  /// canvas units; false, leaving it, when the size is unknown.
  bool SetNativeSize();

  void Emit(UiDrawList& out, const UiLayout& layout, const UiEmitContext& ctx) const override;
};

class Text : public Behaviour<Text, Graphic> {
 public:
  std::string text;
  float fontSize = 24;  // canvas units
  UiTextAlign alignment = UiTextAlign::MiddleCenter;

  void Emit(UiDrawList& out, const UiLayout& layout, const UiEmitContext& ctx) const override;
};

}  // namespace ts
