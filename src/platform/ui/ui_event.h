#pragma once
// Listener lists of the widgets (a button's click, a slider's value change).
//
// Two kinds of listener:
//  - functions (AddListener): copied as they are when a template is instantiated, so one
//    that captures pointers into the template keeps pointing there;
//  - by-name calls on a component (AddPersistentListener): the component is held by
//    handle, which Instantiate remaps to the copy, so a template's button calls the
//    copy's method. The method is one of the component's by-name methods (kMethods); the
//    event's arguments are not passed to it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/log.h"
#include "platform/object.h"

namespace ts {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  void AddListener(Listener fn) { listeners_.push_back(std::move(fn)); }
  void AddPersistentListener(Component* target, std::string method) {
    persistent_.push_back({Ref<Component>(target), std::move(method)});
  }
  void RemoveAllListeners() { listeners_.clear(); }  // by-name calls stay, as authored
  size_t listenerCount() const { return listeners_.size() + persistent_.size(); }
  /// Runs the by-name calls, then the functions, each in the order added. One added
  /// during the call runs from the next call on. A by-name call whose component is gone
  /// is skipped; one whose method does not exist logs an error.
  void Invoke(Args... args) const {
    const auto calls = persistent_;
    const auto snapshot = listeners_;
    for (const auto& p : calls) {
      Component* c = p.target.get();
      if (c && !c->CallMethod(p.method))
        Log::Error(std::string("UI event: ") + c->typeName() + " has no method \"" + p.method + "\"");
    }
    for (const auto& fn : snapshot)
      if (fn) fn(args...);
  }

 private:
  struct Persistent {
    Ref<Component> target;
    std::string method;
  };
  std::vector<Listener> listeners_;
  std::vector<Persistent> persistent_;
};

}  // namespace ts
