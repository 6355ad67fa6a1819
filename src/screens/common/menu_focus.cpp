/*
 * Lets keys and a gamepad move a focus frame over the menu buttons and press them. Update turns
 * input into Move, Cycle and Submit, which work on the buttons Candidates collects from the shown
 * scopes of highest priority. Focus records the choice, scrolls it into view and places the frame.
 * The state they share is focused_ and visible_: a focused button counts only while the frame is
 * visible, so after a pointer press the next move starts again from the scope's default button.
 */
#include "screens/common/menu_focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/singleton.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_system.h"
#include "platform/ui/scroll_rect.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/common/screen_widgets.h"

namespace ts {


void MenuFocus::Awake() { ClaimPersistentInstance(instance, *this); }
void MenuFocus::OnDestroy() { ReleaseInstance(instance, *this); }

namespace {
// Scopes that tie for the highest priority are all kept, in the order they were found; lower ones
// drop out, so a panel with a higher priority takes the navigation from those beneath it.
std::vector<FocusScope*> TopScopes(const Engine& engine) {
  std::vector<FocusScope*> top = engine.FindObjectsOfType<FocusScope>();
  if (top.empty()) return top;
  int best = top.front()->priority;
  for (FocusScope* s : top) best = std::max(best, s->priority);
  std::erase_if(top, [best](FocusScope* s) { return s->priority != best; });
  return top;
}
}  // namespace

FocusScope* MenuFocus::ActiveScope() const {
  // Of the shown scopes with the highest priority, the last one with a main button.
  std::vector<FocusScope*> top = TopScopes(gameObject().engine());
  for (auto it = top.rbegin(); it != top.rend(); ++it)
    if ((*it)->defaultButton) return *it;
  return top.empty() ? nullptr : top.back();
}

// Buttons of all the top scopes, gathered afresh on each call because panels and buttons can
// change between key presses. Hidden or non-interactable buttons are left out, so callers test
// membership here before they trust focused_.
std::vector<Button*> MenuFocus::Candidates() const {
  std::vector<Button*> out;
  for (FocusScope* scope : TopScopes(gameObject().engine()))
    for (Button* b : scope->GetComponentsInChildren<Button>())
      if (b->isActiveAndEnabled() && b->IsInteractable()) out.push_back(b);
  return out;
}

namespace {
Vector2 Centre(const Button& b) {
  auto* rt = b.gameObject().GetComponent<RectTransform>();
  if (!rt) return {};
  UiRect r = rt->screenRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}
}  // namespace

void MenuFocus::Focus(Button* b) {
  focused_ = b;
  visible_ = b != nullptr;
  if (b) ScrollIntoView(*b);
  PlaceFrame();
}

// Picks the nearest button in the given direction, up being positive dy. With no usable or visible
// focus it shows a starting button instead: the active scope's default when that is a candidate,
// otherwise the first candidate.
void MenuFocus::Move(int dx, int dy) {
  std::vector<Button*> all = Candidates();
  if (all.empty()) return;
  Button* cur = focused_.get();
  if (!cur || std::find(all.begin(), all.end(), cur) == all.end() || !visible_) {
    FocusScope* scope = ActiveScope();
    Button* d = scope ? scope->defaultButton.get() : nullptr;
    Focus(d && std::find(all.begin(), all.end(), d) != all.end() ? d : all.front());
    return;
  }
  Vector2 from = Centre(*cur);
  Button* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (Button* b : all) {
    if (b == cur) continue;
    Vector2 d = Centre(*b) - from;
    float along = d.x * static_cast<float>(dx) + d.y * static_cast<float>(dy);
    if (along <= 1) continue;  // not that way
    float across = dx != 0 ? std::fabs(d.y) : std::fabs(d.x);
    // Sideways distance counts double, which favours buttons in line with the current one. Moving
    // right, a button 100 away and level scores 100, while one 60 away but 30 higher scores 60 + 2
    // * 30 = 120 and loses.
    float score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = b;
    }
  }
  if (best) Focus(best);
}

