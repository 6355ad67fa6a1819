/*
 * Keeps a scene object's layer, tag, scene and activity consistent. Activity is cached:
 * RefreshActive combines the parent's cached value with the object's own flag and walks down the
 * children, so it has to run after either changes. ParentChanged hands the scene down the tree in
 * a similar way, and lookups by tag or name are forwarded to the engine singleton.
 */
#include "platform/game_object.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

namespace ts {

GameObject::GameObject(Engine& engine, std::string n, SceneHandle scene)
    : name(std::move(n)), engine_(&engine), scene_(scene) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("layer " + std::to_string(layer) + " of '" + name + "' is outside 0..31; kept " +
               std::to_string(layer_));
    return;
  }
  if (layer == layer_) return;
  int old = layer_;
  layer_ = layer;
  // Runs after layer_ already holds the new value, which is why the old one is passed along.
  for (auto& s : engine_->systems_) s->OnLayerChanged(*engine_, *this, old);
}

bool GameObject::CompareTag(std::string_view t) const {
  if (!engine_->IsKnownTag(t)) {
    Log::Error("CompareTag: '" + std::string(t) + "' is not a tag (asked of '" + name + "')");
    return false;
  }
  return tag == t;
}

GameObject* GameObject::FindWithTag(std::string_view t) { return Engine::Get().FindWithTag(t); }
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
  return Engine::Get().FindGameObjectsWithTag(t);
}
GameObject* GameObject::Find(std::string_view n) { return Engine::Get().Find(n); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy_;
  activeSelf_ = active;
  ActivationMaybeChanged(was);
}

bool GameObject::ParentActive() const {
  Transform* p = transform_->parent();
  if (p) return p->gameObject().activeInHierarchy_;
  // A root has no parent to ask, so its scene being live takes that role.
  return engine_->scenes_->IsLive(scene_);
}

void GameObject::ActivationMaybeChanged(bool /*wasActive*/) { RefreshActive(ParentActive()); }

void GameObject::RefreshActive(bool parentActive) {
  if (destroying_) return;
  // A template stays inactive whatever its flags say, so its components are not brought live.
  bool now = parentActive && activeSelf_ && !isTemplate();
  if (now != activeInHierarchy_) {
    // Set before the callbacks, so they see the new state and a nested SetActive is noticed by the
    // check below.
    activeInHierarchy_ = now;
    // Index loops: callbacks may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c == transform_ || c->destroying_) continue;
      if (now) engine_->ComponentBecameLive(*c);
      else engine_->ComponentLeftLive(*c);
      // The nested call has already refreshed the children too.
      if (!activeInHierarchy_ && now) return;  // deactivated from inside a callback
    }
  }
  for (size_t i = 0; i < transform_->children_.size(); ++i)
    transform_->children_[i]->gameObject().RefreshActive(activeInHierarchy_);
}

void GameObject::ParentChanged() {
  Transform* p = transform_->parent();
  // An object that became a root keeps the scene it had.
  if (!p) return;
  SceneHandle s = p->gameObject().scene_;
  std::vector<Transform*> stack{transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject().scene_ = s;
    for (Transform* c : t->children_) stack.push_back(c);
  }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  engine_->RegisterComponent(*raw);
  // Stored before going live, so callbacks can already find the component through GetComponent.
  components_.push_back(std::move(c));
  if (activeInHierarchy_) engine_->ComponentBecameLive(*raw);
}

}  // namespace ts
