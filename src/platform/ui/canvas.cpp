/*
 * Works out how many pixels a canvas unit takes and registers enabled canvases with the UiSystem.
 * A CanvasScaler on the same object decides the factor; otherwise the display's pixel scale does.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace ts {

float Canvas::scaleFactor() const {
  const DisplayState& d = Engine::Get().display();
  if (const CanvasScaler* s = gameObject().GetComponent<CanvasScaler>()) return s->ComputeScaleFactor(d);
  return d.pixelScale > 0 ? d.pixelScale : 1.0f;
}

void Canvas::Awake() {
  if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  if (UiSystem* ui = gameObject().engine().GetSystem<UiSystem>()) ui->RegisterCanvas(*this);
}

bool Canvas::isRootCanvas() const {
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (p->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

float CanvasScaler::ComputeScaleFactor(const DisplayState& d) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor * (d.pixelScale > 0 ? d.pixelScale : 1.0f);
  // Written as !(x > 0) so that NaN is rejected too.
  if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || d.width <= 0 || d.height <= 0) return 1;
  // Blend in log space so that a wide and a tall screen of the same area scale alike.
  float m = matchWidthOrHeight < 0 ? 0 : (matchWidthOrHeight > 1 ? 1 : matchWidthOrHeight);
  float lw = std::log2(d.width / referenceResolution.x);
  float lh = std::log2(d.height / referenceResolution.y);
  // A 1600x600 screen with reference 800x600 has lw = 1 and lh = 0; m = 0.5 gives 2^0.5, about
  // 1.41.
  float f = std::exp2(lw + (lh - lw) * m);
  // With width 400, f = 1 and minWidth 800, f drops to 0.5, which makes the canvas 800 units wide.
  if (minWidth > 0 && static_cast<float>(d.width) / f < minWidth) f = static_cast<float>(d.width) / minWidth;
  return f;
}

}  // namespace ts
