#pragma once
// Listener lists of the widgets (a button's click, a slider's value change). Listeners are
// copied with a template; one that captures pointers into the template is the caller's
// responsibility.
#include <functional>
#include <utility>
#include <vector>

namespace ts {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  void AddListener(Listener fn) { listeners_.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  /// Calls every listener in the order added. A listener added during the call runs from
  /// the next call on.
  void Invoke(Args... args) const {
    const auto snapshot = listeners_;
    for (const auto& fn : snapshot)
      if (fn) fn(args...);
  }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace ts
