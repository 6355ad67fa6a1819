/*
 * Keeps one entry per event type added through AddListener and calls the matching listeners when a
 * pointer event arrives.
 */
#include "platform/ui/event_trigger.h"

namespace ts {

void EventTrigger::AddListener(EventTriggerType type, std::function<void(const PointerEventData&)> fn) {
  for (auto& e : triggers) {
    if (e.eventID == type) {
      e.callback.AddListener(std::move(fn));
      return;
    }
  }
  triggers.push_back({type, {}});
  triggers.back().callback.AddListener(std::move(fn));
}

void EventTrigger::Fire(EventTriggerType type, const PointerEventData& e) {
  // Pointer events that reach a disabled trigger or an inactive object are dropped here.
  if (!isActiveAndEnabled()) return;
  // Copy: a listener may add entries.
  std::vector<UiEvent<const PointerEventData&>> matching;
  for (const auto& t : triggers)
    if (t.eventID == type) matching.push_back(t.callback);
  for (const auto& m : matching) m.Invoke(e);
}

}  // namespace ts
