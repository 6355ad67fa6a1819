#pragma once
// A list a component kind keeps of itself (added in Awake, removed in OnDestroy), for
// code that would otherwise search every object each frame. `Live` gives what
// FindObjectsOfType gives, in its order: live, active objects, no templates. Each engine
// holds its own list (engine state), so nothing is left over from an earlier engine.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace ts {

template <class T>
class AwakeList {
 public:
  static void Add(T& c) { c.gameObject().engine().template State<AwakeList>().items_.push_back(&c); }
  static void Remove(T& c) {
    if (AwakeList* list = c.gameObject().engine().template FindState<AwakeList>()) std::erase(list->items_, &c);
  }

  static std::vector<T*> Live(const Engine& engine) {
    const AwakeList* list = engine.FindState<AwakeList>();
    if (!list) return {};
    std::vector<std::pair<std::pair<uint32_t, size_t>, T*>> found;
    for (T* c : list->items_) {
      const GameObject& go = c->gameObject();
      if (go.isTemplate() || engine.IsBeingDestroyed(go) || !go.activeInHierarchy()) continue;
      size_t at = 0;
      while (at < go.components().size() && go.components()[at].get() != c) ++at;
      found.push_back({{go.id().index, at}, c});
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<T*> out;
    out.reserve(found.size());
    for (const auto& f : found) out.push_back(f.second);
    return out;
  }

 private:
  std::vector<T*> items_;
};

}  // namespace ts
