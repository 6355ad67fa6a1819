/*
 * Drops pickups where enemies die and runs the bonuses they give. DropBonusesManager hears of a
 * kill, draws from weighted tables and instantiates a template made by BonusTemplate or
 * BuildDropBonuses. The hero's touch leads to PickUp, which calls the kind's Activate, shows the
 * look, hides the body and schedules Deactivate; a lasting kind takes its change back there and
 * then calls the base, which destroys the object. Kinds write to the shared HeroParams, so
 * overlapping pickups are counted there or in static counters. A timed bonus can also get an
 * ActiveBonus row that reads its timeActive.
 */
#include "battle/rewards/drop_bonuses.h"

#include <algorithm>
#include <cmath>

#include "battle/core/base_tank.h"
#include "battle/rewards/bonus_effects.h"
#include "battle/weapons/weapon_links.h"
#include "battle/weapons/weapon_looks.h"
#include "platform/analytics.h"
#include "platform/audio/audio_system.h"
#include "platform/awake_list.h"
#include "battle/core/battle_content.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/rewards/perks.h"
#include "battle/weapons/base_gun.h"
#include "battle/weapons/weapon_catalogue.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/mathf.h"
#include "platform/random.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace ts {


// ---------------------------------------------------------------- pickup base

HeroTank* BaseDropBonus::Hero() {
  return BattleHero();
}

// Null when there is no hero. The kinds test for it in both Activate and Deactivate, so a bonus
// that ends after the hero is gone changes nothing.
HeroParams* BaseDropBonus::Params() {
  HeroTank* h = Hero();
  return h ? h->heroParams.get() : nullptr;
}

void BaseDropBonus::Start() {
  coll = gameObject().GetComponent<Collider>();
  // Found by name: PickupShell calls the body "Look". Without such a child UpdateFrame turns the
  // whole object instead.
  look_ = transform().Find("Look");
  // The kind the template carries: the subclasses that fix their kind do so after this.
  LogAnalyticsEvent("DropedBonus", {{"Name", TypeDropBonusName(typeBonus)}});
}

void BaseDropBonus::Awake() {
  BaseGameElement::Awake();
  AwakeList<BaseDropBonus>::Add(*this);
}

// Also covers a pickup that is destroyed while it runs, without its Deactivate: the aura still
// loses this holder.
void BaseDropBonus::OnDestroy() {
  AwakeList<BaseDropBonus>::Remove(*this);
  ReleaseLook();
}

std::vector<BaseDropBonus*> BaseDropBonus::All(const Engine& engine) { return AwakeList<BaseDropBonus>::Live(engine); }

// A pickup has two states. Once taken it only counts timeActive down for the indicator, while the
// end itself comes from the call scheduled in PickUp. Until then it spins and may be drawn to the
// hero.
void BaseDropBonus::UpdateFrame() {
  float dt = Time::deltaTime();
  if (isActivate) {
    if (timeActive > 0) timeActive = std::max(0.0f, timeActive - dt);
    return;
  }
  // Only the body turns: the icon over it stays upright to the camera.
  (look_ ? *look_ : transform()).Rotate(Vector3(0, spinSpeed * dt, 0));
  // The magnet perk draws waiting pickups to the hero from its radius.
  HeroParams* v = Params();
  HeroTank* hero = Hero();
  if (!v || !hero || v->magnetRadius <= 0) return;
  Vector3 to = hero->transform().position() - transform().position();
  // The pull is level, so the pickup keeps its own height.
  to.y = 0;
  float d = to.magnitude();
  if (d <= v->magnetRadius && d > 0.05f) {
    // The pull gets faster with a larger magnet: a radius of 6 gives 10 units a second, or 0.2 in
    // a frame of 0.02 seconds. The min stops the pickup at the hero instead of past it, and the
    // 0.05 limit above keeps the division by d away from zero.
    float step = std::min(d, (4.0f + v->magnetRadius) * dt);
    transform().SetPosition(transform().position() + to / d * step);
  }
}

void BaseDropBonus::OnTriggerEnter(Collider& other) {
  // Only the hero collects: enemies and shots cross pickups without taking them.
  if (!other.GetComponentInParent<HeroTank>()) return;
  PickUp();
}

// Returns false for a pickup that is already taken, so a bonus is not applied twice. The order
// matters: several kinds set typeBonus in Activate, and the manager's AddBonus looks the bonus up
// by that type, so Activate has to come first.
bool BaseDropBonus::PickUp() {
  if (isActivate) return false;
  isActivate = true;
  if (coll) coll->SetEnabled(false);
  Activate();
  ShowLook();
  if (pickUpSound) PlayWeaponSound(pickUpSound, pickUpVolume);
  // Just the children are hidden. The pickup's own object has to stay active, because it counts
  // the time down and carries the scheduled Deactivate.
  for (Transform* child : transform().children()) child->gameObject().SetActive(false);
  // Set before AddBonus, because an indicator removes itself as soon as it reads a timeActive of
  // zero.
  timeActive = duration;
  // The lambda makes a virtual call, so the kind's own Deactivate runs and reaches the base at its
  // end. A duration of 0 schedules it without delay.
  Invoke("Deactivate", duration, [this] { Deactivate(); });
  if (DropBonusesManager* m = DropBonusesManager::instance) {
    ++m->pickedUp;
    m->AddBonus(*this);
  }
  return true;
}

// The last step of each override: it destroys the pickup, so a kind takes its own change back
// before calling it.
void BaseDropBonus::Deactivate() {
  isActivate = false;
  ReleaseLook();
  Destroy(&gameObject());
}

// The burst either stays where the pickup lay or follows the hero. The aura is remembered in this
// pickup, so that ReleaseLook can give back exactly the one hold taken here.
void BaseDropBonus::ShowLook() {
  HeroTank* hero = Hero();
  if (!hero) return;
  if (burstPrefab) {
    if (burstAtPickup) BonusBurst::Play(*burstPrefab, nullptr, transform().position());
    else BonusBurst::Play(*burstPrefab, &hero->transform(), hero->transform().position());
  }
  // Bonuses without a duration act at once: they only burst.
  if (auraPrefab && duration > 0) {
    // A hero without a muzzle transform wears the aura on its own position.
    Transform* at = auraOnMuzzle && hero->spawnerBulletTransform ? hero->spawnerBulletTransform.get() : &hero->transform();
    aura = BonusAura::Show(*auraPrefab, *at, hero, auraOnMuzzle);
  }
}