void MenuFocus::Cycle(int step) {
  std::vector<Button*> all = Candidates();
  if (all.empty()) return;
  auto it = std::find(all.begin(), all.end(), focused_.get());
  if (it == all.end() || !visible_) {
    Move(0, 0);  // the scope's default first
    return;
  }
  int n = static_cast<int>(all.size());
  // Adding n keeps the index from going negative: with five buttons, stepping back from 0 gives (0
  // - 1 + 5) % 5 = 4.
  int i = (static_cast<int>(it - all.begin()) + step % n + n) % n;
  Focus(all[static_cast<size_t>(i)]);
}

// Returns false when there is nothing to press. The fallback to the default button passes the same
// candidate test, so a disabled main button is not invoked.
bool MenuFocus::Submit() {
  Button* b = focused_.get();
  std::vector<Button*> all = Candidates();
  if (!b || !visible_ || std::find(all.begin(), all.end(), b) == all.end()) {
    // Enter before any move presses the scope's main button.
    FocusScope* scope = ActiveScope();
    b = scope ? scope->defaultButton.get() : nullptr;
    if (!b || std::find(all.begin(), all.end(), b) == all.end()) return false;
  }
  b->onClick.Invoke();
  return true;
}

// Shifts the scroll content by the least amount that brings the button inside the view, and does
// nothing for a button outside a ScrollRect.
void MenuFocus::ScrollIntoView(Button& b) {
  ScrollRect* scroll = b.GetComponentInParent<ScrollRect>();
  auto* rt = b.gameObject().GetComponent<RectTransform>();
  if (!scroll || !rt || !scroll->content) return;
  const RectTransform* view = scroll->viewport ? scroll->viewport.get() : scroll->gameObject().GetComponent<RectTransform>();
  if (!view) return;
  UiRect v = view->screenRect(), r = rt->screenRect();
  Vector3 scale = scroll->content->lossyScale();
  // The offsets are divided by this scale below, so a content scaled to zero has to stop here.
  if (scale.x == 0 || scale.y == 0) return;
  float margin = 12 * scale.x;
  float dx = 0, dy = 0;
  // In a view from 0 to 400 with a margin of 12, a button spanning 380 to 480 gives dx = 388 - 480
  // = -92, which moves the content left.
  if (r.x < v.x + margin) dx = v.x + margin - r.x;
  else if (r.x + r.width > v.x + v.width - margin) dx = v.x + v.width - margin - (r.x + r.width);
  if (r.y < v.y) dy = v.y - r.y;
  else if (r.y + r.height > v.y + v.height) dy = v.y + v.height - (r.y + r.height);
  // dx and dy are measured on screen, while anchoredPosition is in the content's own units, hence
  // the division. Clamp then keeps the result within the scroll limits.
  if (scroll->horizontal) scroll->content->anchoredPosition.x += dx / scale.x;
  if (scroll->vertical) scroll->content->anchoredPosition.y += dy / scale.y;
  scroll->Clamp();
}

// Runs on each Update as well as on a focus change, so the frame follows a button that scrolls or
// moves and hides with it.
void MenuFocus::PlaceFrame() {
  if (!frame) return;
  Button* b = focused_.get();
  bool show = visible_ && b && b->isActiveAndEnabled();
  if (frame->gameObject().activeSelf() != show) frame->gameObject().SetActive(show);
  if (!show) return;
  auto* rt = b->gameObject().GetComponent<RectTransform>();
  if (!rt) return;
  UiRect r = rt->screenRect();
  Vector3 s = frame->lossyScale();
  float k = s.x != 0 ? s.x : 1;
  const float pad = 6;
  // The screen size is converted to frame units before padding: at a scale of 2, a button 200 wide
  // gives 100 + 12 = 112.
  frame->sizeDelta = {r.width / k + 2 * pad, r.height / k + 2 * pad};
  frame->SetPosition(Vector3(r.x + r.width / 2, r.y + r.height / 2, 0));
}

