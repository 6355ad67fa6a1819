#pragma once
// A button that shows its chosen option and, when clicked, opens a list of its options
// over everything else; choosing one sets `value` and closes the list, a click outside
// closes it unchanged.
//
// The open list is made of ordinary widgets: an object "Dropdown List" under the dropdown
// (a scroll view) holding one button per option named "Item I: TEXT" (I from 0) under
// its "Content", and a full-screen "Blocker" object behind it. So tests and scripts can press an option by name.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace ts {

class GameObject;

struct OptionData {
  std::string text;
  std::string sprite;
};

class Dropdown : public Behaviour<Dropdown, Selectable> {
 public:
  std::vector<OptionData> options;
  Ref<Text> captionText;       // shows the chosen option's text
  float itemHeight = 40;       // canvas units per row of the open list
  /// The open list scrolls beyond this height (canvas units; 0: no limit). It opens
  /// upwards when there is no room below.
  float maxListHeight = 200;
  int listSortingOrder = 30000;
  UiEvent<int> onValueChanged;

  int value() const { return value_; }
  /// Clamped to the options; listeners run when it changes.
  void SetValue(int v);
  void SetValueWithoutNotify(int v);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void RefreshShownValue();

  bool isExpanded() const { return static_cast<bool>(list_); }
  void Show();
  void Hide();

  void Start() override;
  void OnPointerClick(const PointerEventData& e) override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  int value_ = 0;
  Ref<GameObject> list_;
  Ref<GameObject> blocker_;
};

}  // namespace ts
