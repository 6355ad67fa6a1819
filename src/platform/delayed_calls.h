#pragma once
// The engine's delayed calls by name (Component::Invoke / InvokeRepeating): a list of
// calls due at a game time, fired in order of due time and then of scheduling. A
// repeating call keeps its phase (next due = previous due + period) and fires once for
// every period that has passed. Engine-internal: game code uses Component's methods.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace ts {

class DelayedCalls {
 public:
  /// `periodNs` 0: once. `fn` empty: the owner's by-name method `name` is called.
  void Schedule(ObjectId owner, std::string_view name, int64_t dueNs, int64_t periodNs, std::function<void()> fn);
  /// Marks the owner's calls (all, or those named `name`) as cancelled; safe while firing.
  void Cancel(ObjectId owner, std::optional<std::string_view> name);
  bool Has(ObjectId owner, std::optional<std::string_view> name) const;
  /// Fires every call due at `nowNs`, including calls scheduled by the calls themselves
  /// when they are due too. Calls of missing or dying owners are dropped.
  void RunDue(int64_t nowNs);
  size_t pending() const;
  /// How many calls have fired so far (a diagnostic).
  uint64_t fired() const { return fired_; }

 private:
  struct Call {
    ObjectId owner;
    std::string name;
    int64_t dueNs;
    int64_t periodNs;  // 0 = once
    std::function<void()> fn;
    uint64_t order;
    bool cancelled = false;
  };
  std::vector<Call> calls_;
  uint64_t order_ = 0;
  uint64_t fired_ = 0;
};

}  // namespace ts
