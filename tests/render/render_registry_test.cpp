// The render system's registry of live render components against a plain walk of every
// object: what is drawn, and in which order, after components are added, disabled,
// re-enabled and destroyed, objects are (de)activated, re-parented, copied, destroyed and
// moved between scenes, and when the system joins an engine whose objects already exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/render/effects.h"
#include "platform/render/render_components.h"
#include "platform/render/render_system.h"
#include "platform/scene_manager.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

class Plain : public Behaviour<Plain> {};

// What the walk of every object in slot order draws: enabled mesh renderers of active
// objects, in slot order and then in order on the object.
std::vector<const Mesh*> WalkedMeshes(const Engine& engine) {
  std::vector<const Mesh*> out;
  for (GameObject* go : engine.AllObjects()) {
    if (!go->activeInHierarchy()) continue;
    for (const auto& c : go->components())
      if (auto* mr = dynamic_cast<MeshRenderer*>(c.get()); mr && mr->enabled() && mr->mesh && mr->material)
        out.push_back(mr->mesh.get());
  }
  return out;
}

std::vector<const Mesh*> DrawnMeshes(const RenderSystem& render) {
  std::vector<const Mesh*> out;
  for (const MeshItem& m : render.lastFrame().meshes) out.push_back(m.mesh.get());
  return out;
}

class RenderRegistryTest : public testing::EngineFixture {
 protected:
  MeshRenderer* AddRenderer(GameObject* go) {
    auto* mr = go->AddComponent<MeshRenderer>();
    auto mesh = std::make_shared<Mesh>();
    mesh->name = go->name + "#" + std::to_string(++made_);
    mr->mesh = mesh;
    mr->material = material_;
    return mr;
  }
  RenderSystem& AddRender() {
    RenderSystem& r = engine->AddSystem(std::make_unique<RenderSystem>());
    r.buildHeadlessFrames = true;
    return r;
  }
  std::shared_ptr<Material> material_ = std::make_shared<Material>();
  int made_ = 0;
};

TEST_F(RenderRegistryTest, DrawsWhatAWalkOfEveryObjectWouldInItsOrderThroughRandomChanges) {
  // Objects made before the system exists are drawn too.
  for (int i = 0; i < 4; ++i) AddRenderer(engine->CreateObject("Early" + std::to_string(i)));
  RenderSystem& render = AddRender();
  engine->scenes().Register("Extra", SceneDef{{[&] {
    GameObject* a = engine->CreateObject("ExtraRoot");
    AddRenderer(a);
    AddRenderer(engine->CreateObject("ExtraChild", &a->transform()));
  }}});

  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  std::vector<Ref<GameObject>> objects;
  std::vector<Ref<MeshRenderer>> renderers;
  auto live = [&]() {
    std::erase_if(objects, [](const Ref<GameObject>& r) { return !r; });
    std::erase_if(renderers, [](const Ref<MeshRenderer>& r) { return !r; });
  };
  bool extraLoaded = false;
  size_t most = 0;
  for (int step = 0; step < 400; ++step) {
    live();
    const int op = objects.empty() ? 0 : static_cast<int>(pick(11));
    switch (op) {
      case 0: {  // a new object, maybe under another, with up to two renderers around a plain component
        Transform* parent = !objects.empty() && pick(2) ? &objects[pick(objects.size())]->transform() : nullptr;
        GameObject* go = engine->CreateObject("O" + std::to_string(step), parent);
        if (pick(2)) renderers.emplace_back(AddRenderer(go));
        go->AddComponent<Plain>();
        if (pick(2)) renderers.emplace_back(AddRenderer(go));
        objects.emplace_back(go);
        break;
      }
      case 1: renderers.emplace_back(AddRenderer(objects[pick(objects.size())].get())); break;
      case 2:
        if (!renderers.empty()) {
          MeshRenderer* mr = renderers[pick(renderers.size())].get();
          mr->SetEnabled(!mr->enabled());
        }
        break;
      case 3: {
        GameObject* go = objects[pick(objects.size())].get();
        go->SetActive(!go->activeSelf());
        break;
      }
      case 4: engine->Destroy(objects[pick(objects.size())].get()); break;
      case 5:
        if (!renderers.empty()) engine->Destroy(renderers[pick(renderers.size())].get());
        break;
      case 6: {  // re-parent, or make a root
        Transform& t = objects[pick(objects.size())]->transform();
        Transform& p = objects[pick(objects.size())]->transform();
        if (pick(3) == 0) t.SetParent(nullptr);
        else if (&p != &t && !p.IsChildOf(t)) t.SetParent(&p);
        break;
      }
      case 7: {  // a copy of a tree, renderers and all
        GameObject* copy = engine->Instantiate(*objects[pick(objects.size())], Vector3(1, 0, 1), Quaternion::identity());
        objects.emplace_back(copy);
        for (MeshRenderer* mr : copy->GetComponentsInChildren<MeshRenderer>(true)) renderers.emplace_back(mr);
        break;
      }
      case 8: engine->DontDestroyOnLoad(objects[pick(objects.size())].get()); break;
      case 9:
        if (extraLoaded) {
          engine->scenes().UnloadSceneAsync("Extra");
        } else {
          engine->scenes().LoadScene("Extra", LoadSceneMode::Additive);
          if (GameObject* root = engine->Find("ExtraRoot")) objects.emplace_back(root);  // others may move in
        }
        extraLoaded = !extraLoaded;
        break;
      case 10: {  // a renderer destroyed and its object deactivated in the same frame
        if (renderers.empty()) break;
        MeshRenderer* mr = renderers[pick(renderers.size())].get();
        engine->Destroy(mr);
        mr->gameObject().SetActive(false);
        break;
      }
    }
    Frames(1);
    const std::vector<const Mesh*> walked = WalkedMeshes(*engine);
    ASSERT_EQ(DrawnMeshes(render), walked) << "after step " << step << " (change " << op << ")";
    most = std::max(most, walked.size());
  }
  EXPECT_GE(most, 10u) << "the run had enough renderers at once to compare orders";
}

