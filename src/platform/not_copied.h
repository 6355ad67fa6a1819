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
// A copy starts from the member's initial value (`NotCopied<int> slot_ = -1;` copies as
// -1; without an initialiser, a value-initialised T); assigning one wrapper to another leaves the
// target's own state alone. Read the value with get() (or a conversion) rather than
// `auto v = member;`, which copies the wrapper and so reads a fresh value.
#include <type_traits>
#include <utility>

namespace ts {

template <class T>
class NotCopied {
  // Move-only state (a unique_ptr) starts value-initialised in a copy.
  static constexpr bool kKeepsInitial = std::is_copy_constructible_v<T>;
  struct NoInitial {};
  using Initial = std::conditional_t<kKeepsInitial, T, NoInitial>;

 public:
  NotCopied() = default;
  NotCopied(T value) : value_(std::move(value)), initial_(InitialOf(value_)) {}
  NotCopied(const NotCopied& o) : value_(Fresh(o)), initial_(o.initial_) {}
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
  // For a pointer or a smart pointer, -> reaches the pointee.
  decltype(auto) operator->() {
    if constexpr (std::is_pointer_v<T> || requires { value_.operator->(); }) return (value_);
    else return &value_;
  }
  decltype(auto) operator->() const {
    if constexpr (std::is_pointer_v<T> || requires { value_.operator->(); }) return (value_);
    else return &value_;
  }

 private:
  static Initial InitialOf(const T& v) {
    if constexpr (kKeepsInitial) return v;
    else return {};
  }
  static T Fresh(const NotCopied& o) {
    if constexpr (kKeepsInitial) return o.initial_;
    else return T{};
  }

  T value_{};
  [[no_unique_address]] Initial initial_{};
};

}  // namespace ts
