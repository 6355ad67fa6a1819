// An instance of a template equals it in every authored field, kind by kind; run-time
// state (registrations, paths, accumulated forces) starts fresh.
#include "platform/audio/audio_system.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/animator.h"
#include "platform/render/effects.h"
#include "platform/render/render_components.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// Puts components with unusual values on a template, instantiates it and compares the instance
// with the template field by field. SetUp makes an empty template for each test; a test adds the
// components, sets them, and then either calls CopyOf or instantiates directly. The expected value
// is nearly always read from the original, so authored values can change without touching the
// checks. This only works while each value differs from its default: a field the copy forgets
// would otherwise match by accident. A new authored field needs both a line that sets it and a
// line that compares it.
class TemplateCopyTest : public EngineFixture {
 protected:
  // Authored values differ from every default, so a field left out of a copy shows.
  template <class T>
  T* CopyOf(const T& original) {
    // Instantiates the whole object, not just the one component, so its siblings can be reached
    // from the result. Each call makes another instance.
    GameObject* copy = engine->Instantiate(original.gameObject());
    return copy ? copy->GetComponent<T>() : nullptr;
  }
  GameObject* tmpl = nullptr;
  void SetUp() override {
    EngineFixture::SetUp();
    tmpl = engine->CreateTemplate("template");
  }
};

// Four kinds of collider share one object, which also shows that the copy keeps them apart by
// type.
TEST_F(TemplateCopyTest, Colliders) {
  auto* box = tmpl->AddComponent<BoxCollider>();
  box->SetSize({2, 3, 4});
  box->SetCenter({0.5f, 1, 0});
  box->SetIsTrigger(true);
  // The enabled state is part of what is copied, so the instance's box must start disabled as
  // well.
  box->SetEnabled(false);
  auto* sphere = tmpl->AddComponent<SphereCollider>();
  sphere->SetRadius(1.5f);
  auto* capsule = tmpl->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.7f);
  capsule->SetHeight(3.5f);
  capsule->SetDirection(2);
  auto* mesh = tmpl->AddComponent<MeshCollider>();
  // A single triangle: three vertices and the three indices that join them.
  mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});

  // One copy serves all four checks; the other colliders are looked up through the box, as they
  // sit on the same new object.
  BoxCollider* b = CopyOf(*box);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->size(), box->size());
  EXPECT_EQ(b->center(), box->center());
  EXPECT_EQ(b->isTrigger(), box->isTrigger());
  EXPECT_EQ(b->enabled(), box->enabled());
  auto* s = b->GetComponent<SphereCollider>();
  EXPECT_EQ(s->radius(), sphere->radius());
  auto* c = b->GetComponent<CapsuleCollider>();
  EXPECT_EQ(c->radius(), capsule->radius());
  EXPECT_EQ(c->height(), capsule->height());
  EXPECT_EQ(c->direction(), capsule->direction());
  auto* m = b->GetComponent<MeshCollider>();
  // Compares the lists element by element, so a copy with the right count but wrong points would
  // fail.
  EXPECT_EQ(m->vertices(), mesh->vertices());
  EXPECT_EQ(m->indices(), mesh->indices());
}

TEST_F(TemplateCopyTest, RigidbodyKeepsItsSettingsButNotPendingForces) {
  auto* rb = tmpl->AddComponent<Rigidbody>();
  rb->SetMass(3);
  rb->SetIsKinematic(true);
  rb->SetUseGravity(false);
  rb->SetDrag(0.8f);
  rb->SetAngularDrag(0.3f);
  rb->SetConstraints(kFreezeRotation);
  // Velocities count as authored state and are copied, unlike the force added below.
  rb->SetVelocity({1, 2, 3});
  rb->SetAngularVelocity({0, 4, 0});
  // Pending only on the template. Were it copied, the instance would gain 100 / 3, about 33 units
  // of speed along x.
  rb->AddForce({100, 0, 0}, ForceMode::Impulse);

  // This form also gives the instance a position and rotation; the settings compared below do not
  // depend on them.
  GameObject* go = engine->Instantiate(*tmpl, Vector3::zero(), Quaternion::identity());
  auto* r = go->GetComponent<Rigidbody>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mass(), rb->mass());
  EXPECT_EQ(r->isKinematic(), rb->isKinematic());
  EXPECT_EQ(r->useGravity(), rb->useGravity());
  EXPECT_EQ(r->drag(), rb->drag());
  EXPECT_EQ(r->angularDrag(), rb->angularDrag());
  EXPECT_EQ(r->constraints(), rb->constraints());
  EXPECT_EQ(r->velocity(), rb->velocity());
  EXPECT_EQ(r->angularVelocity(), rb->angularVelocity());
  // The template's impulse is not the instance's: a kinematic body keeps its velocity.
  r->SetIsKinematic(false);
  // The body has to be non-kinematic for a leaked impulse to show, and these frames give the
  // physics time to apply it.
  Frames(2);
  // The copied x velocity is 1. With the template's impulse it would be about 34, so 5 separates
  // the two cases clearly and leaves room for drag.
  EXPECT_LT(r->velocity().x, 5.0f);
}