// Both Deactivate and OnDestroy come here. The released_ flag lets just the first call through,
// since a second Release would take away the hold of another pickup that shares the aura.
void BaseDropBonus::ReleaseLook() {
  if (released_) return;
  released_ = true;
  if (aura) aura->Release();
  aura = nullptr;
}

// ---------------------------------------------------------------- kinds

void AttackSpeedDropBonus::Activate() {
  typeBonus = TypeDropBonus::AttackSpeed;
  HeroParams* v = Params();
  if (!v) return;
  if (v->rapidFire <= 1) savedEnergyRecovery = v->energyRecoveryInSecond;
  v->energyRecoveryInSecond = 300;
  v->rapidFire += 1;
  if (HeroTank* h = Hero()) h->RefreshReloadDuration();
}

void AttackSpeedDropBonus::Deactivate() {
  if (HeroParams* v = Params()) {
    // The count before this end tells whether the last pickup is going. Two overlapping pickups
    // bring it to 3: the first end finds 3 and keeps the fast refill, the second finds 2 and
    // restores the saved one.
    int was = v->rapidFire;
    v->rapidFire = std::max(1, v->rapidFire - 1);
    // The hero's own refill comes back, not a fixed one.
    if (was == 2) v->energyRecoveryInSecond = savedEnergyRecovery;
    if (HeroTank* h = Hero()) h->RefreshReloadDuration();
  }
  BaseDropBonus::Deactivate();
}

// Overlapping pickups multiply: with a factor of 2 the damage goes 1, 2, 4 and back through 2 to
// 1. It shares its type with rapid fire, so code that must tell the two apart, like DisplayName,
// has to test the class.
void DoubleDamageDropBonus::Activate() {
  typeBonus = TypeDropBonus::AttackSpeed;
  if (HeroParams* v = Params()) v->koefAttackDamage *= factor;
}

// Divides by the same factor that Activate multiplied by, so factor must not be zero or change
// while the bonus runs. Other changes made to koefAttackDamage in the meantime are kept.
void DoubleDamageDropBonus::Deactivate() {
  if (HeroParams* v = Params()) v->koefAttackDamage /= factor;
  BaseDropBonus::Deactivate();
}

void ExpirienceDropBonus::Start() {
  BaseDropBonus::Start();
  typeBonus = TypeDropBonus::Expirience;
}

// The multiplied amount is cut to a whole number: 10 with a multiplier of 1.25 gives 12. Through
// the manager it counts only while the hero lives; the direct way is for a scene without a
// manager.
void ExpirienceDropBonus::Activate() {
  float mult = GameManager::instance ? GameManager::instance->expMultiplier : 1.0f;
  int exp = static_cast<int>(static_cast<float>(countExp) * mult);
  if (DropBonusesManager::instance) DropBonusesManager::instance->AddExp(exp);
  else if (HeroExperience::instance) HeroExperience::instance->AddExp(exp);
}

// The damage and the visible rain are separate: Rain deals the damage from this pickup, and the
// spawner just shows shells. Without an fxSpawner the damage still falls.
void FireRainDropBonus::Activate() {
  typeBonus = TypeDropBonus::FireRain;
  StartSequence("Rain", Rain());
  if (!fxSpawner) return;
  // One rain at a time: a second pickup while it rains starts the rain's passes again
  // and takes it over, so it ends with the later bonus.
  FireRainFXSpawner* running = gameObject().engine().FindObjectOfType<FireRainFXSpawner>();
  if (running) running->Restart();
  else if (GameObject* o = Instantiate(*fxSpawner)) running = o->GetComponent<FireRainFXSpawner>();
  if (running) running->owner = this;
  spawner = running;
}

// The owner test matters when pickups overlap. If B took the rain over from A, the end of A leaves
// it falling and the end of B removes it.
void FireRainDropBonus::Deactivate() {
  if (spawner && spawner->owner.get() == this) Destroy(&spawner->gameObject());
  BaseDropBonus::Deactivate();
}

// One pass per second, beginning at 0: a duration of 5 gives passes at 0, 1, 2, 3 and 4. The area
// is centred on the pickup, which stops moving once taken, so it does not follow the hero.
Sequence FireRainDropBonus::Rain() {
  for (float t = 0; t < duration; t += 1) {
    ++passes;
    // A tank with several colliders in reach comes up once for each of them, and AddDoT is called
    // each time.
    for (Collider* c : Physics::OverlapSphere(transform().position(), radius, GameManager::enemyLayer)) {
      if (BaseTank* tank = c->GetComponentInParent<BaseTank>()) tank->AddDoT(damage, dotDuration, dotInterval);
    }
    co_await Wait(1);
  }
}

void FreezeDropBonus::Start() {
  BaseDropBonus::Start();
  typeBonus = TypeDropBonus::Freeze;
}

// Freezes the tanks in reach at this moment; one that drives in later is not affected. The status
// effect stops the tank and Frost adds the look, both for the same duration.
void FreezeDropBonus::Activate() {
  std::vector<EnemyTank*> done;
  // Looked up once for the whole nova: a search of every object per frozen tank made a
  // freeze of a big wave a long frame.
  const std::vector<FrostbiteFXController*> standing = Engine::Get().FindObjectsOfType<FrostbiteFXController>();
  for (Collider* c : Physics::OverlapSphere(transform().position(), radius, GameManager::enemyLayer)) {
    EnemyTank* e = c->GetComponentInParent<EnemyTank>();
    // One freeze per tank, however many colliders it has.
    if (!e || std::find(done.begin(), done.end(), e) != done.end()) continue;
    done.push_back(e);
    e->AddStatusEffect(duration, EnemyTank::StatusEffect::freeze);
    Frost(*e, standing);
  }
  frozen = static_cast<int>(done.size());
  if (novaPrefab) {
    // Taking away the pickup's own height puts the ring at y = 0.
    GameObject* nova = Instantiate(*novaPrefab, transform().position() - Vector3(0, transform().position().y, 0),
                                   Quaternion::identity());
    // The ring runs out to this freeze's own reach (it starts one unit across).
    if (auto* fade = nova->GetComponentInChildren<GroundFlashFade>()) fade->grow = radius * 2;
    Destroy(nova, 3);
  }
  if (pickUpSound) PlayWeaponSound(pickUpSound, pickUpVolume);
}

