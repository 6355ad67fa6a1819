#pragma once
// Base of everything the engine owns (game objects and components) and the handle type
// game code keeps instead of pointers. A handle reads as missing once its object is
// destroyed, also after the object's slot has been reused (index + generation).
#include <cassert>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>

namespace ts {

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = no object
  constexpr bool valid() const { return generation != 0; }
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr uint64_t packed() const { return (uint64_t{generation} << 32) | index; }
};

class Object {
 public:
  virtual ~Object() = default;
  ObjectId id() const { return id_; }

 protected:
  Object() = default;
  // A copy is a new object: it gets its own id from the engine.
  Object(const Object&) : id_() {}
  Object& operator=(const Object&) { return *this; }

 private:
  friend class Engine;
  ObjectId id_;
};

namespace detail {
/// Resolves an id through the running engine; nullptr for missing objects.
Object* ResolveObject(ObjectId id);

/// While an Instantiate copies a tree, handles copied inside it are remapped from the
/// template's objects to the copies' objects.
struct RemapScope {
  const std::unordered_map<uint64_t, ObjectId>* map = nullptr;
};
extern thread_local RemapScope gRemap;

inline ObjectId Remap(ObjectId id) {
  if (gRemap.map && id.valid()) {
    auto it = gRemap.map->find(id.packed());
    if (it != gRemap.map->end()) return it->second;
  }
  return id;
}
}  // namespace detail

/// Handle to an engine object of type T (a GameObject, a Transform or any component).
/// Check it before use: `if (hero) hero->TakeDamage(...)`.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}
  Ref(T& p) : id_(static_cast<const Object&>(p).id()) {}
  Ref(const Ref& o) : id_(detail::Remap(o.id_)) {}
  Ref& operator=(const Ref& o) {
    id_ = detail::Remap(o.id_);
    return *this;
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : id_(detail::Remap(o.id())) {}

  static Ref FromId(ObjectId id) {
    Ref r;
    r.id_ = id;
    return r;
  }

  T* get() const {
    Object* o = detail::ResolveObject(id_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const {
    T* p = get();
    assert(p && "dereferenced a missing handle: check it (if (ref)) before use");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }
  void reset() { id_ = {}; }

  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  ObjectId id_;
};

/// Checked downcast of a handle.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& r) {
  return Ref<To>(dynamic_cast<To*>(r.get()));
}

}  // namespace ts

template <class T>
struct std::hash<ts::Ref<T>> {
  size_t operator()(const ts::Ref<T>& r) const noexcept { return std::hash<uint64_t>{}(r.id().packed()); }
};
