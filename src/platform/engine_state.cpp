#include "platform/engine_state.h"

#include <atomic>

namespace ts {

namespace detail {
uint32_t NextStateIndex() {
  static std::atomic<uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

void StateTable::Put(uint32_t index, uint32_t scope, void* object, void (*destroy)(void*)) {
  if (index >= cells_.size()) cells_.resize(index + 1);
  cells_[index] = {object, destroy, scope};
  order_.push_back(index);
}

// Newest first, and one at a time: a destructor may read (or even make) other state, so
// a cell is emptied before its object goes, and the list is looked at afresh each round.
void StateTable::DestroyWhere(bool (*match)(const Cell&, uint32_t), uint32_t scope) {
  for (size_t i = order_.size(); i-- > 0;) {
    if (i >= order_.size()) continue;
    const uint32_t index = order_[i];
    Cell cell = cells_[index];
    if (!match(cell, scope)) continue;
    cells_[index] = {};
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(i));
    cell.destroy(cell.object);
    i = order_.size();  // made or destroyed by the destructor: start again from the newest
  }
}

void StateTable::Reset(uint32_t scope) {
  DestroyWhere([](const Cell& c, uint32_t s) { return c.scope == s; }, scope);
}

void StateTable::Clear() {
  DestroyWhere([](const Cell&, uint32_t) { return true; }, 0);
}

}  // namespace ts
