/*
 * Builds the basic widgets that screens are put together from: a canvas that scales with the
 * screen, anchored rectangles, and the image, text or button placed on them. A screen makes the
 * canvas first, hangs rectangles under its transform and gives each rectangle to the image or text
 * helper; the button helper runs the same chain by itself. No state is kept between calls.
 */
#include "screens/flow/screen_widgets.h"

namespace ts {

GameObject* MakeScreenCanvas(Engine& engine, const std::string& name, int sortingOrder) {
  GameObject* root = engine.CreateObject(name);
  root->AddComponent<Canvas>()->sortingOrder = sortingOrder;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  // A match of 1 scales by height alone: a 1080-pixel-high screen gives 1080 / 720 = 1.5 pixels
  // per unit, and a wider one gains room at the sides.
  scaler->matchWidthOrHeight = 1;
  return root;
}

RectTransform* MakeRect(Engine& engine, Transform& parent, const std::string& name, Vector2 aMin, Vector2 aMax,
                        Vector2 pos, Vector2 size, Vector2 pivot) {
  GameObject* go = engine.CreateObject(name, &parent);
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = aMin;
  rt->anchorMax = aMax;
  rt->pivot = pivot;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

RectTransform* MakeFill(Engine& engine, Transform& parent, const std::string& name) {
  return MakeRect(engine, parent, name, {0, 0}, {1, 1}, {0, 0}, {0, 0});
}

Image* AddImage(RectTransform& rt, const std::string& sprite, Color c, bool raycast) {
  auto* img = rt.gameObject().AddComponent<Image>();
  img->sprite = sprite;
  img->color = c;
  img->raycastTarget = raycast;
  return img;
}

Text* AddText(RectTransform& rt, const std::string& s, float size, Color c, UiTextAlign align) {
  auto* t = rt.gameObject().AddComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->color = c;
  t->alignment = align;
  // Text lets presses through, so a tap on a button's label still reaches the background image
  // below it.
  t->raycastTarget = false;
  return t;
}

MadeButton MakeButton(Engine& engine, Transform& parent, const std::string& name, const std::string& label,
                      Vector2 aMin, Vector2 aMax, Vector2 pos, Vector2 size, Color color, float fontSize,
                      std::function<void()> onClick) {
  MadeButton b;
  RectTransform* rt = MakeRect(engine, parent, name, aMin, aMax, pos, size);
  b.background = AddImage(*rt, "rounded", color, true);
  b.button = rt->gameObject().AddComponent<Button>();
  b.button->colors.pressedColor = Color(0.8f, 0.8f, 0.8f, 1);
  // An empty function is not added as a listener; the caller can still add one through the
  // returned button.
  if (onClick) b.button->onClick.AddListener(std::move(onClick));
  if (!label.empty()) {
    RectTransform* text = MakeFill(engine, rt->transform(), "Text");
    b.label = AddText(*text, label, fontSize, Color::white());
  }
  return b;
}

}  // namespace ts
