#pragma once
// The manager of one battle: one per level scene, reached through `instance`. It spawns
// the selected hero tank, owns the battle-wide layer masks, keeps the live enemies (the
// enemy counter and the win check feed on it; a kill leaves the list through the kill
// event, core/battle_events.h), pauses and resumes through the game time scale, shows
// floating damage numbers and sums the damage dealt, and holds what the enemies aim at
// (the hero, or the decoy the hero layer leaves where it fell).
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/core/battle_events.h"
#include "platform/engine.h"
#include "platform/render/material.h"
#include "platform/scene.h"

namespace ts {

class BaseTank;

class GameManager : public Behaviour<GameManager> {
 public:
  static inline EngineSlot<GameManager> instance;

  // Battle-wide masks, built from the authored layer names when the manager is created.
  static inline EngineValue<uint32_t> heroLayer;            // "Hero" | "Invisible"
  static inline EngineValue<uint32_t> enemyLayer;           // "Enemies"
  static inline EngineValue<uint32_t> enemyBullets;         // "EnemyBullets"
  static inline EngineValue<uint32_t> maskAutoAimRaycast;   // "Default" | "Enemies"
  static inline EngineValue<uint32_t> maskEnemyAimRaycast;  // "Default" | "Hero" | "FakeHero"
  /// From the hero's spawn until its death.
  static inline EngineValue<bool> isHeroAlive{false};

  /// The spawned hero tank; stays set (reading as missing) after the hero is destroyed.
  /// The hero layer reads it as its own type (BattleHero, hero/hero_tank.h).
  Ref<BaseTank> hero;
  /// What enemies chase and shoot at: the hero, or a decoy.
  Ref<BaseTank> enemyTarget;

  // --- authored
  bool enableFloatingDamage = true;
  /// Small world canvas with a text child: damage over enemies. Its own position is the
  /// offset from the hit tank, its rotation the rotation of every floating text.
  Ref<GameObject> floatingTextPrefab;
  /// The same kind, over the hero.
  Ref<GameObject> floatingTextPlayerPrefab;
  std::shared_ptr<Material> empMat;
  Ref<GameObject> empMainFX;
  Ref<GameObject> empElectrizedFX;
  /// Flames on a burning tank.
  Ref<GameObject> tankFireFX;
  std::shared_ptr<Material> invisibilityMat;
  std::shared_ptr<Material> weaponsMat;
  /// Where this level's hero enters; without it the hero template's own pose is used.
  Ref<Transform> heroSpawnPoint;

  // --- state
  bool isPauseGame = false;
  /// Live enemies in order of registration; duplicates are not prevented.
  std::vector<Ref<BaseTank>> enemies;
  /// The level's factor on experience; the wave spawner sets it from the level's numbers.
  float expMultiplier = 1;
  /// Live practice targets (a test aid of the play command); the enemy counter shows
  /// them with the enemies.
  int practiceTargets = 0;
  /// Damage shown over enemies during this battle.
  int damageGiven = 0;
  /// The spawned hero was destroyed in this battle (how a battle without its menu still
  /// tells a loss).
  bool heroDestroyed = false;

  GameManager() = default;
  GameManager(const GameManager& o);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void PauseGame();
  void ResumeGame();
  void SpawnFloatingDamageText(Vector3 position, int damage, bool crit);
  void SpawnPlayerFloatingDamageText(Vector3 position, int damage, bool crit);
  void AddEnemies(Ref<BaseTank> enemy);
  void RemoveEnemies(Ref<BaseTank> enemy);
  /// The hero has just been destroyed (the hero layer then leaves its decoy as target).
  void PlayerIsDestroyed();

  void SpawnPlayer();
  void OnSceneLoaded(Scene scene, LoadSceneMode mode);
  void RefreshCountEnemiesText();

 private:
  GameObject* SpawnText(const GameObject& tmpl, Vector3 position, int damage);
  int sceneLoadedToken_ = 0;
  EventSubscription kills_;
};

}  // namespace ts
