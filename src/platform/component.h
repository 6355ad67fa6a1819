#pragma once
// Components: the game's code attached to game objects. The engine calls the virtual
// callbacks below; game classes derive through Behaviour<Self, Base> (which gives them
// copying for templates, by-name method calls and the update lists they need).
//
// Override the callbacks as public members.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/not_copied.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/vector.h"

namespace ts {

class GameObject;
class Transform;
class Collider;
struct Collision;

/// Pointer event from the mouse, a finger or the test driver. Positions are in canvas
/// pixels, origin bottom-left.
struct PointerEventData {
  int pointerId = 0;  // -1 mouse, finger ids from 0, 1000+ the test driver
  Vector2 position;
  Vector2 pressPosition;
  Vector2 delta;         // since the previous event of this pointer
  bool dragging = false; // moved since it went down
};

struct SequenceHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

enum CallbackBits : uint32_t {
  kCbUpdate = 1u << 0,
  kCbFixedUpdate = 1u << 1,
  kCbLateUpdate = 1u << 2,
  // Pointer handlers the class overrides: the widget layer sends a pointer event to the
  // nearest object up the hierarchy that handles it (so a drag on a button inside a
  // scroll view reaches the scroll view).
  kCbPointerDown = 1u << 3,
  kCbPointerUp = 1u << 4,
  kCbDrag = 1u << 5,
  kCbPointerClick = 1u << 6,
};

class Component;

namespace detail {
// Every component class names itself as BehaviourSelf (Behaviour<Self, Base> does it), so
// a class that derives from another component class without going through Behaviour
// still carries its base's name and is caught below.
template <class T>
concept NamesItself = requires { typename T::BehaviourSelf; } && std::is_same_v<typename T::BehaviourSelf, T>;
}  // namespace detail

/// True for Component itself and every class declared through Behaviour<Self, Base>.
template <class T>
inline constexpr bool kIsDeclaredComponent = std::is_base_of_v<Component, T> && detail::NamesItself<T>;

/// What a lookup (GetComponent, FindObjectOfType) may ask for: a declared component class,
/// or an interface that is not a component at all (found by dynamic_cast).
template <class T>
inline constexpr bool kIsComponentLookup =
    kIsDeclaredComponent<T> || (!std::is_base_of_v<Component, T> && std::is_polymorphic_v<T>);

// The message names the fix; the compiler names the class in the lines around it.
#define TS_COMPONENT_DECLARATION_HELP                                                          \
  "this component class derives from a component class directly, so template copies of it " \
  "lose its fields and overrides and it never gets Update: declare it as "                   \
  "`class Derived : public Behaviour<Derived, Base>` instead of `class Derived : public Base`"

class Component : public Object {
 public:
  using BehaviourSelf = Component;

  Component() = default;
  // Only `enabled` is authored here; the lifecycle state is NotCopied, so a copy starts
  // unowned, not awoken and not started.
  Component(const Component&) = default;
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  // --- engine callbacks ---
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  virtual void OnPointerDown(const PointerEventData& /*e*/) {}
  virtual void OnPointerUp(const PointerEventData& /*e*/) {}
  virtual void OnDrag(const PointerEventData& /*e*/) {}
  virtual void OnPointerClick(const PointerEventData& /*e*/) {}

  GameObject& gameObject() const { return *owner_.get(); }
  Transform& transform() const;
  /// The object's name and tag (shorthands for gameObject().name / tag).
  std::string& name() const;
  const std::string& tag() const;
  /// gameObject().CompareTag(tag): an unknown tag is an error.
  bool CompareTag(std::string_view tag) const;

  // Shorthands for the same lookups on gameObject(); defined in game_object.h.
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // --- delayed calls by name (game time; they die with the component) ---
  /// Calls the method registered under `name` (see Behaviour's kMethods) after `delay`.
  /// A name the class does not register is an error at the call (logged, naming the
  /// class and the name; nothing is scheduled). With `fn`, the name is only a label.
  void Invoke(std::string_view name, float delay);
  void Invoke(std::string_view name, float delay, std::function<void()> fn);
  /// First call after `delay`, then every `rate` seconds, keeping its phase.
  void InvokeRepeating(std::string_view name, float delay, float rate);
  void InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> fn);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;

