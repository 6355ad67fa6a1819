#pragma once
// A list a component kind keeps of itself (added in Awake, removed in OnDestroy), for
// code that would otherwise search every object each frame. `Live` gives what
// FindObjectsOfType gives, in its order: live, active objects of one engine, no templates.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace ts {

template <class T>
class AwakeList {
 public:
  void Add(T* c) { items_.push_back(c); }
  void Remove(T* c) { std::erase(items_, c); }

  std::vector<T*> Live(const Engine& engine) const {
    std::vector<std::pair<std::pair<uint32_t, size_t>, T*>> found;
    for (T* c : items_) {
      const GameObject& go = c->gameObject();
      if (&go.engine() != &engine || go.isTemplate() || engine.IsBeingDestroyed(go) || !go.activeInHierarchy()) continue;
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
