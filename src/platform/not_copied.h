#pragma once
// Run-time state inside a component that a template copy must not carry over: handles
// into engine systems, caches, lifecycle flags, anything that belongs to one live
// instance. Wrapping such a member lets the class keep its compiler-made copy
// constructor, so every authored field (including fields added later) reaches the copy
// and only these start fresh.
//
//   NotCopied<detail::ColliderRuntime*> runtime_;   // the copy starts with nullptr
//   NotCopied<bool> started_;                        // the copy starts with false
//
// A copy gets `Initial` (a value-initialised T by default); assigning one component to
// another leaves the target's own state alone.
#include <type_traits>
#include <utility>

namespace ts {

template <class T>
class NotCopied {
 public:
  NotCopied() = default;
  NotCopied(T value) : value_(std::move(value)) {}
  NotCopied(const NotCopied&) {}
  NotCopied& operator=(const NotCopied&) { return *this; }

  // Returns the value, not the wrapper, so `a = b = false` sets both.
  T& operator=(T value) {
    value_ = std::move(value);
    return value_;
  }
  T& get() { return value_; }
  const T& get() const { return value_; }
  operator T&() { return value_; }
  operator const T&() const { return value_; }
  // For a pointer, -> reaches the pointee.
  auto operator->() {
    if constexpr (std::is_pointer_v<T>) return value_;
    else return &value_;
  }
  auto operator->() const {
    if constexpr (std::is_pointer_v<T>) return value_;
    else return &value_;
  }

 private:
  T value_{};
};

}  // namespace ts