  // --- timed sequences (coroutines); stopped when the object is deactivated ---
  /// Starts the sequence method registered under `name` (see Behaviour's kSequences); a
  /// name the class does not register is an error at the call, naming class and name.
  SequenceHandle StartSequence(std::string_view name);
  /// Starts `seq`, labelled `name` for StopSequence / IsSequenceRunning.
  SequenceHandle StartSequence(std::string_view name, Sequence seq);
  SequenceHandle StartSequence(Sequence seq);
  void StopSequence(std::string_view name);
  void StopSequence(SequenceHandle h);
  void StopAllSequences();
  bool IsSequenceRunning(std::string_view name) const;

  /// Runs the by-name method `name`; false when there is none.
  virtual bool CallMethod(std::string_view /*name*/) { return false; }
  /// Does the class (or a base) register a by-name method / sequence called `name`?
  virtual bool HasMethod(std::string_view /*name*/) const { return false; }
  virtual bool HasSequenceMethod(std::string_view /*name*/) const { return false; }
  /// Makes the registered sequence `name`; an invalid Sequence when there is none.
  virtual Sequence MakeSequence(std::string_view /*name*/);
  /// Deep copy for Instantiate; nullptr for components that cannot be copied.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  virtual uint32_t callbackMask() const { return 0; }
  virtual const char* typeName() const { return "Component"; }

 private:
  friend class Engine;
  friend class GameObject;
  friend class DelayedCalls;
  friend class SequenceRunner;
  friend class Transform;
  NotCopied<GameObject*> owner_;
  bool enabled_ = true;
  NotCopied<bool> awoken_;
  NotCopied<bool> started_;
  NotCopied<bool> startQueued_;
  NotCopied<bool> destroying_;
  // A destruction of this component is due by the engine's frame time (see
  // Engine::IsDestroyPending); set when that becomes so, never cleared before it happens.
  NotCopied<bool> destroyDue_;
  // Ever scheduled a delayed call / started a sequence: cancelling and stopping look
  // through the engine's lists only for components that did.
  NotCopied<bool> hadInvokes_;
  NotCopied<bool> hadSequences_;
};

namespace detail {
template <class S>
constexpr bool OverridesUpdate() {
  if constexpr (requires { &S::Update; }) return !std::is_same_v<decltype(&S::Update), void (Component::*)()>;
  else return true;
}
template <class S>
constexpr bool OverridesFixedUpdate() {
  if constexpr (requires { &S::FixedUpdate; })
    return !std::is_same_v<decltype(&S::FixedUpdate), void (Component::*)()>;
  else return true;
}
template <class S>
constexpr bool OverridesLateUpdate() {
  if constexpr (requires { &S::LateUpdate; })
    return !std::is_same_v<decltype(&S::LateUpdate), void (Component::*)()>;
  else return true;
}
template <class S>
constexpr bool OverridesPointerDown() {
  if constexpr (requires { &S::OnPointerDown; })
    return !std::is_same_v<decltype(&S::OnPointerDown), void (Component::*)(const PointerEventData&)>;
  else return true;
}
template <class S>
constexpr bool OverridesPointerUp() {
  if constexpr (requires { &S::OnPointerUp; })
    return !std::is_same_v<decltype(&S::OnPointerUp), void (Component::*)(const PointerEventData&)>;
  else return true;
}
template <class S>
constexpr bool OverridesDrag() {
  if constexpr (requires { &S::OnDrag; })
    return !std::is_same_v<decltype(&S::OnDrag), void (Component::*)(const PointerEventData&)>;
  else return true;
}
template <class S>
constexpr bool OverridesPointerClick() {
  if constexpr (requires { &S::OnPointerClick; })
    return !std::is_same_v<decltype(&S::OnPointerClick), void (Component::*)(const PointerEventData&)>;
  else return true;
}
std::string DemangledName(const char* mangled);
}  // namespace detail

