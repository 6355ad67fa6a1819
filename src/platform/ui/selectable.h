#pragma once
// Widgets the player interacts with: a base that tracks press and interactable state and
// tints its target graphic, and the button built on it.
#include "platform/color.h"
#include "platform/component.h"
#include "platform/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_event.h"

namespace ts {

struct ColorBlock {
  Color normalColor = Color::white();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Behaviour<Selectable> {
 public:
  bool interactable = true;
  /// Tinted by state; unset: the Graphic on this object.
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  /// `interactable`, and no CanvasGroup above forbids it.
  bool IsInteractable() const;
  bool isPressed() const { return pressedBy_ != kNone; }

  void Update() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnDisable() override;

 protected:
  Graphic* ResolvedTarget() const;
  void ApplyTint();

 private:
  static constexpr int kNone = -1000000;
  int pressedBy_ = kNone;  // pointer id holding it down
};

class Button : public Behaviour<Button, Selectable> {
 public:
  /// Runs on a click (down and up over the button) while interactable.
  UiEvent<> onClick;

  void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace ts