// A tank that still wears frost gets its time renewed, so two layers of ice do not pile up.
// Otherwise new frost is made, tied to the tank through StickToTarget and fitted to its size.
void FreezeDropBonus::Frost(EnemyTank& e, const std::vector<FrostbiteFXController*>& standing) {
  if (!frostbitPrefab) return;
  GameObject& body = e.gameObject();
  if (FrostbiteFXController* f = FrostbiteFXController::On(body, standing)) {
    f->Refresh(duration);
    return;
  }
  // The ice is sized to the tank's meshes, so a boss is frozen whole as a scout is.
  Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  for (const auto& r : e.meshRends) {
    if (!r || !r->mesh || !r->gameObject().activeInHierarchy()) continue;
    const Mesh& m = *r->mesh;
    // The three bits of c choose the eight corners of the box: c = 5 takes the largest x, the
    // smallest y and the largest z. Each corner is moved to world space, because a turned or
    // scaled part would give wrong extremes from two corners alone.
    for (int c = 0; c < 8; ++c) {
      Vector3 local((c & 1) ? m.boundsMax.x : m.boundsMin.x, (c & 2) ? m.boundsMax.y : m.boundsMin.y,
                    (c & 4) ? m.boundsMax.z : m.boundsMin.z);
      Vector3 w = r->transform().TransformPoint(local);
      lo = Vector3::Min(lo, w);
      hi = Vector3::Max(hi, w);
    }
  }
  float yaw = static_cast<float>(EffectsRandom().Range(0, 360));
  GameObject* fx = Instantiate(*frostbitPrefab, body.transform().position(), Quaternion::Euler(0, yaw, 0));
  fx->AddComponent<StickToTarget>()->target = &body.transform();
  auto* f = fx->GetComponent<FrostbiteFXController>();
  f->duration = duration;
  f->tank = &e;
  if (Transform* ice = fx->transform().Find("Shell"); ice && hi.x > lo.x) {
    Vector3 size = hi - lo;
    // The larger ground side is used both ways, since the random yaw does not line up with the
    // tank. The margins put the ice outside the hull: a tank 2 by 3 and 2 high gets a shell 3.24
    // across and 2.24 high.
    float across = std::max(size.x, size.z) * 1.08f;
    ice->SetLocalScale({across, size.y * 1.12f, across});
    // The shell is a child of the effect standing at the tank's position, so the middle of the
    // world heights is made relative to it. Heights from 1 to 3 on a tank at y = 1 put the shell
    // at 1.
    ice->SetLocalPosition({0, (lo.y + hi.y) * 0.5f - body.transform().position().y, 0});
  }
}

// A box whose gun is already set keeps it; an empty one draws from the manager's table. The report
// uses the template's name, or the plain gun key when no template is found.
void GunBoxDropBonus::Start() {
  BaseDropBonus::Start();
  typeBonus = TypeDropBonus::Gun;
  if (gun.empty() && DropBonusesManager::instance) {
    if (const auto* w = DropBonusesManager::instance->GetRandomGun()) SetGun(w->gun);
  }
  const BaseGun* g = gun.empty() ? nullptr : FindGunTemplate(gun);
  LogAnalyticsEvent("DropedGun", {{"Name", g ? g->gameObject().name : gun}});
}

// Updates what the box shows along with the gun it will give. An unknown gun is still stored here;
// Activate is the place that refuses it.
void GunBoxDropBonus::SetGun(const std::string& value) {
  gun = value;
  const BaseGun* g = FindGunTemplate(value);
  if (iconGunMaterial) iconGunMaterial->sprite = g ? g->iconGun : value;
  if (iconGunModel && g && g->gunModel) {
    iconGunModel->mesh = g->gunModel;
    // The barrels lie along +Z from the breech: centre them on the lid.
    float mid = (g->gunModel->boundsMax.z + g->gunModel->boundsMin.z) * 0.5f;
    // The offset is in the parent's space while the bounds are in the mesh's own, so it takes the
    // icon's scale: barrels from 0 to 2 have their middle at 1 and move back 1.1 at a scale of
    // 1.1.
    float k = iconGunModel->transform().localScale().z;
    iconGunModel->transform().SetLocalPosition({0, 0.62f, -mid * k});
  }
}

// Mounts the new gun before touching the old one, so a failed mount leaves the hero armed.
void GunBoxDropBonus::Activate() {
  HeroTank* hero = Hero();
  if (!hero || gun.empty()) return;
  // Read before SetGun, which puts the new gun in its place.
  BaseGun* old = hero->gun.get();
  BaseGun* fresh = MountGun(gun, hero->gameObject());
  if (!fresh) {
    Log::Error("GunBoxDropBonus: gun \"" + gun + "\" is not among the weapon templates; the hero keeps its gun");
    return;
  }
  hero->SetGun(fresh);
  // A gun on an object of its own goes with that object. One that sits directly on the hero loses
  // just its component, because destroying the object would remove the hero.
  if (old && &old->gameObject() != &hero->gameObject()) Destroy(&old->gameObject());
  else if (old) Destroy(old);
  Log::Info("hero gun " + gun);
}

void RepairDropBonus::Start() {
  BaseDropBonus::Start();
  typeBonus = TypeDropBonus::Repair;
}

void RepairDropBonus::Activate() {
  HeroParams* v = Params();
  // Heals a share of the hero's health value: 0.3 of 200 gives 60.
  if (HeroTank* h = Hero(); h && v) h->IncCurrentHealth(koefRepair * static_cast<float>(v->health));
}

