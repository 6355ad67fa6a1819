/*
 * Stages a showcase battle without real targets: tanks drive between random points, sweep their
 * turrets and fire shells that burst when their time is up. RegisterShowcase prepares the
 * explosion, shell and tank templates, then registers a scene whose first step builds the arena
 * and whose second copies the tanks. Each tank's sequence chooses where to go and its Update does
 * the driving, the two meeting in one flag. CountShowcase tallies the running scene.
 */
#include "app/demo_show.h"

#include "app/demo_panel.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/mathf.h"
#include "platform/render/animator.h"
#include "platform/render/render_components.h"
#include "content/tank_model.h"
#include "platform/scene_manager.h"
#include "platform/ui/input_system.h"

namespace ts {

namespace {
// Does nothing without a current audio system or without an AudioSource on the same object, so
// callers need no checks of their own. Children are not searched.
void PlaySound(Component& at, const char* clip, float volume) {
  AudioSystem* audio = AudioSystem::Current();
  if (!audio) return;
  if (auto* src = at.gameObject().GetComponent<AudioSource>()) src->PlayOneShot(audio->Clip(clip), volume);
}
}  // namespace

// Time alone ends a shell: no hit is tested, so it passes through walls and tanks. The defaults
// give a range of about 18 * 1.2 = 21.6 units. The name must match the entry in kMethods.
void ShowShell::Start() { Invoke("Explode", lifetime); }

void ShowShell::Update() { transform().Translate(Vector3::forward() * speed * Time::deltaTime()); }

void ShowShell::Explode() {
  if (explosionTemplate) {
    // The explosion is an object of its own, not a child of the shell, so it outlives the shell
    // destroyed below. The sound plays from it for the same reason.
    GameObject* boom = Instantiate(*explosionTemplate, transform().position(), Quaternion::identity());
    if (auto* src = boom->GetComponent<AudioSource>()) PlaySound(*src, "explosion", 0.25f);
    // The delay outlasts the slowest particles: the fireball emits for 0.1 seconds and its
    // particles live 0.9, about 1 second in all.
    Destroy(boom, 1.5f);
  }
  Destroy(&gameObject());
}

void ShowTank::Start() {
  StartSequence("Drive", Drive());
  // The random first delay spreads the tanks' shots out; after it each tank keeps the same
  // interval.
  InvokeRepeating("Fire", Random::Range(0.1f, fireEvery), fireEvery);
}

Sequence ShowTank::Drive() {
  for (;;) {
    // The target is set before the flag, so Update never drives towards a stale point. Update
    // clears the flag on arrival, which lets the sequence go on to a short pause and the next
    // point.
    target_ = {Random::Range(-halfSize, halfSize), 0, Random::Range(-halfSize, halfSize)};
    moving_ = true;
    co_await Until([this] { return !moving_; });
    co_await Wait(Random::Range(0.2f, 1.0f));
  }
}

void ShowTank::Update() {
  float dt = Time::deltaTime();
  Transform& t = transform();
  if (moving_) {
    Vector3 to = target_ - t.position();
    // Height is ignored, so both the arrival test and the direction are level. The 0.5 radius also
    // keeps LookRotation from being given a zero vector.
    to.y = 0;
    if (to.magnitude() < 0.5f) {
      moving_ = false;
    } else {
      Quaternion want = Quaternion::LookRotation(to);
      t.SetRotation(Quaternion::RotateTowards(t.rotation(), want, 120 * dt));
      // Speed falls with the angle still to turn, measured after this frame's rotation: full when
      // facing the target, half at 45 degrees, none from 90 degrees on. A tank with its target
      // behind it therefore turns on the spot first.
      float facing = Mathf::Clamp01(1 - Quaternion::Angle(t.rotation(), want) / 90);
      t.SetPosition(t.position() + t.forward() * (speed * facing * dt));
    }
  }
  // This Animator is the one on the tank's root, which bobs the hull. It gets 1 for the whole
  // drive, even while the tank only turns, and 0 during the pause.
  if (auto* anim = gameObject().GetComponent<Animator>()) anim->SetFloat("Speed", moving_ ? 1.0f : 0.0f);
  // The turret keeps sweeping; the demonstration needs no real targets.
  if (turret) turret->Rotate({0, 40 * dt, 0});
}

void ShowTank::Fire() {
  if (!shellTemplate || !muzzle) return;
  // Only the muzzle's yaw is passed on, so shells fly level whatever the pitch or roll of the gun.
  Instantiate(*shellTemplate, muzzle->position(), Quaternion::Euler(0, muzzle->eulerAngles().y, 0));
  if (muzzleFlash) muzzleFlash->Play();
  if (auto* anim = gameObject().GetComponentInChildren<Animator>()) anim->SetTrigger("Shoot");
  PlaySound(*this, "shot", 0.15f);
  ++shots;
}

void ShowCameraKeys::Update() {
  if (Input::GetKeyDown("o"))
    if (auto* cam = gameObject().GetComponent<Camera>()) cam->orthographic = !cam->orthographic;
  // This only raises a flag; the loop that ticks the engine has to look at it and stop.
  if (Input::backPressed()) gameObject().engine().display().quitRequested = true;
}

// The templates are built in order of need: the shell refers to the explosion and the tanks refer
// to the shell.
void RegisterShowcase(Engine& engine, const ShowcaseSettings& s) {
  // Explosion: a fast burst of sparks and a slower fireball.
  GameObject* boom = engine.CreateTemplate("ShowExplosion");
  auto* sparks = boom->AddComponent<ParticleSystem>();
  sparks->emission.burstCount = 24;
  sparks->startSpeed = 9;
  sparks->startLifetime = 0.45f;
  sparks->startSize = 0.25f;
  sparks->startColor = Color(1, 0.9f, 0.5f, 1);
  sparks->endColor = Color(1, 0.3f, 0, 0);
  sparks->duration = 0.1f;
  // The fireball sits on a child object, so it has its own particle settings and is still copied
  // and destroyed together with the sparks.
  GameObject* fire = engine.CreateObject("Fire", &boom->transform());
  auto* fireball = fire->AddComponent<ParticleSystem>();
  fireball->emission.burstCount = 10;
  fireball->startSpeed = 2;
  fireball->startLifetime = 0.9f;
  fireball->startSize = 1.6f;
  fireball->endSizeFactor = 1.8f;
  fireball->gravity = -2;
  fireball->startColor = Color(1, 0.55f, 0.15f, 0.9f);
  fireball->endColor = Color(0.25f, 0.22f, 0.2f, 0);
  fireball->duration = 0.1f;
  // ShowShell::Explode looks for this source on the explosion's root; without it the burst is
  // silent.
  boom->AddComponent<AudioSource>();
  engine.RegisterTemplate("ShowExplosion", boom);

  GameObject* shell = engine.CreateTemplate("ShowShell");
  auto* sm = shell->AddComponent<MeshRenderer>();
  sm->mesh = Meshes::Box();
  sm->material = std::make_shared<Material>("Shell", Color(1, 0.85f, 0.4f));
  sm->material->unlit = true;
  sm->castShadows = false;
  shell->transform().SetLocalScale({0.25f, 0.25f, 0.5f});
  auto* trail = shell->AddComponent<TrailRenderer>();
  // At the default 18 units a second, 0.35 seconds of trail is about 6.3 units long.
  trail->time = 0.35f;
  trail->startWidth = 0.5f;
  auto* sh = shell->AddComponent<ShowShell>();
  sh->speed = s.shellSpeed;
  sh->lifetime = s.shellLifetime;
  sh->explosionTemplate = boom;
  engine.RegisterTemplate("ShowShell", shell);

  const Color palette[] = {Color::Hex(0x4f8a3c), Color::Hex(0x3c6e8a), Color::Hex(0x8a3c3c), Color::Hex(0x8a7a3c),
                           Color::Hex(0x6a3c8a)};
  // Average shells in flight = tanks / fireEvery * lifetime.
  const float fireEvery = s.trails > 0 ? std::max(0.05f, s.tanks * s.shellLifetime / static_cast<float>(s.trails)) : 1e6f;
  std::vector<GameObject*> tankTemplates;
  // One template for each palette colour, with 1, 2, 1, 2 and 1 barrels. The count of five also
  // appears in the palette and in the i % 5 of the spawning step, so the three must change
  // together.
  for (int k = 0; k < 5; ++k) {
    GameObject* tank = engine.CreateTemplate("ShowTank" + std::to_string(k));
    TankLook look;
    look.body = palette[k];
    look.barrels = 1 + k % 2;
    TankParts parts = BuildTankModel(engine, *tank, look);
    auto* flash = parts.muzzle->AddComponent<ParticleSystem>();
    // The flash stays off when a tank is spawned; ShowTank::Fire plays it for each shot.
    flash->playOnAwake = false;
    flash->shape = ParticleShape::Cone;
    flash->emission.burstCount = 8;
    flash->startSpeed = 6;
    flash->startLifetime = 0.12f;
    flash->startSize = 0.5f;
    flash->duration = 0.05f;
    auto* recoil = parts.gun->AddComponent<Animator>();
    recoil->clips.push_back({"Shoot", 0.15f, {0, 0, -0.35f}});
    auto* bob = tank->AddComponent<Animator>();
    // The bob moves the hull and not the root, whose position ShowTank::Update writes while
    // driving.
    bob->target = &parts.hull->transform();
    bob->motions.push_back({"Speed", {}, {0, 0.04f, 0}, 6});
    GameObject* arrow = engine.CreateObject("AimArrow", &tank->transform());
    arrow->transform().SetLocalPosition({0, 0, 2.2f});
    auto* gs = arrow->AddComponent<GroundSprite>();
    gs->sprite = "arrow";
    gs->size = {0.9f, 1.2f};
    gs->color = Color(1, 1, 1, 0.55f);
    tank->AddComponent<AudioSource>();
    auto* st = tank->AddComponent<ShowTank>();
    st->speed = s.tankSpeed;
    st->halfSize = s.arenaHalfSize;
    // With the defaults the interval is 10 * 1.2 / 24 = 0.5 seconds, so each tank has about 2.4
    // shells in the air and ten tanks have 24. If trails is 0 the interval is a million seconds,
    // which in practice means no shots.
    st->fireEvery = fireEvery;
    st->turret = &parts.turret->transform();
    st->muzzle = &parts.muzzle->transform();
    st->shellTemplate = shell;
    st->muzzleFlash = flash;
    AddTankBar(engine, *tank);
    engine.RegisterTemplate("ShowTank" + std::to_string(k), tank);
  }

  SceneDef def;
  def.steps.push_back([&engine, s] {
    GameObject* cam = engine.CreateObject("Main Camera");
    // For a half size of 22 the camera is 34.1 up and 23.1 back. The slope down to the centre is
    // then about 56 degrees, matching the pitch below; both distances scale with the arena, so the
    // pitch fits any size.
    cam->transform().SetPosition({0, s.arenaHalfSize * 1.55f, -s.arenaHalfSize * 1.05f});
    cam->transform().SetRotation(Quaternion::Euler(56, 0, 0));
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 55;
    // Used once the "o" key has switched the camera to the orthographic view.
    camera->orthographicSize = s.arenaHalfSize * 0.95f;
    cam->AddComponent<ShowCameraKeys>();
    GameObject* light = engine.CreateObject("Sun");
    light->transform().SetRotation(Quaternion::Euler(55, -35, 0));
    light->AddComponent<Light>();

    GameObject* ground = engine.CreateObject("Ground");
    ground->transform().SetLocalScale({s.arenaHalfSize * 2 + 4, 1, s.arenaHalfSize * 2 + 4});
    auto* gm = ground->AddComponent<MeshRenderer>();
    gm->mesh = Meshes::Quad();
    gm->material = std::make_shared<Material>("Ground", Color::Hex(0x8c8468));
    gm->material->texture = "checker";
    gm->castShadows = false;
    // Walls and a few pillars.
    auto wallMat = std::make_shared<Material>("Wall", Color::Hex(0x6f6a60));
    wallMat->texture = "noise";
    // The walls stand 2 units outside the square the waypoints are drawn from. For a half size of
    // 22 they are at 24 and 2 * 24 + 1 = 49 long, which fills the corners given their thickness of
    // 1.
    float h = s.arenaHalfSize + 2;
    for (int i = 0; i < 4; ++i) {
      GameObject* wall = engine.CreateObject("Wall");
      // Walls 0 and 1 run along x at the negative and positive z edge; walls 2 and 3 run along z
      // at the two x edges.
      bool alongX = i < 2;
      float sign = i % 2 ? 1.0f : -1.0f;
      wall->transform().SetPosition(alongX ? Vector3{0, 0.75f, sign * h} : Vector3{sign * h, 0.75f, 0});
      wall->transform().SetLocalScale(alongX ? Vector3{2 * h + 1, 1.5f, 1} : Vector3{1, 1.5f, 2 * h + 1});
      auto* mr = wall->AddComponent<MeshRenderer>();
      mr->mesh = Meshes::Box();
      mr->material = wallMat;
    }
    auto pillarMat = std::make_shared<Material>("Pillar", Color::Hex(0xb0a890));
    for (int i = 0; i < 6; ++i) {
      // Six pillars, 60 degrees apart on a circle of 0.55 times the half size, 12.1 units by
      // default.
      float a = static_cast<float>(i) * 60 * Mathf::Deg2Rad;
      GameObject* p = engine.CreateObject("Pillar");
      p->transform().SetPosition({std::cos(a) * s.arenaHalfSize * 0.55f, 1.2f, std::sin(a) * s.arenaHalfSize * 0.55f});
      p->transform().SetLocalScale({1.6f, 2.4f, 1.6f});
      auto* mr = p->AddComponent<MeshRenderer>();
      mr->mesh = i % 2 ? Meshes::Cone(10) : Meshes::Cylinder(10);
      mr->material = pillarMat;
    }
    // A capture circle with a pulsing aura and a beam to the first tank.
    GameObject* zone = engine.CreateObject("Zone");
    auto* ring = zone->AddComponent<GroundSprite>();
    ring->sprite = "ring";
    ring->size = {7, 7};
    ring->color = Color(0.3f, 0.9f, 1, 0.8f);
    auto* aura = zone->AddComponent<ParticleSystem>();
    aura->looping = true;
    aura->shape = ParticleShape::Ring;
    // Slightly inside the ring sprite, whose size of 7 gives a radius of 3.5.
    aura->shapeRadius = 3.3f;
    aura->emission.burstCount = 0;
    // At 40 particles a second living 0.8 seconds each, about 32 are alive at a time.
    aura->emission.rateOverTime = 40;
    aura->startSpeed = 3;
    aura->startLifetime = 0.8f;
    aura->startSize = 0.35f;
    aura->startColor = Color(0.4f, 0.9f, 1, 0.8f);
    aura->endColor = Color(0.2f, 0.5f, 1, 0);
    // A tether between two opposite pillars.
    auto* tether = zone->AddComponent<LineRenderer>();
    // Must use the same 0.55 factor as the pillars: the ends then meet pillars 0 and 3, at 0 and
    // 180 degrees.
    float r = s.arenaHalfSize * 0.55f;
    tether->SetPositions({{r, 2.4f, 0}, {0, 3.5f, 0}, {-r, 2.4f, 0}});
    tether->startWidth = tether->endWidth = 0.2f;
    tether->startColor = Color(0.4f, 1, 0.9f, 0.9f);
    tether->endColor = Color(1, 0.4f, 0.9f, 0.9f);
    BuildDemoPanel(engine);
    GameObject* music = engine.CreateObject("Music");
    auto* src = music->AddComponent<AudioSource>();
    // The Music object and its source exist even when nothing is played, so the sound setting does
    // not change the set of objects.
    if (AudioSystem* audio = AudioSystem::Current(); audio && s.sound) {
      src->clip = audio->Clip("music");
      src->loop = true;
      src->volume = 0.35f;
      src->Play();
    }
  });
  def.steps.push_back([&engine, s] {
    for (int i = 0; i < s.tanks; ++i) {
      // The variants are dealt out in turn: tank 7 is a copy of "ShowTank2".
      GameObject* tmpl = engine.GetTemplate("ShowTank" + std::to_string(i % 5));
      Vector3 pos{Random::Range(-s.arenaHalfSize, s.arenaHalfSize), 0, Random::Range(-s.arenaHalfSize, s.arenaHalfSize)};
      GameObject* t = engine.Instantiate(*tmpl, pos, Quaternion::Euler(0, Random::Range(0.0f, 360.0f), 0));
      t->name = "Tank" + std::to_string(i);
    }
  });
  engine.scenes().Register("Showcase", std::move(def));
}

ShowcaseStats CountShowcase(const Engine& engine) {
  ShowcaseStats st;
  for (ShowTank* t : engine.FindObjectsOfType<ShowTank>()) {
    ++st.tanks;
    st.shots += t->shots;
  }
  st.shells = static_cast<int>(engine.FindObjectsOfType<ShowShell>().size());
  st.trails = static_cast<int>(engine.FindObjectsOfType<TrailRenderer>().size());
  for (ParticleSystem* p : engine.FindObjectsOfType<ParticleSystem>()) st.particles += p->particleCount();
  return st;
}

}  // namespace ts
