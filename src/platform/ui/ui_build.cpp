/*
 * Creates child objects with a RectTransform and puts images or labels on them. MakeRect or
 * MakeFill comes first, and its result is handed to AddImage or AddText, which add their component
 * to that same object and so share its rectangle.
 */
#include "platform/ui/ui_build.h"

namespace ts {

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
  // Anchors at opposite corners with zero position and size leave no margin, so the child follows
  // its parent's size.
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
  t->raycastTarget = false;
  return t;
}

}  // namespace ts