// The pointer check comes before the keys, so a key pressed in the same frame can show the focus
// again. Move runs before Submit, so a direction and a press arriving together act on the newly
// focused button.
void MenuFocus::Update() {
  // A pointer or a tap means the player is not using the keys: hide the frame.
  InputSystem* in = gameObject().engine().GetSystem<InputSystem>();
  if (in && (in->GetMouseButtonDown() || Input::touchCount() > 0)) visible_ = false;
  // Nothing to navigate while the loading screen covers everything.
  if (LoadingScreenManager::IsLoading()) {
    visible_ = false;
    PlaceFrame();
    return;
  }
  const bool shift = Input::GetKey("left shift") || Input::GetKey("right shift");
  if (Input::GetKeyDown("tab")) Cycle(shift ? -1 : 1);
  int dx = 0, dy = 0;
  if (Input::GetKeyDown("left") || Input::GetButtonDown("dpleft")) dx = -1;
  else if (Input::GetKeyDown("right") || Input::GetButtonDown("dpright")) dx = 1;
  else if (Input::GetKeyDown("up") || Input::GetButtonDown("dpup")) dy = 1;
  else if (Input::GetKeyDown("down") || Input::GetButtonDown("dpdown")) dy = -1;
  // The stick: one move per push, repeated while held.
  float sx = Input::GetAxis("leftx"), sy = -Input::GetAxis("lefty");
  int stickX = sx > stickThreshold ? 1 : sx < -stickThreshold ? -1 : 0;
  // The vertical axis counts only when the horizontal one is at rest, so a diagonal push moves
  // sideways.
  int stickY = stickX != 0 ? 0 : sy > stickThreshold ? 1 : sy < -stickThreshold ? -1 : 0;
  const float now = gameObject().engine().unscaledTime();
  if (stickX != 0 || stickY != 0) {
    bool fresh = stickX != lastStickX_ || stickY != lastStickY_;
    // A changed direction moves at once; a held one waits for stickRepeat seconds of unscaled
    // time, so it still repeats when game time is stopped.
    if (fresh || now >= nextStickMove_) {
      dx = stickX;
      dy = stickY;
      nextStickMove_ = now + stickRepeat;
    }
  }
  lastStickX_ = stickX;
  lastStickY_ = stickY;
  if (dx != 0 || dy != 0) Move(dx, dy);
  if (Input::GetKeyDown("return") || Input::GetKeyDown("keypad enter") || Input::GetButtonDown("a")) Submit();
  // The button may have gone (its panel hidden): the frame goes with it.
  if (focused_ && !focused_->isActiveAndEnabled()) focused_ = nullptr;
  PlaceFrame();
}

// Returns the existing instance when there is one, so repeated calls do not build a second frame.
MenuFocus* CreateMenuFocus(Engine& engine) {
  if (MenuFocus::instance) return MenuFocus::instance;
  GameObject* root = engine.CreateObject("MenuFocus");
  root->AddComponent<Canvas>()->sortingOrder = 1000;
  auto* focus = root->AddComponent<MenuFocus>();
  RectTransform* frame = MakeRect(engine, root->transform(), "FocusFrame", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100, 100});
  // Four bars rather than a filled shape, so the button stays readable under it.
  const float w = 5;
  struct Bar { Vector2 aMin, aMax, size; };
  // Each bar's anchors run along one edge of the frame, so its length follows the frame's size and
  // only its thickness, w, is fixed.
  for (const Bar& b : {Bar{{0, 1}, {1, 1}, {0, w}}, Bar{{0, 0}, {1, 0}, {0, w}}, Bar{{0, 0}, {0, 1}, {w, 0}},
                       Bar{{1, 0}, {1, 1}, {w, 0}}}) {
    RectTransform* bar = MakeRect(engine, frame->transform(), "Bar", b.aMin, b.aMax, {}, b.size);
    AddImage(*bar, "", ScreenStyle::kAccent);
  }
  frame->gameObject().SetActive(false);
  focus->frame = frame;
  return focus;
}

}  // namespace ts
