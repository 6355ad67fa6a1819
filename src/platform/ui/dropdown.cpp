/*
 * Holds a chosen index into options and builds the open list from ordinary widgets on demand. Show
 * creates a blocker behind the list and one button per option; a click on either ends in Hide,
 * with SetValue called first for an option. list_ doubles as the expanded flag, so it is set once
 * the list is complete and reset as soon as Hide runs.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace ts {

void Dropdown::SetValueWithoutNotify(int v) {
  int n = static_cast<int>(options.size());
  // std::clamp needs low <= high, so an empty list is handled apart.
  value_ = n == 0 ? 0 : std::clamp(v, 0, n - 1);
  RefreshShownValue();
}

void Dropdown::SetValue(int v) {
  int before = value_;
  SetValueWithoutNotify(v);
  // Compared after clamping: with 3 options and value 2, SetValue(9) stays at 2 and notifies
  // nobody.
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, ""});
  RefreshShownValue();
}

// Resets the choice to 0 without calling the listeners.
void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  if (Text* t = captionText.get())
    t->text = value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_].text : "";
}

void Dropdown::Start() { RefreshShownValue(); }

void Dropdown::OnPointerClick(const PointerEventData&) {
  if (!IsInteractable()) return;
  if (isExpanded()) Hide();
  else Show();
}

void Dropdown::Show() {
  if (isExpanded() || options.empty()) return;
  Engine& engine = Engine::Get();
  // The button listeners hold a Ref and test it, since the dropdown may be gone when they run.
  Ref<Dropdown> self(this);

  // Behind the list: a full-screen catcher that closes the list on a click outside.
  GameObject* blocker = engine.CreateObject("Blocker");
  blocker->AddComponent<RectTransform>();
  auto* bc = blocker->AddComponent<Canvas>();
  bc->sortingOrder = listSortingOrder - 1;
  blocker->AddComponent<Image>()->color = Color::clear();
  blocker->AddComponent<Button>()->onClick.AddListener([self] {
    if (self) self->Hide();
  });
  blocker_ = blocker;

  const float rows = static_cast<float>(options.size());
  const float fullHeight = itemHeight * rows;
  // 8 options of height 40 need 320 units; with a limit of 200 the view is 200 high and scrolls.
  const float viewHeight = maxListHeight > 0 ? std::min(fullHeight, maxListHeight) : fullHeight;
  GameObject* list = engine.CreateObject("Dropdown List", &transform());
  auto* lrt = list->AddComponent<RectTransform>();
  // Anchored to the dropdown's bottom edge with the pivot at the list's top, so the list hangs
  // below.
  lrt->anchorMin = {0, 0};
  lrt->anchorMax = {1, 0};
  lrt->pivot = {0.5f, 1};
  lrt->sizeDelta = {0, viewHeight};
  if (lrt->screenRect().y < 0) {  // no room below: open upwards
    lrt->anchorMin = {0, 1};
    lrt->anchorMax = {1, 1};
    lrt->pivot = {0.5f, 0};
  }
  auto* lc = list->AddComponent<Canvas>();
  lc->overrideSorting = true;
  lc->sortingOrder = listSortingOrder;
  list->AddComponent<Image>()->color = Color{0.15f, 0.15f, 0.18f, 0.95f};
  list->AddComponent<RectMask2D>();
  auto* scroll = list->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  GameObject* content = engine.CreateObject("Content", &list->transform());
  auto* crt = content->AddComponent<RectTransform>();
  crt->anchorMin = {0, 1};
  crt->anchorMax = {1, 1};
  crt->pivot = {0.5f, 1};
  crt->sizeDelta = {0, fullHeight};
  scroll->content = crt;
  for (size_t i = 0; i < options.size(); ++i) {
    GameObject* item = engine.CreateObject("Item " + std::to_string(i) + ": " + options[i].text, &content->transform());
    auto* irt = item->AddComponent<RectTransform>();
    irt->anchorMin = {0, 1};
    irt->anchorMax = {1, 1};
    irt->pivot = {0.5f, 1};
    irt->sizeDelta = {0, itemHeight};
    // Rows go downwards from the content's top: with height 40, row 2 sits at -80.
    irt->anchoredPosition = {0, -itemHeight * static_cast<float>(i)};
    item->AddComponent<Image>()->color =
        static_cast<int>(i) == value_ ? Color{0.35f, 0.35f, 0.45f, 1} : Color{0.22f, 0.22f, 0.26f, 1};
    int index = static_cast<int>(i);
    item->AddComponent<Button>()->onClick.AddListener([self, index] {
      if (!self) return;
      self->SetValue(index);
      self->Hide();
    });
    GameObject* label = engine.CreateObject("Item Label", &item->transform());
    label->AddComponent<RectTransform>()->Stretch();
    auto* txt = label->AddComponent<Text>();
    txt->text = options[i].text;
    txt->fontSize = itemHeight * 0.6f;
    // The label must not take the pointer, so that clicks reach the item's button.
    txt->raycastTarget = false;
  }
  // Scrolled so the chosen option is in view.
  if (fullHeight > viewHeight) {
    float top = itemHeight * static_cast<float>(value_);
    // Centres the chosen row where possible. With 8 rows of 40, a view of 200 and value 3, top is
    // 120, offset 120 - 80 = 40, and the position 1 - 40 / 120, about 0.67, where 1 is the top.
    float offset = std::clamp(top - (viewHeight - itemHeight) / 2, 0.0f, fullHeight - viewHeight);
    scroll->SetVerticalNormalizedPosition(1 - offset / (fullHeight - viewHeight));
  }
  list_ = list;
}

void Dropdown::Hide() {
  Engine& engine = gameObject().engine();
  // Also reached from OnDisable and OnDestroy, so objects that are absent or already being
  // destroyed are skipped.
  for (Ref<GameObject>* r : {&list_, &blocker_}) {
    GameObject* o = r->get();
    if (!o || engine.IsBeingDestroyed(*o)) continue;
    o->SetActive(false);  // gone for input and drawing at once, freed at the frame end
    engine.Destroy(o);
  }
  list_.reset();
  blocker_.reset();
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  Hide();
}

void Dropdown::OnDestroy() { Hide(); }

}  // namespace ts