// Only settings are compared. A path or a registration belongs to one living agent and is not
// expected to match.
TEST_F(TemplateCopyTest, NavMeshAgentSettings) {
  auto* a = tmpl->AddComponent<NavMeshAgent>();
  a->speed = 7;
  a->acceleration = 11;
  a->angularSpeed = 200;
  a->stoppingDistance = 2;
  a->radius = 0.9f;
  a->height = 1.2f;
  a->baseOffset = 0.3f;
  // A flag has just two values, so each of these must be the opposite of its default for the
  // comparison to mean anything.
  a->autoBraking = false;
  a->updatePosition = false;
  a->updateRotation = false;
  // Binary 101, a mask with two separate bits, so a copy reduced to a single area would be
  // noticed.
  a->areaMask = 5;
  a->avoidancePriority = 12;
  NavMeshAgent* c = CopyOf(*a);
  ASSERT_NE(c, nullptr);
  // Exact comparison of floats is right here and in the other tests: a copy does no arithmetic, so
  // not even the last bit may differ.
  EXPECT_EQ(c->speed, a->speed);
  EXPECT_EQ(c->acceleration, a->acceleration);
  EXPECT_EQ(c->angularSpeed, a->angularSpeed);
  EXPECT_EQ(c->stoppingDistance, a->stoppingDistance);
  EXPECT_EQ(c->radius, a->radius);
  EXPECT_EQ(c->height, a->height);
  EXPECT_EQ(c->baseOffset, a->baseOffset);
  EXPECT_EQ(c->autoBraking, a->autoBraking);
  EXPECT_EQ(c->updatePosition, a->updatePosition);
  EXPECT_EQ(c->updateRotation, a->updateRotation);
  EXPECT_EQ(c->areaMask, a->areaMask);
  EXPECT_EQ(c->avoidancePriority, a->avoidancePriority);
}

