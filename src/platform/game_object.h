#pragma once
// A game object: name, tag, layer, active flag, a Transform and components. Objects are
// created and destroyed through the Engine; game code holds them by Ref<GameObject>.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/transform.h"

namespace ts {

class Engine;

/// Scene an object belongs to; templates belong to none.
using SceneHandle = int;
inline constexpr SceneHandle kNoScene = 0;

class GameObject final : public Object {
 public:
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  /// One of the engine's tags (Engine::SetTags); "Untagged" by default.
  std::string tag = "Untagged";

  int layer() const { return layer_; }
  /// Layer index 0..31. Physics sees the change from its next step.
  void SetLayer(int layer);
  /// Is the object tagged `t`? A tag that is not in the engine's tag list is an error
  /// (logged, and false), so a misspelt tag cannot silently never match.
  bool CompareTag(std::string_view t) const;
  /// The first active scene object tagged `t`, or nullptr; every such object in slot
  /// order. An unknown tag is an error, as in CompareTag.
  static GameObject* FindWithTag(std::string_view t);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view t);
  /// The first active scene object with this name, or nullptr.
  static GameObject* Find(std::string_view name);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool isTemplate() const { return scene_ == kNoScene; }
  SceneHandle scene() const { return scene_; }

  Transform& transform() const { return *transform_; }

  /// Adds a component; on an active object it is awoken and enabled at once and starts
  /// before its first update.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(kIsDeclaredComponent<T>, TS_COMPONENT_DECLARATION_HELP);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }

  /// First component of type T (or derived), including ones being destroyed this frame.
  template <class T>
  T* GetComponent() const {
    static_assert(kIsComponentLookup<T>, TS_COMPONENT_DECLARATION_HELP);
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    static_assert(kIsComponentLookup<T>, TS_COMPONENT_DECLARATION_HELP);
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  /// Depth-first over this object and its descendants; inactive objects are skipped
  /// unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    static_assert(kIsComponentLookup<T>, TS_COMPONENT_DECLARATION_HELP);
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_->children())
      if (T* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    static_assert(kIsComponentLookup<T>, TS_COMPONENT_DECLARATION_HELP);
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    static_assert(kIsComponentLookup<T>, TS_COMPONENT_DECLARATION_HELP);
    for (const Transform* t = transform_; t; t = t->parent())
      if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Engine& engine() const { return *engine_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  friend class SceneManager;
  GameObject(Engine& engine, std::string name, SceneHandle scene);

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* ch : transform_->children()) ch->gameObject().CollectInChildren<T>(out, includeInactive);
  }

  void Attach(std::unique_ptr<Component> c);
  /// Recomputes activeInHierarchy for this subtree and runs the enable/disable callbacks.
  void ActivationMaybeChanged(bool wasActive);
  void RefreshActive(bool parentActive);
  void ParentChanged();
  bool ParentActive() const;

  Engine* engine_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  SceneHandle scene_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroying_ = false;
  bool destroyDue_ = false;  // as Component's: a destruction of this object is due
  bool registeredTemplate_ = false;  // named through Engine::RegisterTemplate
};

template <class T>
T* Component::GetComponent() const {
  return gameObject().template GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject().template GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject().template GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject().template GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject().template GetComponentInParent<T>();
}

}  // namespace ts
