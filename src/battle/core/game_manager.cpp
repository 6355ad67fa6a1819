/*
 * Holds the battle's shared state behind one instance slot, which Awake claims and OnDestroy
 * empties only if this manager still holds it. A scene load that finishes while "Loading" is
 * active leads through OnSceneLoaded to SpawnPlayer, which sets both the hero and the enemies'
 * target. Enemies enter by AddEnemies and leave through the kill subscription, and both ways
 * refresh the menu's counter. What Awake and OnEnable subscribe, OnDestroy and OnDisable release.
 */
#include "battle/core/game_manager.h"

#include <algorithm>
#include <string>

#include "battle/core/base_tank.h"
#include "battle/core/battle_menu.h"
#include "platform/log.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render_components.h"
#include "platform/scene_manager.h"
#include "platform/ui/graphic.h"
#include "profile/hero_tanks_manager.h"

namespace ts {


// A copy (a level scene built from a template) is a new battle: the per-battle state
// starts empty, only the authored fields are copied.
GameManager::GameManager(const GameManager& o)
    : Behaviour(o),
      enableFloatingDamage(o.enableFloatingDamage),
      floatingTextPrefab(o.floatingTextPrefab),
      floatingTextPlayerPrefab(o.floatingTextPlayerPrefab),
      empMat(o.empMat),
      empMainFX(o.empMainFX),
      empElectrizedFX(o.empElectrizedFX),
      tankFireFX(o.tankFireFX),
      invisibilityMat(o.invisibilityMat),
      weaponsMat(o.weaponsMat),
      heroSpawnPoint(o.heroSpawnPoint) {}

void GameManager::Awake() {
  instance = this;
  heroLayer = LayerMask::GetMask({"Hero", "Invisible"});
  enemyLayer = LayerMask::GetMask({"Enemies"});
  enemyBullets = LayerMask::GetMask({"EnemyBullets"});
  maskAutoAimRaycast = LayerMask::GetMask({"Default", "Enemies"});
  maskEnemyAimRaycast = LayerMask::GetMask({"Default", "Hero", "FakeHero"});
  if (Camera* cam = Camera::main()) cam->orthographicSize = 20;
  // The running session keeps the live enemies; a second manager's list stays as it is.
  kills_.token = BattleEvents::Of(gameObject().engine()).kills.Subscribe(KillOrder::roster, [this](TankKilled& k) {
    if (instance == this) RemoveEnemies(k.tank);
  });
}

void GameManager::OnEnable() {
  // The callback holds a Ref and tests it, so a load event that arrives after this manager is gone
  // does nothing.
  sceneLoadedToken_ = gameObject().engine().scenes().SubscribeSceneLoaded(
      [self = Ref<GameManager>(this)](Scene s, LoadSceneMode m) {
        if (self) self->OnSceneLoaded(std::move(s), m);
      });
}

void GameManager::OnDisable() {
  if (sceneLoadedToken_) gameObject().engine().scenes().UnsubscribeSceneLoaded(sceneLoadedToken_);
  // Zero means no subscription, so a repeated call does not release the same token twice.
  sceneLoadedToken_ = 0;
}

void GameManager::OnDestroy() {
  if (instance == this) instance = nullptr;
  // Find can return null, and then there is nothing left to unsubscribe from.
  if (BattleEvents* events = BattleEvents::Find(gameObject().engine())) events->kills.Unsubscribe(kills_.token);
  kills_.token = 0;
}

void GameManager::PauseGame() {
  isPauseGame = true;
  Time::SetTimeScale(0);
}

void GameManager::ResumeGame() {
  isPauseGame = false;
  // The scale goes to 1 whatever it was before PauseGame.
  Time::SetTimeScale(1);
}

void GameManager::OnSceneLoaded(Scene scene, LoadSceneMode /*mode*/) {
  SceneManager& scenes = gameObject().engine().scenes();
  // Activating the loaded scene below closes this gate, so scenes added to the level later do not
  // spawn a second hero.
  if (scenes.GetActiveScene().name != "Loading") return;
  scenes.SetActiveScene(scene);
  SpawnPlayer();
}

void GameManager::SpawnPlayer() {
  HeroTanksManager* catalogue = HeroTanksManager::instance;
  // On this return and the next one, hero, enemyTarget and isHeroAlive keep the values they had.
  if (!catalogue) return;
  GameObject* tmpl = catalogue->GetPrefabCurrentTank();
  if (!tmpl) {
    Log::Warning("GameManager: the selected tank has no hero template; no hero is spawned");
    return;
  }
  // Arenas differ, so a level may name its own entry point; the template's own pose is
  // the fallback.
  Vector3 pos = heroSpawnPoint ? heroSpawnPoint->position() : tmpl->transform().localPosition();
  Quaternion rot = heroSpawnPoint ? heroSpawnPoint->rotation() : tmpl->transform().localRotation();
  GameObject* obj = Instantiate(*tmpl, pos, rot);
  // The template holds one tank: the hero.
  BaseTank* h = obj ? obj->GetComponentInChildren<BaseTank>(true) : nullptr;
  hero = h;
  enemyTarget = h;
  isHeroAlive = true;
}

GameObject* GameManager::SpawnText(const GameObject& tmpl, Vector3 position, int damage) {
  // Offset and rotation always come from the enemy text's template, whichever is shown.
  const GameObject* placement = floatingTextPrefab ? floatingTextPrefab.get() : &tmpl;
  Vector3 off = placement->transform().localPosition();
  // Only x is shifted at random, which spreads numbers from quick hits: a tank at x = 10 with a
  // template offset of 1 gets its text between 10.5 and 11.5.
  float r = Random::Range(-0.5f, 0.5f);
  GameObject* text = Instantiate(tmpl, Vector3(position.x + off.x + r, position.y + off.y, position.z + off.z),
                                 placement->transform().localRotation());
  if (!text) return nullptr;
  if (Text* t = text->GetComponentInChildren<Text>(true)) t->text = std::to_string(damage);
  return text;
}

void GameManager::SpawnFloatingDamageText(Vector3 position, int damage, bool /*crit*/) {
  if (!floatingTextPrefab) return;
  SpawnText(*floatingTextPrefab, position, damage);
  // Added after the template check, so without an enemy text template the sum stays as it is.
  // Damage to the hero is not part of it.
  damageGiven += damage;
}

void GameManager::SpawnPlayerFloatingDamageText(Vector3 position, int damage, bool /*crit*/) {
  if (!floatingTextPlayerPrefab) return;
  SpawnText(*floatingTextPlayerPrefab, position, damage);
}

void GameManager::AddEnemies(Ref<BaseTank> enemy) {
  enemies.push_back(enemy);
  RefreshCountEnemiesText();
}

void GameManager::RemoveEnemies(Ref<BaseTank> enemy) {
  // Erases the first match only, so a tank registered twice stays in the list once. An unknown
  // tank changes nothing, but the counter is still refreshed.
  auto it = std::find(enemies.begin(), enemies.end(), enemy);
  if (it != enemies.end()) enemies.erase(it);
  RefreshCountEnemiesText();
}

void GameManager::RefreshCountEnemiesText() {
  // Three live enemies and two practice targets show as 5.
  if (BattleMenu* menu = BattleMenu::instance) menu->SetTextCountEnemies(static_cast<int>(enemies.size()) + practiceTargets);
}

// Only records the loss; isHeroAlive and enemyTarget are left for other code to change.
void GameManager::PlayerIsDestroyed() { heroDestroyed = true; }

}  // namespace ts
