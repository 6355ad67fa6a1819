// Instantiate: deep copies of object trees, with handles inside the tree remapped.
#include <typeinfo>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

namespace ts {

GameObject* Engine::Instantiate(const GameObject& original, Transform* parent) {
  return InstantiateImpl(original, nullptr, nullptr, parent, nullptr);
}

GameObject* Engine::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
  return InstantiateImpl(original, &position, &rotation, parent, nullptr);
}

// Copies in two passes: first every id is reserved, then CopyTree builds the objects while the map
// is in force. A caller that passes mapOut receives the pairs of old and new ids.
GameObject* Engine::InstantiateImpl(const GameObject& original, const Vector3* pos, const Quaternion* rot,
                                    Transform* parent, std::unordered_map<uint64_t, ObjectId>* mapOut) {
  std::unordered_map<uint64_t, ObjectId> local;
  auto& map = mapOut ? *mapOut : local;
  // Pass 1: an id for every object and component of the tree, so handles that point
  // inside it can be remapped while the components are copied.
  std::vector<const GameObject*> stack{&original};
  while (!stack.empty()) {
    const GameObject* g = stack.back();
    stack.pop_back();
    map[g->id().packed()] = AllocateId();
    for (auto& c : g->components_) map[c->id().packed()] = AllocateId();
    for (Transform* ch : g->transform_->children_) stack.push_back(&ch->gameObject());
  }
  // Under a parent the copy joins that parent's scene; if the parent is a template, that is
  // kNoScene and the copy is a template as well.
  SceneHandle scene = parent ? parent->gameObject().scene() : scenes_->TargetForNewObjects();
  GameObject* copy;
  {
    // The previous scope is put back afterwards, so a copy made while another is in progress
    // leaves the outer map in force.
    detail::RemapScope saved = detail::gRemap;
    detail::gRemap.map = &map;
    copy = CopyTree(original, scene, parent, map);
    detail::gRemap = saved;
  }
  // The pose is set after the copy is linked to its parent and before activation, so enable
  // callbacks already see the final place.
  if (pos && rot) {
    copy->transform_->SetPosition(*pos);
    copy->transform_->SetRotation(*rot);
  }
  // CopyTree leaves all copies inactive. Activating from the root once the tree is complete lets
  // callbacks reach siblings and children.
  copy->RefreshActive(copy->ParentActive());
  return copy;
}

// Builds one object and then recurses into its children, so a parent exists before they link to
// it. Every id looked up here must have been reserved by the first pass, since at() throws on a
// missing key.
GameObject* Engine::CopyTree(const GameObject& src, SceneHandle scene, Transform* parent,
                             const std::unordered_map<uint64_t, ObjectId>& map) {
  ObjectId id = map.at(src.id().packed());
  auto go = std::unique_ptr<GameObject>(new GameObject(*this, src.name, scene));
  GameObject* raw = go.get();
  BindId(id, raw);
  slots_[id.index].owned = std::move(go);
  ++liveObjects_;
  raw->tag = src.tag;
  // Written directly, not through SetLayer, so no system is told of a layer change on a half-built
  // object.
  raw->layer_ = src.layer_;
  raw->activeSelf_ = src.activeSelf_;
  raw->activeInHierarchy_ = false;
  raw->components_.reserve(src.components_.size());

  for (auto& c : src.components_) {
    std::unique_ptr<Component> clone;
    // The Transform is rebuilt by hand: the local pose is copied, but its parent and child
    // pointers lead into the source tree and must not be.
    if (c.get() == src.transform_) {
      auto t = std::make_unique<Transform>();
      t->localPosition_ = src.transform_->localPosition_;
      t->localRotation_ = src.transform_->localRotation_;
      t->localScale_ = src.transform_->localScale_;
      t->children_.reserve(src.transform_->children_.size());
      raw->transform_ = t.get();
      clone = std::move(t);
    } else {
      clone = c->Clone();
      if (!clone) {
        Log::Error(std::string("component ") + c->typeName() + " of '" + src.name +
                   "' cannot be copied and is left out of the instance");
        // The id reserved in the first pass is given back, as no component will be bound to it.
        FreeId(map.at(c->id().packed()));
        continue;
      }
      // A copy of another class would lose the original's fields and overrides.
      if (typeid(*clone) != typeid(*c)) {
        Log::Error("component " + detail::DemangledName(typeid(*c).name()) + " of '" + src.name + "' was copied as " +
                   detail::DemangledName(typeid(*clone).name()) +
                   " and is left out of the instance: declare it through Behaviour<Self, Base>");
        FreeId(map.at(c->id().packed()));
        continue;
      }
    }
    clone->owner_ = raw;
    BindId(map.at(c->id().packed()), clone.get());
    raw->components_.push_back(std::move(clone));
  }
  if (parent) {
    raw->transform_->parent_ = parent;
    // Children are visited in source order, so appending here keeps the sibling order.
    parent->children_.push_back(raw->transform_);
  }
  for (Transform* ch : src.transform_->children_) CopyTree(ch->gameObject(), scene, raw->transform_, map);
  return raw;
}

}  // namespace ts
