#pragma once
// Pointer callbacks registered at run time (skill buttons hook their gestures here). An
// EventTrigger takes every pointer event for its object, so none passes on to a parent.
#include <vector>

#include "platform/component.h"
#include "platform/ui/ui_event.h"

namespace ts {

enum class EventTriggerType { PointerDown, PointerUp, Drag, PointerClick };

class EventTrigger : public Behaviour<EventTrigger> {
 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerDown;
    UiEvent<const PointerEventData&> callback;
  };
  std::vector<Entry> triggers;

  /// Adds a listener to the entry of this type (creating the entry).
  void AddListener(EventTriggerType type, std::function<void(const PointerEventData&)> fn);

  void OnPointerDown(const PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
  void OnPointerUp(const PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
  void OnDrag(const PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
  void OnPointerClick(const PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }

 private:
  void Fire(EventTriggerType type, const PointerEventData& e);
};

}  // namespace ts