void ReturnBulletsDropBonus::Start() {
  BaseDropBonus::Start();
  typeBonus = TypeDropBonus::ReturnBullets;
}

// The counter is static, shared by the pickups of this kind, and the flag goes off when it returns
// to zero. The manager's Awake resets it for a new battle.
void ReturnBulletsDropBonus::Activate() {
  ++running;
  if (HeroParams* v = Params()) v->isReflectBarrier = true;
  Log::Info("ReturnBulletsDropBonus Activate");
}

void ReturnBulletsDropBonus::Deactivate() {
  // Overlapping barriers: the flag stays until the last one ends.
  running = std::max(0, running - 1);
  if (HeroParams* v = Params(); v && running == 0) v->isReflectBarrier = false;
  Log::Info("ReturnBulletsDropBonus Deactivate");
  BaseDropBonus::Deactivate();
}

void ShieldImmortalDropBonus::Start() {
  BaseDropBonus::Start();
  typeBonus = TypeDropBonus::ShieldImmortal;
}

// Counted like the barrier: of two overlapping shields the first to end brings the count from 2 to
// 1 and the hero stays immortal.
void ShieldImmortalDropBonus::Activate() {
  ++running;
  if (HeroParams* v = Params()) v->isImmortal = true;
}

void ShieldImmortalDropBonus::Deactivate() {
  running = std::max(0, running - 1);
  if (HeroParams* v = Params(); v && running == 0) v->isImmortal = false;
  BaseDropBonus::Deactivate();
}

void SlowTimeDropBonus::Start() {
  BaseDropBonus::Start();
  typeBonus = TypeDropBonus::SlowTime;
  // Stretched by the slowing, so it lasts its authored time in real seconds.
  duration *= koefSlowTime;
}

void SlowTimeDropBonus::Activate() { Time::SetTimeScale(koefSlowTime); }

void SlowTimeDropBonus::LateUpdate() {
  // A pause and resume while the bonus runs sets the time scale back to 1; the bonus's
  // own end is scheduled in slowed game time, so it restores its scale to keep both.
  GameManager* gm = GameManager::instance;
  if (isActivate && (!gm || !gm->isPauseGame) && Time::timeScale() != koefSlowTime) Time::SetTimeScale(koefSlowTime);
}

// While the battle is paused the time scale is left alone, or the end of the bonus would set the
// game going behind the pause. If another slow-time pickup still runs, its LateUpdate brings the
// slow scale back.
void SlowTimeDropBonus::Deactivate() {
  isActivate = false;
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->isPauseGame) Time::SetTimeScale(1);
  BaseDropBonus::Deactivate();
}

// ---------------------------------------------------------------- panel

void ActiveBonus::UpdateFrame() {
  if (!bonus || bonus->timeActive <= 0) {
    if (panel) panel->DelBonus(this);
    return;
  }
  if (percentageBar) percentageBar->fillAmount = bonus->duration > 0 ? bonus->timeActive / bonus->duration : 0;
}

namespace {

// What the player reads on an indicator: the kind in words rather than its code name.
const char* DisplayName(const BaseDropBonus& b) {
  // Tested before the type, because double damage carries the AttackSpeed type and would read as
  // rapid fire.
  if (dynamic_cast<const DoubleDamageDropBonus*>(&b)) return "Double damage";
  switch (b.typeBonus) {
    case TypeDropBonus::Freeze: return "Freeze";
    case TypeDropBonus::FireBullets: return "Fire bullets";
    case TypeDropBonus::SlowTime: return "Slow time";
    case TypeDropBonus::ReturnBullets: return "Barrier";
    case TypeDropBonus::Expirience: return "Experience";
    case TypeDropBonus::AttackSpeed: return "Rapid fire";
    case TypeDropBonus::FireRain: return "Fire rain";
    case TypeDropBonus::Repair: return "Repair";
    case TypeDropBonus::ShieldImmortal: return "Shield";
    case TypeDropBonus::Gun: return "Weapon";
  }
  return "?";
}

}  // namespace

// Builds one row from UI parts and links it to the pickup through ActiveBonus. Instant bonuses
// have no time to show and get no row. The images and the label take no raycasts, so the row does
// not catch touches meant for what lies under it.
void PanelActiveBonuses::AddBonus(BaseDropBonus& bonus) {
  if (bonus.duration <= 0) return;
  Engine& engine = gameObject().engine();
  GameObject* go = engine.CreateObject("ActiveBonus", &transform());
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 1};
  rt->pivot = {0, 1};
  rt->sizeDelta = {220, cellHeight - 8};
  // The new row goes below the present ones: with a cellHeight of 50 and two rows there, it starts
  // at -100. Update uses the same formula for its targets.
  rt->anchoredPosition = {0, -cellHeight * static_cast<float>(bonuses.size())};
  auto* back = go->AddComponent<Image>();
  back->sprite = "rounded";
  back->color = Color(0.05f, 0.07f, 0.1f, 0.65f);
  back->raycastTarget = false;
  // The kind's badge on the left, as on the pickup the player just drove over.
  const float cell = cellHeight - 8;
  GameObject* badge = engine.CreateObject("Icon", &go->transform());
  auto* irt = badge->AddComponent<RectTransform>();
  irt->anchorMin = irt->anchorMax = {0, 0.5f};
  irt->pivot = {0, 0.5f};
  irt->anchoredPosition = {5, 0};
  irt->sizeDelta = {cell - 10, cell - 10};
  auto* bi = badge->AddComponent<Image>();
  bi->sprite = "circle";
  bi->color = bonus.iconColor;
  bi->raycastTarget = false;
  GameObject* glyph = engine.CreateObject("Glyph", &badge->transform());
  auto* grt = glyph->AddComponent<RectTransform>();
  grt->anchorMin = {0.2f, 0.2f};
  grt->anchorMax = {0.8f, 0.8f};
  grt->sizeDelta = {0, 0};
  auto* gi = glyph->AddComponent<Image>();
  gi->sprite = bonus.icon;
  gi->color = Color(0.06f, 0.08f, 0.12f, 0.95f);
  gi->raycastTarget = false;
  // The width the badge takes, as a share of the row, so label and bar begin to its right. The 220
  // must match the row's width set above: a cell of 44 gives 0.2.
  const float left = cell / 220.0f;
  GameObject* label = engine.CreateObject("Name", &go->transform());
  auto* lrt = label->AddComponent<RectTransform>();
  lrt->anchorMin = {left, 0.45f};
  lrt->anchorMax = {1, 1};
  lrt->sizeDelta = {0, 0};
  auto* text = label->AddComponent<Text>();
  text->text = DisplayName(bonus);
  text->fontSize = 22;
  text->raycastTarget = false;
  GameObject* bar = engine.CreateObject("Bar", &go->transform());
  auto* brt = bar->AddComponent<RectTransform>();
  brt->anchorMin = {left + 0.03f, 0.14f};
  brt->anchorMax = {0.95f, 0.38f};
  brt->sizeDelta = {0, 0};
  auto* fill = bar->AddComponent<Image>();
  fill->sprite = "rounded";
  fill->type = ImageType::Filled;
  fill->color = Color::Lerp(bonus.iconColor, Color::white(), 0.2f);
  fill->raycastTarget = false;
  auto* ind = go->AddComponent<ActiveBonus>();
  ind->bonus = &bonus;
  ind->percentageBar = fill;
  ind->panel = this;
  bonuses.push_back(ind);
}

