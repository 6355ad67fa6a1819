#pragma once
// The simpler spawners a level scene can carry besides the two wave systems:
//
// - `tankSpawner` and `TankSpawnerTevrin`: fixed timetables of enemies placed at random
//   on a ring 30 units round the world origin, each found on the navigation mesh near
//   the ring (tries with t = 1 .. 10 units; a ring that misses the mesh, as on a narrow
//   arena, takes the mesh point nearest the ring point instead). They scale nobody and
//   count nobody for the preset spawner; with `canCallWin` the level is a survival: won
//   once the timetable has brought everyone and the field is clear ("END LEVEL").
// - `RespawnEnemies`: brings one enemy to one of its active child points after a delay.
// - `InfiniteBonusSpawner`: keeps one bonus on its spot, a new one `spawnDelay` s after
//   the last was taken (checked every 0.5 s).
#include <string>
#include <utility>
#include <vector>

#include "battle/core/base_game_element.h"
#include "battle/core/battle_events.h"
#include "platform/engine.h"

namespace ts {

class EnemyTank;

/// One line of a timetable: at `time` s, `count` enemies of template slot `slot` (1..5).
struct TimetableLine {
  float time = 0;
  std::vector<std::pair<int, int>> enemies;  // (slot, count)
};

class tankSpawner : public Behaviour<tankSpawner> {
 public:
  Ref<GameObject> spawnFX;
  Ref<GameObject> enemy1, enemy2, enemy3, enemy4, enemy5;
  /// The level is won once the timetable is over and no enemy is left.
  bool canCallWin = false;

  /// Enemies announced (their effect shown) and not yet created.
  int pending = 0;
  /// Enemies created so far, and those whose placement found no mesh at all.
  int spawned = 0, skipped = 0;
  bool timetableEnded = false;
  bool levelEnded = false;
  /// Game seconds from the first frame to the end of the level (the win screen's time).
  float timeSpent = 0;

  static constexpr float kRingRadius = 30;
  static constexpr int kTries = 10;

  /// The timetable of this kind.
  virtual const std::vector<TimetableLine>& timetable() const;
  /// The area mask searched for ring points ("Spawn" only here).
  virtual int areaMask() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Places `count` enemies of `enemy` on the ring.
  void Wave(Ref<GameObject> enemy, int count);
  /// A ring point on the mesh (false when the mesh is nowhere near); the nearest point
  /// when the ten tries miss.
  bool RingPoint(Vector3& out);
  Ref<GameObject> EnemyOfSlot(int slot) const;

 private:
  Sequence RunTimetable();
  Sequence SpawnLater(Ref<GameObject> enemy, Vector3 at);
  void TryEndLevel();
  EventSubscription kills_;
  /// The enemies it made that have not died yet.
  std::vector<Ref<EnemyTank>> created_;
};

class TankSpawnerTevrin : public Behaviour<TankSpawnerTevrin, tankSpawner> {
 public:
  const std::vector<TimetableLine>& timetable() const override;
  int areaMask() const override;
};

/// Total enemies a timetable brings.
int TimetableEnemies(const std::vector<TimetableLine>& lines);

class RespawnEnemies : public Behaviour<RespawnEnemies, BaseGameElement> {
 public:
  std::vector<Ref<Transform>> positions;
  Ref<EnemyTank> enemyPrefab;
  float durationTimeRespawn = 2;
  float currentDelayRespawn = 10000;
  /// The enemy it brought, once it has.
  Ref<EnemyTank> spawnedEnemy;

  void Start() override;
  void UpdateFrame() override;

 private:
  void SpawnEnemy();
};

class InfiniteBonusSpawner : public Behaviour<InfiniteBonusSpawner> {
 public:
  float spawnDelay = 1;
  Ref<GameObject> bonusPrefab;
  /// A bonus is on its way.
  bool spawning = false;
  /// Without a template set: the level's drop bonus of this kind, looked up on the first
  /// frame among the level's bonus templates ("Pickup/<scene>/<n>/<kind>").
  std::string bonusKind;
  std::string sceneName;
  int spawnedBonuses = 0;

  void Start() override;
  void Check();
  void SpawnBonus();

  static constexpr MethodEntry<InfiniteBonusSpawner> kMethods[] = {
      {"Check", &InfiniteBonusSpawner::Check},
      {"SpawnBonus", &InfiniteBonusSpawner::SpawnBonus},
  };
};

}  // namespace ts
