#pragma once
// Keyboard and gamepad navigation of the screens: arrows, Tab / Shift+Tab, the gamepad's
// d-pad and left stick move a focus frame between the buttons of the topmost focus
// scope; Enter (or the gamepad's "a") presses the focused button, exactly as a tap on it
// would. Pointer input hides the frame again. Screens mark their panels with FocusScope;
// the shown panels with the highest priority share the keys, so a pop-up over a page
// keeps the focus to itself while a page and its frame's bars are one set.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace ts {

class FocusScope : public Behaviour<FocusScope> {
 public:
  int priority = 0;
  /// Focused first when the keys start navigating in this scope (unset: the first
  /// button in hierarchy order).
  Ref<Button> defaultButton;
};

/// Long-lived (it survives scene loads; a second copy removes itself).
class MenuFocus : public Behaviour<MenuFocus> {
 public:
  static inline EngineSlot<MenuFocus> instance;
  /// The frame drawn around the focused button (on a canvas over every screen).
  Ref<RectTransform> frame;
  /// Stick travel past which the stick counts as a d-pad press.
  float stickThreshold = 0.6f;
  /// Seconds (unscaled) between repeated moves while the stick is held.
  float stickRepeat = 0.25f;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  Button* focused() const { return focused_.get(); }
  /// Moves the focus to `b` (nullptr: none) and shows the frame.
  void Focus(Button* b);
  /// Of the scopes that take the keys now, the one whose main button is focused first.
  FocusScope* ActiveScope() const;
  /// The shown, interactable buttons of the scopes that take the keys, in order.
  std::vector<Button*> Candidates() const;
  /// Focus step: dx, dy in {-1, 0, 1} picks the nearest button that way on screen.
  void Move(int dx, int dy);
  /// Tab order: the next (or previous) candidate, wrapping round.
  void Cycle(int step);
  /// Presses the focused button (with a click, as a tap does); false when none.
  bool Submit();

 private:
  void PlaceFrame();
  void ScrollIntoView(Button& b);
  Ref<Button> focused_;
  bool visible_ = false;
  float nextStickMove_ = 0;
  int lastStickX_ = 0, lastStickY_ = 0;
};

/// The MenuFocus object with its frame canvas, made once and kept through scene loads.
MenuFocus* CreateMenuFocus(Engine& engine);

}  // namespace ts