// Also clears entries whose row has already gone. The rows below are not moved here; their index
// drops and Update slides them up.
void PanelActiveBonuses::DelBonus(ActiveBonus* indicator) {
  bonuses.erase(std::remove_if(bonuses.begin(), bonuses.end(),
                               [&](const Ref<ActiveBonus>& b) { return !b || b.get() == indicator; }),
                bonuses.end());
  if (indicator) Destroy(&indicator->gameObject());
}

// Slides each row towards the place of its index. Real time is used, so rows move at the same
// speed while slow time runs.
void PanelActiveBonuses::Update() {
  float step = scrollSpeed * Time::unscaledDeltaTime();
  for (size_t k = 0; k < bonuses.size(); ++k) {
    if (!bonuses[k]) continue;
    auto* rt = bonuses[k]->gameObject().GetComponent<RectTransform>();
    if (!rt) continue;
    float target = -cellHeight * static_cast<float>(k);
    Vector2 p = rt->anchoredPosition;
    // The limits stop a row exactly on its place. A row at -50 that becomes the first has the
    // target 0, and a step of 10 takes it to -40.
    p.y = p.y > target ? std::max(target, p.y - step) : std::min(target, p.y + step);
    rt->anchoredPosition = p;
  }
}

// ---------------------------------------------------------------- chest

void ChestInGame::Start() {
  if (DropBonusesManager::instance) ++DropBonusesManager::instance->chests;
  if (dropSound) PlayWeaponSound(dropSound, 1);
  Invoke("Open", idleDuration, [this] { Open(); });
}

void ChestInGame::Open() {
  opened = true;
  if (lid) lid->SetLocalRotation(Quaternion::Euler(-70, 0, 0));
  Invoke("DropGold", 0.7f, [this] { DropGold(); });
  // destroyAfterOpenDuration has to be longer than the 0.7 seconds above, since DropGold runs on
  // this object.
  Destroy(&gameObject(), destroyAfterOpenDuration);
}

// Lays up to six piles in a ring two units from the chest. They have no parent, so they stay when
// the chest goes and vanish after their own six seconds.
void ChestInGame::DropGold() {
  Vector3 at = transform().position();
  for (int i = 0; i < 6; ++i) {
    // One pile per 60 degrees, shifted by up to 15 either way, so neighbours keep at least about
    // 30 degrees between them. The third pile with a shift of -10 lies at 110 degrees.
    float deg = static_cast<float>(i * 60 + RewardsRandom().Range(-15, 15));
    float r = deg * Mathf::Deg2Rad;
    Vector3 p(at.x + std::cos(r) * 2, at.y, at.z + std::sin(r) * 2);
    NavMeshHit hit;
    // A spot with no navigation mesh within one unit, such as inside a wall, gets no pile.
    if (!NavMesh::SamplePosition(p, hit, 1, NavMesh::AllAreas)) continue;
    GameObject* pile = gameObject().engine().CreateObject("GoldPile");
    pile->transform().SetPositionAndRotation(hit.position + Vector3(0, 0.15f, 0),
                                             Quaternion::Euler(0, static_cast<float>(RewardsRandom().Range(0, 360)), 0));
    pile->transform().SetLocalScale({0.5f, 0.3f, 0.5f});
    auto* mr = pile->AddComponent<MeshRenderer>();
    mr->mesh = Meshes::Cylinder(8);
    mr->material = std::make_shared<Material>("Gold", Color::Hex(0xffc830));
    Destroy(pile, 6);
    ++goldPiles;
  }
}

// ---------------------------------------------------------------- manager

DropBonusesManager::DropBonusesManager(const DropBonusesManager& o)
    : Behaviour<DropBonusesManager>(o),
      dropBonuses(o.dropBonuses),
      gunBoxPrefab(o.gunBoxPrefab),
      dropWeapons(o.dropWeapons),
      chestInGamePrefab_(o.chestInGamePrefab_),
      weightDropBonuses(o.weightDropBonuses),
      weightDropWeapons(o.weightDropWeapons),
      percentageDropBonus(o.percentageDropBonus),
      panelActiveBonuses(o.panelActiveBonuses) {}

// Makes this the current manager and listens for kills. The handlers test the instance again, so
// if two managers exist for a while, a kill is answered by the current one alone.
void DropBonusesManager::Awake() {
  instance = this;
  BattleEvents& events = BattleEvents::Of(gameObject().engine());
  chestOnKill_.token = events.kills.Subscribe(KillOrder::chest, [this](TankKilled& k) {
    if (instance == this && k.chestDue && chestInGamePrefab_) Instantiate(*chestInGamePrefab_, k.position, Quaternion::identity());
  });
  dropOnKill_.token = events.kills.Subscribe(KillOrder::drops, [this](TankKilled& k) {
    if (instance == this) GenerateDropBonus(k.position);
  });
  // These statics outlive a battle. Without the reset, a bonus cut off by the end of the last
  // battle would leave its count behind, and a barrier or shield in the next one would not switch
  // off.
  AttackSpeedDropBonus::savedEnergyRecovery = 100;
  ReturnBulletsDropBonus::running = 0;
  ShieldImmortalDropBonus::running = 0;
}