TEST_F(TemplateCopyTest, RenderComponents) {
  auto* mr = tmpl->AddComponent<MeshRenderer>();
  // A material of its own, so that the pointer comparison below cannot succeed with two nulls.
  mr->material = std::make_shared<Material>();
  mr->castShadows = false;
  auto* cam = tmpl->AddComponent<Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 7;
  cam->fieldOfView = 33;
  cam->nearClip = 1;
  cam->farClip = 90;
  cam->backgroundColor = Color(0.1f, 0.2f, 0.3f);
  auto* light = tmpl->AddComponent<Light>();
  light->color = Color(1, 0, 0);
  light->intensity = 2;
  light->ambient = Color(0, 1, 0);
  light->shadows = false;
  light->shadowStrength = 0.9f;
  auto* ps = tmpl->AddComponent<ParticleSystem>();
  ps->duration = 3;
  ps->looping = true;
  ps->playOnAwake = false;
  ps->startLifetime = 2;
  ps->startSpeed = 9;
  ps->startSize = 1.1f;
  ps->startColor = Color(0, 0, 1);
  ps->maxParticles = 17;
  // The emission values sit in a nested struct, which has to be copied along with the fields
  // around it.
  ps->emission.rateOverTime = 5;
  ps->emission.burstCount = 3;
  ps->shape = ParticleShape::Cone;
  ps->coneAngle = 10;
  auto* trail = tmpl->AddComponent<TrailRenderer>();
  trail->time = 2;
  trail->startWidth = 0.6f;
  trail->emitting = false;
  trail->maxPoints = 9;
  auto* line = tmpl->AddComponent<LineRenderer>();
  line->useWorldSpace = false;
  line->startWidth = 0.4f;
  // A list, so the copy must carry its contents and not only the plain settings.
  line->SetPositions({{0, 0, 0}, {1, 1, 1}});
  auto* anim = tmpl->AddComponent<Animator>();
  // Only the trigger and the duration are named; the clip's other fields keep their defaults.
  anim->clips.push_back({.trigger = "Fire", .duration = 0.5f});
  anim->speed = 2;

  // One instance carries all the render components, so this also checks that none is lost when
  // many are copied together.
  GameObject* go = engine->Instantiate(*tmpl);
  auto* mr2 = go->GetComponent<MeshRenderer>();
  // Comparing shared pointers compares addresses: the instance must use the very same material,
  // not an equal copy of it.
  EXPECT_EQ(mr2->material, mr->material) << "materials are shared";
  EXPECT_EQ(mr2->castShadows, mr->castShadows);
  auto* cam2 = go->GetComponent<Camera>();
  EXPECT_EQ(cam2->orthographic, cam->orthographic);
  EXPECT_EQ(cam2->orthographicSize, cam->orthographicSize);
  EXPECT_EQ(cam2->fieldOfView, cam->fieldOfView);
  EXPECT_EQ(cam2->nearClip, cam->nearClip);
  EXPECT_EQ(cam2->farClip, cam->farClip);
  EXPECT_EQ(cam2->backgroundColor, cam->backgroundColor);
  auto* light2 = go->GetComponent<Light>();
  EXPECT_EQ(light2->color, light->color);
  EXPECT_EQ(light2->intensity, light->intensity);
  EXPECT_EQ(light2->ambient, light->ambient);
  EXPECT_EQ(light2->shadows, light->shadows);
  EXPECT_EQ(light2->shadowStrength, light->shadowStrength);
  auto* ps2 = go->GetComponent<ParticleSystem>();
  EXPECT_EQ(ps2->duration, ps->duration);
  EXPECT_EQ(ps2->looping, ps->looping);
  EXPECT_EQ(ps2->playOnAwake, ps->playOnAwake);
  EXPECT_EQ(ps2->startLifetime, ps->startLifetime);
  EXPECT_EQ(ps2->startSpeed, ps->startSpeed);
  EXPECT_EQ(ps2->startSize, ps->startSize);
  EXPECT_EQ(ps2->startColor, ps->startColor);
  EXPECT_EQ(ps2->maxParticles, ps->maxParticles);
  EXPECT_EQ(ps2->emission.rateOverTime, ps->emission.rateOverTime);
  EXPECT_EQ(ps2->emission.burstCount, ps->emission.burstCount);
  EXPECT_EQ(ps2->shape, ps->shape);
  EXPECT_EQ(ps2->coneAngle, ps->coneAngle);
  auto* trail2 = go->GetComponent<TrailRenderer>();
  EXPECT_EQ(trail2->time, trail->time);
  EXPECT_EQ(trail2->startWidth, trail->startWidth);
  EXPECT_EQ(trail2->emitting, trail->emitting);
  EXPECT_EQ(trail2->maxPoints, trail->maxPoints);
  auto* line2 = go->GetComponent<LineRenderer>();
  EXPECT_EQ(line2->useWorldSpace, line->useWorldSpace);
  EXPECT_EQ(line2->startWidth, line->startWidth);
  EXPECT_EQ(line2->positions, line->positions);
  auto* anim2 = go->GetComponent<Animator>();
  // Stops the test here if the clip is missing, since the next lines index into the list.
  ASSERT_EQ(anim2->clips.size(), 1u);
  EXPECT_EQ(anim2->clips[0].trigger, "Fire");
  EXPECT_EQ(anim2->clips[0].duration, 0.5f);
  EXPECT_EQ(anim2->speed, anim->speed);
}

TEST_F(TemplateCopyTest, AudioSourceAndWidgets) {
  auto* src = tmpl->AddComponent<AudioSource>();
  src->volume = 0.3f;
  src->mute = true;
  src->loop = true;
  auto* img = tmpl->AddComponent<Image>();
  img->sprite = "ring";
  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Radial360;
  // A quarter, which a float holds exactly, and neither of the two ends of a fill.
  img->fillAmount = 0.25f;
  img->fillOrigin = 2;
  img->color = Color(0.5f, 0.5f, 0, 1);
  // Left at its default, the instance's image would take part in pointer hits that the template's
  // author had ruled out.
  img->raycastTarget = false;
  auto* button = tmpl->AddComponent<Button>();
  button->interactable = false;

  // Sound source, image and button are again copied in one go and looked up by type on the new
  // object.
  GameObject* go = engine->Instantiate(*tmpl);
  auto* src2 = go->GetComponent<AudioSource>();
  EXPECT_EQ(src2->volume, src->volume);
  EXPECT_EQ(src2->mute, src->mute);
  EXPECT_EQ(src2->loop, src->loop);
  auto* img2 = go->GetComponent<Image>();
  EXPECT_EQ(img2->sprite, img->sprite);
  EXPECT_EQ(img2->type, img->type);
  EXPECT_EQ(img2->fillMethod, img->fillMethod);
  EXPECT_EQ(img2->fillAmount, img->fillAmount);
  EXPECT_EQ(img2->fillOrigin, img->fillOrigin);
  EXPECT_EQ(img2->color, img->color);
  EXPECT_EQ(img2->raycastTarget, img->raycastTarget);
  // Compared with the literal value: the instance must come up disabled for input, just as the
  // template was left.
  EXPECT_EQ(go->GetComponent<Button>()->interactable, false);
}

}  // namespace
}  // namespace ts::testing
