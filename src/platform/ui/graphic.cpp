/*
 * Turns images and texts into draw commands for the UI. Each Emit starts from BaseCmd, which fills
 * in the rectangle, colour, clip and world anchor, then adds its own fields and appends the
 * command to the list.
 */
#include "platform/ui/graphic.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace ts {

Color Graphic::FinalColor(const UiEmitContext& ctx) const {
  Color c = color * tint;
  // Inherited alpha multiplies the graphic's own: 0.5 within 0.5 gives 0.25.
  c.a *= ctx.alpha;
  return c;
}

UiDrawCmd Graphic::BaseCmd(const UiLayout& layout, const UiEmitContext& ctx) const {
  UiDrawCmd cmd;
  cmd.rect = layout.screen;
  cmd.color = FinalColor(ctx);
  cmd.clip = ctx.clip;
  cmd.worldAnchor = ctx.worldAnchor;
  return cmd;
}

void Image::Emit(UiDrawList& out, const UiLayout& layout, const UiEmitContext& ctx) const {
  UiDrawCmd cmd = BaseCmd(layout, ctx);
  cmd.kind = UiDrawCmd::Quad;
  cmd.sprite = sprite;
  if (type == ImageType::Filled) {
    switch (fillMethod) {
      case FillMethod::Horizontal: cmd.fill = UiFill::Horizontal; break;
      case FillMethod::Vertical: cmd.fill = UiFill::Vertical; break;
      case FillMethod::Radial360: cmd.fill = UiFill::Radial360; break;
    }
    // Clamped so that a ratio such as 1.4 draws as a full image.
    cmd.fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
    cmd.fillOrigin = fillOrigin;
    if (cmd.fillAmount <= 0) return;  // nothing to draw
  }
  out.cmds.push_back(std::move(cmd));
}

// Returns false and leaves the size alone when the UiSystem, the RectTransform or the sprite's
// size is unavailable.
bool Image::SetNativeSize() {
  UiSystem* ui = gameObject().engine().GetSystem<UiSystem>();
  RectTransform* rt = gameObject().GetComponent<RectTransform>();
  if (!ui || !rt) return false;
  std::optional<Vector2> size = ui->SpriteSize(sprite);
  if (!size) return false;
  rt->SetSize(*size);
  return true;
}

void Text::Emit(UiDrawList& out, const UiLayout& layout, const UiEmitContext& ctx) const {
  if (text.empty()) return;
  UiDrawCmd cmd = BaseCmd(layout, ctx);
  cmd.kind = UiDrawCmd::Text;
  cmd.text = text;
  // Font size is in canvas units, so the layout's vertical scale converts it: 20 at scale 1.5
  // gives 30.
  cmd.fontSize = fontSize * layout.map.scale.y;
  cmd.align = alignment;
  out.cmds.push_back(std::move(cmd));
}

}  // namespace ts
