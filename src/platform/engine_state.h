#pragma once
// State game code keeps per engine instead of in statics: it is created on first use in
// the running engine, dies with that engine, and a scope of it (a battle, say) can be
// returned to its initial values in one call. A new engine always starts fresh, so no
// state carries over from one engine (one test, one benchmark round) to the next.
//
//   static inline EngineSlot<GameManager> instance;     // a manager's `instance`
//   static inline EngineValue<int, BattleScope> kills;  // a value, reset by scope
//   engine.State<SkillLibrary>()                        // a whole object, by type
//
// Reading with no running engine gives the initial value (a slot reads as nullptr);
// writing with no running engine is a programmer error (asserted).
//
// Cost: a read is a load of the running engine, a bounds check and two loads (the cell's
// object, then the value); no lookup by name or type at run time. The numbering of kinds
// of state is process-wide, but it holds no state itself: every engine has its own cells.
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ts {

/// The default scope: the engine's whole life. Game code declares its own scopes as empty
/// tag types and returns them to their initial values with `Engine::ResetStates<Scope>()`.
struct EngineScope {};

namespace detail {
/// Numbers the kinds of state (each declared value or slot, each type asked of State<T>);
/// one number for the process, valid in every engine.
uint32_t NextStateIndex();
template <class T>
uint32_t StateTypeIndex() {
  static const uint32_t index = NextStateIndex();
  return index;
}
template <class T>
uint32_t StateScopeOf() {
  if constexpr (requires { typename T::EngineStateScope; })
    return StateTypeIndex<typename T::EngineStateScope>();
  else
    return StateTypeIndex<EngineScope>();
}
}  // namespace detail

/// The cells of one engine: at most one object per kind of state, owned. Objects are
/// destroyed newest first, when their scope is reset or when the table goes.
class StateTable {
 public:
  StateTable() = default;
  ~StateTable() { Clear(); }
  StateTable(const StateTable&) = delete;
  StateTable& operator=(const StateTable&) = delete;

  /// The object of kind `index`, or nullptr when it has not been made yet.
  void* Find(uint32_t index) const { return index < cells_.size() ? cells_[index].object : nullptr; }

  /// The object of kind `index`, made with `make()` (a `new T`) on first use.
  template <class T, class Make>
  T& Get(uint32_t index, uint32_t scope, Make&& make) {
    if (void* p = Find(index)) return *static_cast<T*>(p);
    T* made = make();
    Put(index, scope, made, [](void* p) { delete static_cast<T*>(p); });
    return *made;
  }

  /// Destroys every object of `scope`: the next read gives the initial value again.
  void Reset(uint32_t scope);
  /// Destroys every object.
  void Clear();
  size_t size() const { return order_.size(); }

 private:
  struct Cell {
    void* object = nullptr;
    void (*destroy)(void*) = nullptr;
    uint32_t scope = 0;
  };
  void Put(uint32_t index, uint32_t scope, void* object, void (*destroy)(void*));
  void DestroyWhere(bool (*match)(const Cell&, uint32_t), uint32_t scope);

  std::vector<Cell> cells_;      // by kind of state
  std::vector<uint32_t> order_;  // kinds made, oldest first
};

}  // namespace ts
