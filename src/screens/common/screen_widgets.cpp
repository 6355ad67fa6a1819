/*
 * Builds the two pieces a screen starts from: a scaled root canvas, and a button put together from
 * a rect, a rounded image, a Button and a click sound.
 */
#include "screens/common/screen_widgets.h"

#include "screens/common/sound_settings.h"

namespace ts {

GameObject* MakeScreenCanvas(Engine& engine, const std::string& name, int sortingOrder) {
  GameObject* root = engine.CreateObject(name);
  root->AddComponent<Canvas>()->sortingOrder = sortingOrder;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  // 1 scales by height alone: at 1920 x 1080 one unit is 1080 / 720 = 1.5 pixels, whatever the
  // width.
  scaler->matchWidthOrHeight = 1;
  return root;
}

MadeButton MakeButton(Engine& engine, Transform& parent, const std::string& name, const std::string& label,
                      Vector2 aMin, Vector2 aMax, Vector2 pos, Vector2 size, Color color, float fontSize,
                      std::function<void()> onClick) {
  MadeButton b;
  RectTransform* rt = MakeRect(engine, parent, name, aMin, aMax, pos, size);
  b.background = AddImage(*rt, "rounded", color, true);
  b.button = rt->gameObject().AddComponent<Button>();
  b.button->colors.pressedColor = Color(0.8f, 0.8f, 0.8f, 1);
  if (onClick) b.button->onClick.AddListener(std::move(onClick));
  rt->gameObject().AddComponent<UIButtonSound>();
  // An empty label makes no text object and leaves `b.label` null, so check it before use.
  if (!label.empty()) {
    RectTransform* text = MakeFill(engine, rt->transform(), "Text");
    b.label = AddText(*text, label, fontSize, Color::white());
  }
  return b;
}

}  // namespace ts