void DropBonusesManager::OnDestroy() {
  // A newer manager may already have taken the place, and it must not be cleared.
  if (instance == this) instance = nullptr;
  if (BattleEvents* events = BattleEvents::Find(gameObject().engine())) {
    events->kills.Unsubscribe(chestOnKill_.token);
    events->kills.Unsubscribe(dropOnKill_.token);
  }
  chestOnKill_.token = dropOnKill_.token = 0;
}

void DropBonusesManager::AddExp(int experience) {
  // Enemies that die after the hero give nothing.
  if (!GameManager::isHeroAlive) return;
  if (HeroExperience::instance) HeroExperience::instance->AddExp(experience);
}

const GameObject* DropBonusesManager::chestInGamePrefab() const {
  return chestInGamePrefab_.get();
}

// Weights of zero or less count as nothing, the same rule as in WeightedIndex. The two must agree,
// or draws would miss the rows.
int DropBonusesManager::WeightTotal(const std::vector<int>& weights) {
  int total = 0;
  for (int w : weights)
    if (w > 0) total += w;
  return total;
}

// Expects a draw from 0 up to, but not including, WeightTotal. Weights of 5, 0 and 3 total 8:
// draws 0 to 4 pick row 0, draws 5 to 7 pick row 2. A draw beyond the total gives -1.
int DropBonusesManager::WeightedIndex(const std::vector<int>& weights, int draw) {
  int sum = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    if (weights[i] <= 0) continue;
    sum += weights[i];
    // A draw below the running sum lands in this row, so each row wins exactly as many
    // draws as its weight.
    if (draw < sum) return static_cast<int>(i);
  }
  return -1;
}

// Null when no row has a positive weight, and then no random number is used. The result points
// into dropWeapons, so it holds only while that table is unchanged.
const DropBonusesManager::WeaponInfo* DropBonusesManager::GetRandomGun() const {
  std::vector<int> w;
  for (const WeaponInfo& i : dropWeapons) w.push_back(i.weight);
  int total = WeightTotal(w);
  if (total <= 0) return nullptr;
  int k = WeightedIndex(w, RewardsRandom().Range(0, total));
  return k >= 0 ? &dropWeapons[static_cast<size_t>(k)] : nullptr;
}

const DropBonusesManager::BonusInfo* DropBonusesManager::GetRandomBonus() const {
  std::vector<int> w;
  for (const BonusInfo& i : dropBonuses) w.push_back(i.weight);
  int total = WeightTotal(w);
  if (total <= 0) return nullptr;
  int k = WeightedIndex(w, RewardsRandom().Range(0, total));
  return k >= 0 ? &dropBonuses[static_cast<size_t>(k)] : nullptr;
}

// Makes two draws before the table's own: whether something drops, then which table. If the chosen
// table or its prefab is empty, nothing drops; the other table is not tried.
void DropBonusesManager::GenerateDropBonus(Vector3 pos) {
  // With a percentage of 30, draws of 0 to 29 go on; with 0, none does.
  if (RewardsRandom().Range(0, 100) >= percentageDropBonus) return;
  int total = std::max(0, weightDropBonuses) + std::max(0, weightDropWeapons);
  if (total <= 0) return;
  GameObject* made = nullptr;
  // Bonuses take the lower draws: with weights of 70 and 30, draws from 0 to 69 give a bonus and
  // those from 70 a gun box.
  if (RewardsRandom().Range(0, total) >= std::max(0, weightDropBonuses)) {
    const WeaponInfo* w = GetRandomGun();
    if (!gunBoxPrefab || !w) return;
    // The kill gives the place and the template its height, so a pickup floats at the same level
    // whatever the enemy's own height was.
    Vector3 own = gunBoxPrefab->transform().localPosition();
    made = Instantiate(*gunBoxPrefab, Vector3(pos.x, own.y, pos.z), Quaternion::identity());
    if (auto* box = made->GetComponent<GunBoxDropBonus>()) box->SetGun(w->gun);
  } else {
    const BonusInfo* b = GetRandomBonus();
    if (!b || !b->bonus) return;
    Vector3 own = b->bonus->transform().localPosition();
    made = Instantiate(*b->bonus, Vector3(pos.x, own.y, pos.z), Quaternion::identity());
  }
  if (made) ++drops;
}

// Expects typeBonus, isActivate and timeActive to be set already, as PickUp does: the type decides
// whether a row is added, the others whether an entry still counts as running.
void DropBonusesManager::AddBonus(BaseDropBonus& bonus) {
  // A kind already running keeps its one indicator; once it has ended a new pickup of
  // the kind gets one again.
  activeBonuses.erase(std::remove_if(activeBonuses.begin(), activeBonuses.end(),
                                     [](const Ref<BaseDropBonus>& b) { return !b || !b->isActivate || b->timeActive <= 0; }),
                      activeBonuses.end());
  if (GetActiveBonus(bonus.typeBonus)) return;
  activeBonuses.push_back(&bonus);
  if (panelActiveBonuses) panelActiveBonuses->AddBonus(bonus);
}

// Finished entries are cleared in AddBonus, not here. For AttackSpeed the result may be a
// rapid-fire or a double-damage pickup, as both carry that type.
BaseDropBonus* DropBonusesManager::GetActiveBonus(TypeDropBonus type) const {
  for (const Ref<BaseDropBonus>& b : activeBonuses)
    if (b && b->typeBonus == type) return b.get();
  return nullptr;
}

// ---------------------------------------------------------------- building