TEST_F(RenderRegistryTest, SeveralRenderersOnOneObjectKeepTheirOrderWhenOneIsReEnabled) {
  RenderSystem& render = AddRender();
  GameObject* go = engine->CreateObject("Stack");
  MeshRenderer* a = AddRenderer(go);
  MeshRenderer* b = AddRenderer(go);
  MeshRenderer* c = AddRenderer(go);
  a->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(DrawnMeshes(render), (std::vector<const Mesh*>{b->mesh.get(), c->mesh.get()}));
  a->SetEnabled(true);  // back in first place, not at the end
  Frames(1);
  EXPECT_EQ(DrawnMeshes(render), (std::vector<const Mesh*>{a->mesh.get(), b->mesh.get(), c->mesh.get()}));
  engine->Destroy(b);
  Frames(1);
  EXPECT_EQ(DrawnMeshes(render), (std::vector<const Mesh*>{a->mesh.get(), c->mesh.get()}));
}

// With the null renderer and no one reading the draw lists, effects still advance (game
// code asks whether they play) while the lists stay empty.
TEST_F(RenderRegistryTest, NullRendererAdvancesEffectsWithoutBuildingDrawLists) {
  RenderSystem& render = engine->AddSystem(std::make_unique<RenderSystem>());
  GameObject* go = engine->CreateObject("Shot");
  AddRenderer(go);
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->duration = 0.2f;
  ps->startLifetime = 0.1f;
  ps->lifetimeJitter = 0;
  ps->Clear();
  ps->Play();  // the burst of the settings above
  auto* trail = go->AddComponent<TrailRenderer>();
  trail->minVertexDistance = 0.1f;
  for (int i = 0; i < 20; ++i) {
    go->transform().SetPosition({0, 0, 0.5f * static_cast<float>(i)});
    Frames(1);
  }
  EXPECT_GE(trail->points().size(), 5u);
  EXPECT_FALSE(ps->isPlaying()) << "the burst ran its course";
  EXPECT_TRUE(render.lastFrame().meshes.empty());
  EXPECT_TRUE(render.lastFrame().effects.empty());
  // Disabled, the trail is neither sampled nor drawn; enabled again it starts afresh.
  trail->SetEnabled(false);
  EXPECT_TRUE(trail->points().empty());
  Frames(3);
  EXPECT_TRUE(trail->points().empty());
  trail->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(trail->points().size(), 1u);
}

}  // namespace
}  // namespace ts