/// Methods callable by name; declare the table after the methods it names:
///   static constexpr MethodEntry<HeroTank> kMethods[] = {{"Shoot", &HeroTank::Shoot}};
template <class S>
using MethodEntry = std::pair<std::string_view, void (S::*)()>;
/// Sequences startable by name, declared the same way:
///   static constexpr SequenceEntry<Spawner> kSequences[] = {{"SpawnAllWaves", &Spawner::SpawnAllWaves}};
template <class S>
using SequenceEntry = std::pair<std::string_view, Sequence (S::*)()>;

/// Base of game components. `Self` is the class being defined, `Base` the component
/// class it extends (Component by default):
///   class BaseTank : public Behaviour<BaseTank> { ... };
///   class HeroTank : public Behaviour<HeroTank, BaseTank> { ... };
template <class Self, class Base = Component>
class Behaviour : public Base {
  static_assert(kIsDeclaredComponent<Base>, "Behaviour<Self, Base>: Base must be Component or a class declared "
                                            "through Behaviour<Base, ...> itself. " TS_COMPONENT_DECLARATION_HELP);

 public:
  using Base::Base;
  using BehaviourSelf = Self;

  std::unique_ptr<Component> Clone() const override {
    static_assert(std::is_base_of_v<Behaviour, Self>,
                  "Behaviour<Self, Base>: Self must be the class being declared, as in "
                  "`class HeroTank : public Behaviour<HeroTank, BaseTank>`");
    if constexpr (std::is_copy_constructible_v<Self> && !std::is_abstract_v<Self>) {
      return std::make_unique<Self>(static_cast<const Self&>(*this));
    } else {
      return nullptr;
    }
  }

  uint32_t callbackMask() const override {
    uint32_t m = 0;
    if constexpr (detail::OverridesUpdate<Self>()) m |= kCbUpdate;
    if constexpr (detail::OverridesFixedUpdate<Self>()) m |= kCbFixedUpdate;
    if constexpr (detail::OverridesLateUpdate<Self>()) m |= kCbLateUpdate;
    if constexpr (detail::OverridesPointerDown<Self>()) m |= kCbPointerDown;
    if constexpr (detail::OverridesPointerUp<Self>()) m |= kCbPointerUp;
    if constexpr (detail::OverridesDrag<Self>()) m |= kCbDrag;
    if constexpr (detail::OverridesPointerClick<Self>()) m |= kCbPointerClick;
    return m;
  }

  bool CallMethod(std::string_view name) override {
    if constexpr (requires { Self::kMethods; }) {
      for (const auto& [n, fn] : Self::kMethods) {
        if (n == name) {
          (static_cast<Self*>(this)->*fn)();
          return true;
        }
      }
    }
    return Base::CallMethod(name);
  }

  bool HasMethod(std::string_view name) const override {
    if constexpr (requires { Self::kMethods; }) {
      for (const auto& entry : Self::kMethods)
        if (entry.first == name) return true;
    }
    return Base::HasMethod(name);
  }

  bool HasSequenceMethod(std::string_view name) const override {
    if constexpr (requires { Self::kSequences; }) {
      for (const auto& entry : Self::kSequences)
        if (entry.first == name) return true;
    }
    return Base::HasSequenceMethod(name);
  }

  Sequence MakeSequence(std::string_view name) override {
    if constexpr (requires { Self::kSequences; }) {
      for (const auto& [n, fn] : Self::kSequences)
        if (n == name) return (static_cast<Self*>(this)->*fn)();
    }
    return Base::MakeSequence(name);
  }

  const char* typeName() const override {
    static const std::string n = detail::DemangledName(typeid(Self).name());
    return n.c_str();
  }
};

}  // namespace ts

// The Component shorthands (GetComponent<T>() ...) are defined with GameObject, which
// needs Transform: transform.h includes game_object.h at its end.
#include "platform/transform.h"