namespace {

struct Look {
  Color color;
  int shape;  // 0 box, 1 cylinder, 2 cone
  std::string icon;
};

// Kinds not named here, such as Freeze, Repair and GunBox, get the box.
int ShapeOf(const std::string& kind) {
  if (kind == "Expirience" || kind == "SlowTime" || kind == "ShieldImmortal" || kind == "ReturnBullets") return 1;
  if (kind == "AttackSpeed" || kind == "DoubleDamage" || kind == "FireRain" || kind == "FireBullets") return 2;
  return 0;
}

// Content without a look for the kind gives a white body; its empty icon makes PickupShell leave
// out the badge.
Look LookOf(const RewardsContent* content, const std::string& kind) {
  const BonusLookDef* d = content ? content->LookOf(kind) : nullptr;
  if (d) return {d->color, ShapeOf(kind), d->icon};
  return {Color::white(), ShapeOf(kind), ""};
}

// Builds what the pickups have in common: trigger, body, ground ring and icon. The caller adds the
// bonus component and registers the template. The body must keep the name "Look", which the
// pickup's Start and the gun box setup search for.
GameObject* PickupShell(Engine& engine, const std::string& name, const Look& look) {
  GameObject* root = engine.CreateTemplate(name);
  root->transform().SetLocalPosition({0, 0.8f, 0});
  // Only the hero's tank touches this layer: shots and sight lines cross pickups.
  root->SetLayer(std::max(0, LayerMask::NameToLayer("Pickups")));
  auto* col = root->AddComponent<SphereCollider>();
  col->SetRadius(1.3f);
  // A trigger reports the hero's touch without blocking its way.
  col->SetIsTrigger(true);
  GameObject* body = engine.CreateObject("Look", &root->transform());
  body->transform().SetLocalScale({0.9f, 0.9f, 0.9f});
  auto* mr = body->AddComponent<MeshRenderer>();
  mr->mesh = look.shape == 0 ? Meshes::Box() : look.shape == 1 ? Meshes::Cylinder(12) : Meshes::Cone(12);
  mr->material = std::make_shared<Material>("Pickup", look.color);
  mr->material->unlit = true;
  // A flat ring under every pickup makes it read from above against any ground.
  GameObject* ring = engine.CreateObject("Ring", &root->transform());
  ring->transform().SetLocalPosition({0, -0.7f, 0});
  ring->transform().SetLocalScale({2.2f, 0.05f, 2.2f});
  auto* rr = ring->AddComponent<MeshRenderer>();
  rr->mesh = Meshes::Cylinder(16);
  rr->material = std::make_shared<Material>("PickupRing", Color(look.color.r, look.color.g, look.color.b, 0.45f));
  rr->material->transparent = true;
  rr->material->unlit = true;
  rr->castShadows = false;
  if (!look.icon.empty()) {
    // The kind's icon floats over the body, dark on a light badge, so two pickups of
    // one colour still tell apart from above.
    // The badge is a mesh, drawn before every sprite, so the icon always lies on top.
    GameObject* badge = engine.CreateObject("IconBadge", &root->transform());
    badge->transform().SetLocalPosition({0, 0.72f, 0});
    badge->transform().SetLocalScale({1.45f, 0.03f, 1.45f});
    auto* bm = badge->AddComponent<MeshRenderer>();
    bm->mesh = Meshes::Cylinder(20);
    bm->material = std::make_shared<Material>("PickupBadge", Color(0.08f, 0.1f, 0.14f, 1));
    bm->material->unlit = true;
    bm->castShadows = false;
    GameObject* icon = engine.CreateObject("Icon", &root->transform());
    icon->transform().SetLocalPosition({0, 0.74f, 0});
    auto* is = icon->AddComponent<GroundSprite>();
    is->sprite = look.icon;
    is->size = {1.1f, 1.1f};
    is->color = Color::Lerp(look.color, Color::white(), 0.35f);
    is->height = 0.04f;
  }
  return root;
}

// Hands the look, sound and effects of the kind to the bonus. Without content or a look definition
// the fields keep their defaults, and the bonus still acts, just without these effects.
void ApplyLook(Engine& engine, const RewardsContent* content, const std::string& kind, BaseDropBonus& b) {
  if (!content) return;
  BonusLookTemplates t = BuildBonusLook(engine, *content, kind);
  if (!t.def) return;
  b.icon = t.def->icon;
  b.iconColor = t.def->color;
  b.pickUpSound = AudioSystem::FindClip(t.def->sound);
  b.pickUpVolume = t.def->volume;
  b.auraPrefab = t.aura;
  b.auraOnMuzzle = t.def->onMuzzle;
  b.burstPrefab = t.burst;
  b.burstAtPickup = t.def->burstAtPickup;
  if (auto* f = dynamic_cast<FreezeDropBonus*>(&b)) {
    f->novaPrefab = t.nova;
    f->frostbitPrefab = t.frostbite;
  }
  if (auto* r = dynamic_cast<FireRainDropBonus*>(&b)) r->fxSpawner = t.rain;
}

}  // namespace

// Makes the template for one table row, once per key. The key holds scene, row index and kind, so
// two rows of one kind with different values do not share a template.
GameObject* BonusTemplate(Engine& engine, const BonusDef& d, const std::string& key, const RewardsContent* content) {
  std::string name = "Pickup/" + key;
  if (GameObject* t = engine.GetTemplate(name)) return t;
  GameObject* root = PickupShell(engine, name, LookOf(content, d.kind));
  BaseDropBonus* b = nullptr;
  if (d.kind == "AttackSpeed") b = root->AddComponent<AttackSpeedDropBonus>();
  else if (d.kind == "DoubleDamage") b = root->AddComponent<DoubleDamageDropBonus>();
  else if (d.kind == "Expirience") {
    auto* e = root->AddComponent<ExpirienceDropBonus>();
    e->countExp = d.countExp;
    b = e;
  }
  else if (d.kind == "FireBullets") b = root->AddComponent<FireBulletsDropBonus>();
  else if (d.kind == "FireRain") {
    auto* f = root->AddComponent<FireRainDropBonus>();
    f->damage = d.damage;
    f->dotDuration = d.dotDuration;
    f->dotInterval = d.dotInterval;
    f->radius = d.radius;
    b = f;
  } else if (d.kind == "Freeze") {
    auto* f = root->AddComponent<FreezeDropBonus>();
    f->radius = d.radius;
    b = f;
  } else if (d.kind == "Repair") {
    auto* r = root->AddComponent<RepairDropBonus>();
    r->koefRepair = d.koefRepair;
    b = r;
  } else if (d.kind == "ReturnBullets") b = root->AddComponent<ReturnBulletsDropBonus>();
  else if (d.kind == "ShieldImmortal") b = root->AddComponent<ShieldImmortalDropBonus>();
  else if (d.kind == "SlowTime") {
    auto* s = root->AddComponent<SlowTimeDropBonus>();
    s->koefSlowTime = d.koefSlowTime;
    b = s;
  }
  if (b) {
    b->duration = d.duration;
    // The type is set on the template because the base Start reports it before a subclass sets its
    // own. DoubleDamage gets the type its Activate uses.
    if (auto k = ParseTypeDropBonus(d.kind == "DoubleDamage" ? "AttackSpeed" : d.kind)) b->typeBonus = *k;
    ApplyLook(engine, content, d.kind, *b);
  }
  engine.RegisterTemplate(name, root);
  return root;
}

