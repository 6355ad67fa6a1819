#pragma once
// A value each engine holds its own copy of, declared where a static would be:
//
//   class SuperWaveSpawner ... {
//     static inline EngineSlot<SuperWaveSpawner> instance;           // per engine
//     static inline EngineValue<int, BattleScope> killedEnemies{0};  // per battle
//   };
//
// It reads and writes like the static it replaces (`instance = this`, `instance->x`,
// `if (instance)`, `++killedEnemies`). Each engine starts from the initial value; the
// value dies with the engine, or with ResetStates<Scope>(). Not copyable: to keep the
// value, copy it out (`int n = killedEnemies;`, `GameManager* gm = GameManager::instance;`).
#include <cassert>
#include <concepts>
#include <type_traits>
#include <utility>

#include "platform/engine.h"

namespace ts {

template <class T, class Scope = EngineScope>
class EngineValue {
 public:
  EngineValue()
    requires std::default_initializable<T>
      : initial_{} {}
  explicit EngineValue(T initial) : initial_(std::move(initial)) {}
  EngineValue(const EngineValue&) = delete;
  EngineValue& operator=(const EngineValue&) = delete;

  /// The running engine's value; with no running engine, or before the first write in
  /// it, the initial value.
  const T& get() const {
    if (const Engine* e = Engine::Current())
      if (const void* p = e->states().Find(index_)) return *static_cast<const T*>(p);
    return initial_;
  }
  operator const T&() const { return get(); }
  const T* operator->() const { return &get(); }

  /// The running engine's value, for writing (made from the initial value on first use).
  T& ref() {
    Engine* e = Engine::Current();
    assert(e && "engine state written with no Engine running: create the Engine first (tests: EngineFixture)");
    return e->states().Get<T>(index_, detail::StateTypeIndex<Scope>(), [this] { return new T(initial_); });
  }
  template <class U>
    requires requires(T& t, U&& u) { t = std::forward<U>(u); }
  EngineValue& operator=(U&& v) {
    ref() = std::forward<U>(v);
    return *this;
  }
  T& operator++()
    requires requires(T& t) { ++t; }
  {
    return ++ref();
  }
  T& operator--()
    requires requires(T& t) { --t; }
  {
    return --ref();
  }
  T operator++(int)
    requires requires(T& t) { t++; }
  {
    return ref()++;
  }
  T operator--(int)
    requires requires(T& t) { t--; }
  {
    return ref()--;
  }
  template <class U>
  T& operator+=(const U& v) {
    return ref() += v;
  }
  template <class U>
  T& operator-=(const U& v) {
    return ref() -= v;
  }

  template <class U>
    requires(!std::is_same_v<U, EngineValue>) && requires(const T& t, const U& u) { t == u; }
  friend bool operator==(const EngineValue& v, const U& u) {
    return v.get() == u;
  }

  const T& initial() const { return initial_; }

 private:
  T initial_;
  uint32_t index_ = detail::NextStateIndex();
};

/// A per-engine pointer, the shape of a manager's `instance`: nullptr in a fresh engine
/// and with no engine running.
template <class T, class Scope = EngineScope>
class EngineSlot {
 public:
  EngineSlot() = default;
  EngineSlot(const EngineSlot&) = delete;
  EngineSlot& operator=(const EngineSlot&) = delete;

  T* get() const { return value_.get(); }
  operator T*() const { return value_.get(); }
  T* operator->() const { return value_.get(); }
  T& operator*() const { return *value_.get(); }
  EngineSlot& operator=(T* p) {
    if (p || Engine::Current()) value_ = p;  // clearing with no engine running: already clear
    return *this;
  }

 private:
  EngineValue<T*, Scope> value_{nullptr};
};

}  // namespace ts
