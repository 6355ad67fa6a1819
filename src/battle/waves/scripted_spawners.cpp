/*
 * Brings enemies and pickups into a level by script: groups on a timetable around a ring, an enemy
 * at a respawn point after a countdown, and a bonus that comes back once it is gone. In
 * tankSpawner, RunTimetable calls Wave for each group, and Wave picks the points and starts one
 * SpawnLater per enemy. TryEndLevel is tried after a kill, after a spawn and at the timetable's
 * end; pending and created_ hold the win back while enemies are still due or alive.
 */
#include "battle/waves/scripted_spawners.h"

#include <cmath>

#include "battle/core/battle_menu.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/waves/super_wave_spawner.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh.h"

namespace ts {

namespace {
// How far from a ring point that missed the mesh the nearest mesh point is looked for:
// any arena of the game lies within it.
constexpr float kNearestSearch = 200;
}  // namespace

int TimetableEnemies(const std::vector<TimetableLine>& lines) {
  int n = 0;
  for (const TimetableLine& l : lines)
    for (const auto& [slot, count] : l.enemies) n += count;
  return n;
}

// ------------------------------------------------------------------ tankSpawner

const std::vector<TimetableLine>& tankSpawner::timetable() const {
  // Each line holds the seconds from the start, then pairs of slot and count; together they make
  // 232 enemies. The list is static because RunTimetable walks it across its waits and needs it to
  // outlive the call.
  static const std::vector<TimetableLine> lines = {
      {0, {{1, 5}}},
      {5, {{1, 10}}},
      {15, {{1, 10}, {2, 3}}},
      {30, {{1, 5}, {2, 8}}},
      {60, {{1, 10}, {2, 10}, {3, 3}}},
      {90, {{2, 40}, {3, 10}}},
      {100, {{4, 10}}},
      {110, {{4, 10}}},
      {130, {{1, 5}, {2, 30}, {3, 8}, {5, 5}}},
      {160, {{2, 30}, {4, 10}, {5, 10}}},
  };
  return lines;
}

int tankSpawner::areaMask() const {
  const int spawn = NavMesh::GetAreaFromName("Spawn");
  // The mask has one bit per area, so area 3 gives 8. Without an area named "Spawn" the whole mesh
  // serves.
  return spawn >= 0 ? 1 << spawn : NavMesh::AllAreas;
}

const std::vector<TimetableLine>& TankSpawnerTevrin::timetable() const {
  static const std::vector<TimetableLine> lines = {{0, {{1, 3}}}, {15, {{1, 5}}}};
  return lines;
}

int TankSpawnerTevrin::areaMask() const { return NavMesh::AllAreas; }

void tankSpawner::Awake() {
  // After the session's roster: its list no longer holds the dead.
  kills_.token = BattleEvents::Of(gameObject().engine()).kills.Subscribe(KillOrder::waves, [this](TankKilled& k) {
    // Removed here so that the TryEndLevel below does not count the killed tank as still to fight
    // while its object exists.
    std::erase_if(created_, [&k](const Ref<EnemyTank>& e) { return e.get() == k.tank; });
    // The battle's kill count lives with the preset spawner; a survival level has none.
    if (canCallWin && !SuperWaveSpawner::instance) ++SuperWaveSpawner::killedEnemies;
    TryEndLevel();
  });
}

void tankSpawner::OnDestroy() {
  // The handler captures this, so it must be gone before the spawner is. Find may return null, and
  // then there is nothing left to unsubscribe from.
  if (BattleEvents* events = BattleEvents::Find(gameObject().engine())) events->kills.Unsubscribe(kills_.token);
  kills_.token = 0;
}

void tankSpawner::Update() {
  if (!levelEnded) timeSpent += Time::deltaTime();
}

void tankSpawner::Start() { StartSequence("Timetable", RunTimetable()); }

Ref<GameObject> tankSpawner::EnemyOfSlot(int slot) const {
  switch (slot) {
    case 1: return enemy1;
    case 2: return enemy2;
    case 3: return enemy3;
    case 4: return enemy4;
    case 5: return enemy5;
    default: return nullptr;
  }
}

Sequence tankSpawner::RunTimetable() {
  const float start = Time::time();
  for (const TimetableLine& line : timetable()) {
    // Measured from the start, not from the line before, so late frames do not add up. The line at
    // 5 waits about 5 seconds, the line at 15 about 10 more.
    const float wait = start + line.time - Time::time();
    if (wait > 0) co_await Wait(wait);
    for (const auto& [slot, count] : line.enemies) Wave(EnemyOfSlot(slot), count);
  }
  timetableEnded = true;
  Log::Info("timetable over: " + std::to_string(spawned + pending) + " enemies");
  // Needed when nothing is pending or alive by now, for example when the last enemies were
  // skipped: no later kill or spawn would try the end.
  TryEndLevel();
}

bool tankSpawner::RingPoint(Vector3& out) {
  const int mask = areaMask();
  Vector3 ring;
  // Every try takes a new direction and searches one unit wider than the last, so the early tries
  // keep the enemy close to the ring.
  for (int t = 1; t <= kTries; ++t) {
    Vector2 d = Random::insideUnitCircle();
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Pushes the random point out to length 1. A point almost at the centre has no usable
    // direction and would divide by nearly zero, so it becomes the centre. The ring lies around
    // the world's origin, not around this object.
    d = len < 0.00001f ? Vector2{0, 0} : Vector2{d.x / len, d.y / len};
    ring = {d.x * kRingRadius, 0, d.y * kRingRadius};
    NavMeshHit hit;
    if (NavMesh::SamplePosition(ring, hit, static_cast<float>(t), mask)) {
      out = hit.position;
      return true;
    }
  }
  // The ring misses the mesh here (an arena narrower than the ring): the mesh point
  // nearest the last ring point, so the enemy still comes.
  NavMeshHit hit;
  if (NavMesh::SamplePosition(ring, hit, kNearestSearch, mask)) {
    out = hit.position;
    return true;
  }
  return false;
}

void tankSpawner::Wave(Ref<GameObject> enemy, int count) {
  if (!enemy) {
    if (count > 0) Log::Warning(gameObject().name + ": no enemy template for " + std::to_string(count) + " enemies");
    return;
  }
  for (int i = 0; i < count; ++i) {
    Vector3 p;
    if (!RingPoint(p)) {
      ++skipped;
      Log::Warning(gameObject().name + ": no navigation mesh near the ring, an enemy skipped");
      continue;
    }
    p.y = 0;
    if (spawnFX) Instantiate(*spawnFX, p, Quaternion::identity());
    // Counted before the one-second wait, so a kill during that second cannot end the level while
    // this enemy is still due.
    ++pending;
    StartSequence(SpawnLater(enemy, p));
  }
}

Sequence tankSpawner::SpawnLater(Ref<GameObject> enemy, Vector3 at) {
  co_await Wait(1);
  // Lowered whether or not the enemy gets made: the template may be gone after the wait, and a
  // count left standing would block the win for good.
  --pending;
  if (GameObject* made = enemy ? Instantiate(*enemy, at, Quaternion::identity()) : nullptr) {
    ++spawned;
    if (EnemyTank* tank = made->GetComponent<EnemyTank>()) created_.push_back(tank);
  }
  TryEndLevel();
}

void tankSpawner::TryEndLevel() {
  // Three checks cover an enemy's whole life: pending from its announcement until it is made,
  // created_ from then on, and the session's list once it has registered.
  if (!canCallWin || levelEnded || !timetableEnded || pending > 0 || !GameManager::instance) return;
  if (!GameManager::instance->enemies.empty()) return;
  // One made this frame registers with the session on its first frame: still to fight.
  std::erase_if(created_, [this](const Ref<EnemyTank>& e) { return !e || gameObject().engine().IsDestroyPending(*e); });
  if (!created_.empty()) return;
  levelEnded = true;
  Log::Info("END LEVEL");
  if (BattleMenu* menu = BattleMenu::instance) menu->ShowWin();
}

// ------------------------------------------------------------------ RespawnEnemies

void RespawnEnemies::Start() {
  positions.clear();
  for (int i = 0; i < transform().childCount(); ++i) {
    Transform* c = transform().GetChild(i);
    // Switching a child off in the scene takes it out of the draw. The list is read once, so later
    // changes to the children are not seen.
    if (c && c->gameObject().activeSelf()) positions.push_back(c);
  }
  if (positions.empty()) {
    Log::Warning(gameObject().name + ": no active respawn point, no enemy will come");
    // UpdateFrame does not count down a delay above 1000, so this value parks the spawner.
    currentDelayRespawn = 10000;
    return;
  }
  currentDelayRespawn = durationTimeRespawn;
}

void RespawnEnemies::UpdateFrame() {
  if (currentDelayRespawn > 1000) return;
  currentDelayRespawn -= Time::deltaTime();
  if (currentDelayRespawn <= 0) {
    // Parked before the spawn, so one countdown brings at most one enemy and an early return in
    // SpawnEnemy is not repeated every frame.
    currentDelayRespawn = 10000;
    SpawnEnemy();
  }
}

void RespawnEnemies::SpawnEnemy() {
  if (!enemyPrefab || positions.empty()) return;
  Transform* point = positions[size_t(Random::Range(0, static_cast<int>(positions.size())))].get();
  if (!point) return;
  if (point->childCount() == 0) Log::Warning("Error child count for respawn point");
  Vector3 p = point->position();
  // The point gives x and z; the height stays the template's own.
  p.y = enemyPrefab->transform().position().y;
  spawnedEnemy = Instantiate(*enemyPrefab, p, enemyPrefab->transform().rotation());
}

// ------------------------------------------------------------------ InfiniteBonusSpawner

void InfiniteBonusSpawner::Start() {
  // Template names carry an index that is not known here, so 0 to 63 are tried until one is found.
  // A prefab already set, or an empty kind, skips the search.
  for (int n = 0; !bonusPrefab && !bonusKind.empty() && n < 64; ++n)
    bonusPrefab = gameObject().engine().GetTemplate("Pickup/" + sceneName + "/" + std::to_string(n) + "/" + bonusKind);
  if (!bonusPrefab) Log::Warning(gameObject().name + ": no bonus template " + bonusKind);
  InvokeRepeating("Check", 0, 0.5f);
}

void InfiniteBonusSpawner::Check() {
  // The bonus is a child of this object, so a child means it is still there. The flag covers the
  // delay: with a delay of 2 seconds, the checks every half second would otherwise queue several
  // bonuses.
  if (transform().childCount() > 0 || spawning) return;
  spawning = true;
  Invoke("SpawnBonus", spawnDelay);
}

void InfiniteBonusSpawner::SpawnBonus() {
  spawning = false;
  if (!bonusPrefab) return;
  Vector3 at = transform().position();
  at.y = bonusPrefab->transform().position().y;
  // Made as a child of the spawner, which is what Check looks at.
  if (Instantiate(*bonusPrefab, at, Quaternion::identity(), &transform())) ++spawnedBonuses;
}

}  // namespace ts