// Sets up a battle's drops from the scene's tables: the manager, the bonus templates, the gun box,
// the chest and the panel. The gun box and the chest are shared between scenes, so they are looked
// up first and built when absent.
DropBonusesManager* BuildDropBonuses(Engine& engine, const RewardsContent& content, const std::string& nameScene) {
  const DropTablesDef& t = content.DropsFor(nameScene);
  GameObject* mObj = engine.CreateObject("DropBonusesManager");
  auto* m = mObj->AddComponent<DropBonusesManager>();
  m->percentageDropBonus = t.percentageDropBonus;
  m->weightDropBonuses = t.weightDropBonuses;
  m->weightDropWeapons = t.weightDropWeapons;
  for (size_t i = 0; i < t.bonuses.size(); ++i) {
    const BonusDef& d = t.bonuses[i];
    m->dropBonuses.push_back(
        {d.weight, BonusTemplate(engine, d, nameScene + "/" + std::to_string(i) + "/" + d.kind, &content)});
  }
  for (const WeaponDropDef& w : t.weapons) m->dropWeapons.push_back({w.weight, w.gun});

  GameObject* box = engine.GetTemplate("Pickup/GunBox");
  if (!box) {
    Look look = LookOf(&content, "GunBox");
    if (!content.LookOf("GunBox")) look.color = Color::Hex(0x8a6a3a);
    look.icon.clear();  // the gun itself is the icon
    box = PickupShell(engine, "Pickup/GunBox", look);
    auto* gb = box->AddComponent<GunBoxDropBonus>();
    gb->typeBonus = TypeDropBonus::Gun;
    ApplyLook(engine, &content, "GunBox", *gb);
    Transform* body = box->transform().Find("Look");
    // A child of the body, so the gun turns with it. It has no mesh until SetGun gives it one.
    GameObject* icon = engine.CreateObject("GunIcon", body);
    icon->transform().SetLocalScale({1.1f, 1.1f, 1.1f});
    auto* mr = icon->AddComponent<MeshRenderer>();
    mr->material = std::make_shared<Material>("GunIcon", Color::Hex(0xfff4d0));
    mr->material->unlit = true;
    mr->castShadows = false;
    gb->iconGunModel = mr;
    engine.RegisterTemplate("Pickup/GunBox", box);
  }
  m->gunBoxPrefab = box;

  GameObject* chest = engine.GetTemplate("ChestInGame");
  if (!chest) {
    chest = engine.CreateTemplate("ChestInGame");
    GameObject* body = engine.CreateObject("Body", &chest->transform());
    body->transform().SetLocalPosition({0, 0.45f, 0});
    body->transform().SetLocalScale({1.4f, 0.9f, 1});
    auto* mr = body->AddComponent<MeshRenderer>();
    mr->mesh = Meshes::Box();
    mr->material = std::make_shared<Material>("Chest", Color::Hex(0x9a5b2a));
    GameObject* lid = engine.CreateObject("Lid", &chest->transform());
    // The lid's pivot lies at the back edge and its mesh is set forward by the same 0.5. The turn
    // in ChestInGame::Open therefore swings it up like a hinge instead of about its middle.
    lid->transform().SetLocalPosition({0, 0.95f, -0.5f});
    GameObject* lidLook = engine.CreateObject("LidLook", &lid->transform());
    lidLook->transform().SetLocalPosition({0, 0.1f, 0.5f});
    lidLook->transform().SetLocalScale({1.5f, 0.2f, 1.05f});
    auto* lr = lidLook->AddComponent<MeshRenderer>();
    lr->mesh = Meshes::Box();
    lr->material = std::make_shared<Material>("ChestLid", Color::Hex(0xffc830));
    auto* c = chest->AddComponent<ChestInGame>();
    c->idleDuration = content.chest.idleDuration;
    c->destroyAfterOpenDuration = content.chest.destroyAfterOpenDuration;
    c->lid = &lid->transform();
    c->dropSound = AudioSystem::FindClip(content.chest.dropSound);
    engine.RegisterTemplate("ChestInGame", chest);
  }
  m->chestInGamePrefab_ = chest;

  GameObject* root = engine.CreateObject("BonusPanelCanvas");
  root->AddComponent<Canvas>()->sortingOrder = 15;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  scaler->minWidth = kBattleCanvasMinWidth;
  GameObject* panelObj = engine.CreateObject("PanelActiveBonuses", &root->transform());
  auto* prt = panelObj->AddComponent<RectTransform>();
  // Anchored to the top left corner, the same corner the rows hang from, so they stack downwards
  // from here at any screen size.
  prt->anchorMin = prt->anchorMax = {0, 1};
  prt->pivot = {0, 1};
  prt->anchoredPosition = {16, -84};
  prt->sizeDelta = {200, 400};
  m->panelActiveBonuses = panelObj->AddComponent<PanelActiveBonuses>();
  return m;
}

}  // namespace ts
