/*
 * Keeps a list of calls with due times and fires those that have come due. RunDue works in rounds:
 * it notes the due entries, sorts them by due time and scheduling order, fires them and looks
 * again. Cancelled entries stay in the list until RunDue ends, so Has and pending skip them.
 */
#include "platform/delayed_calls.h"

#include <algorithm>

#include "platform/component.h"
#include "platform/log.h"

namespace ts {

void DelayedCalls::Schedule(ObjectId owner, std::string_view name, int64_t dueNs, int64_t periodNs,
                            std::function<void()> fn) {
  Call c;
  c.owner = owner;
  c.name = std::string(name);
  c.dueNs = dueNs;
  c.periodNs = periodNs;
  c.fn = std::move(fn);
  c.order = order_++;
  calls_.push_back(std::move(c));
}

void DelayedCalls::Cancel(ObjectId owner, std::optional<std::string_view> name) {
  // Only marked here: RunDue may be iterating; entries are erased after it.
  for (auto& c : calls_)
    if (c.owner == owner && (!name || c.name == *name)) c.cancelled = true;
}

bool DelayedCalls::Has(ObjectId owner, std::optional<std::string_view> name) const {
  for (auto& c : calls_)
    if (!c.cancelled && c.owner == owner && (!name || c.name == *name)) return true;
  return false;
}

size_t DelayedCalls::pending() const {
  size_t n = 0;
  for (auto& c : calls_) n += c.cancelled ? 0 : 1;
  return n;
}

void DelayedCalls::RunDue(int64_t nowNs) {
  // Bounds the work when calls keep scheduling others that are already due; what remains waits for
  // the next RunDue.
  constexpr int kMaxRounds = 1000;
  std::vector<std::pair<std::pair<int64_t, uint64_t>, size_t>> due;
  for (int round = 0; round < kMaxRounds; ++round) {
    due.clear();
    for (size_t i = 0; i < calls_.size(); ++i)
      if (!calls_[i].cancelled && calls_[i].dueNs <= nowNs) due.push_back({{calls_[i].dueNs, calls_[i].order}, i});
    if (due.empty()) break;
    std::sort(due.begin(), due.end());
    for (auto& [key, idx] : due) {
      Call& call = calls_[idx];
      // An earlier call in this round may have cancelled this one.
      if (call.cancelled || call.dueNs != key.first || call.order != key.second) continue;
      auto* owner = static_cast<Component*>(detail::ResolveObject(call.owner));
      if (!owner || owner->destroying_) {
        call.cancelled = true;
        continue;
      }
      std::function<void()> fn = call.fn;
      std::string name = call.name;
      // With period 100, due 100 and now 350, three rounds fire it for 100, 200 and 300 and leave
      // 400. The entry is updated before firing, so a callback that cancels its own name stops the
      // repeats.
      if (call.periodNs > 0) {
        call.dueNs += call.periodNs;
        call.order = order_++;
      } else {
        call.cancelled = true;
      }
      // `call` may dangle after the call: it may schedule more calls.
      ++fired_;
      if (fn) fn();
      else if (!owner->CallMethod(name))
        Log::Error(std::string("delayed call: ") + owner->typeName() + " has no method '" + name + "'");
    }
  }
  // Erasing any earlier would shift the indices held in due.
  std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

}  // namespace ts
