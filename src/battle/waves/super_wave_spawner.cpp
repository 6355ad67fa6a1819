/*
 * Runs the preset waves of a level as a set of cooperating sequences. SpawnAllWaves steps through
 * the waves and starts GroupsSpawner for the chosen preset, which releases groups whose enemies
 * each get a Spawn sequence of their own. They meet in the shared activeEnemies counter: Spawn
 * raises it, the kill subscription lowers it, and the loops poll it once a second to decide when
 * to move on. The navmesh triangles must be collected before the first group picks its points,
 * which the start delays provide for.
 */
#include "battle/waves/super_wave_spawner.h"

#include "platform/audio/sound_manager.h"

#include <cmath>

#include "battle/core/battle_events.h"
#include "battle/core/battle_menu.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/waves/scripted_spawners.h"
#include "battle/waves/waves_progress_bar.h"
#include "battle/waves/waves_manager.h"
#include "platform/log.h"
#include "platform/physics/collider.h"
#include "profile/player_manager.h"

namespace ts {


// Empty slots add nothing. Two slots of weight 3 with count 4 and weight 5 with count 1 give 12 +
// 5 = 17.
void WavePreset::RecomputeWeight() {
  waveWeight = 0;
  for (const PresetGroup& g : presetGroups)
    for (const PresetSlot& s : g.presetGroup)
      if (s.tank) waveWeight += s.tank->weight * s.count;
}

int SuperWaveSpawner::GetCountChestDroped() { return (isGenerateFirstChest ? 1 : 0) + (isGenerateSecondChest ? 1 : 0); }

// The order of the lookups decides which clock wins when a scene holds several spawners. A
// timetable spawner counts only if it can call the win.
float SuperWaveSpawner::BattleTimeSpent() {
  if (SuperWaveSpawner* s = instance) return s->timeSpent;
  if (WavesManager* w = WavesManager::instance) return w->timeSpent;
  for (tankSpawner* t : Engine::Get().FindObjectsOfType<tankSpawner>())
    if (t->canCallWin) return t->timeSpent;
  return 0;
}

void SuperWaveSpawner::Awake() {
  instance = this;
  // The counters are the running spawner's: a second spawner does not count a kill twice.
  kills_.token = BattleEvents::Of(gameObject().engine()).kills.Subscribe(KillOrder::waves, [this](TankKilled& k) {
    if (instance == this && DecreaseActiveEnemiesCounter(k.position)) k.chestDue = true;
  });
}

// The slot is cleared only if it still points here, since another spawner may have taken it over
// in its own Awake. The event hub is looked up with Find and tested, because it may already be
// gone during teardown.
void SuperWaveSpawner::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (BattleEvents* events = BattleEvents::Find(gameObject().engine())) events->kills.Unsubscribe(kills_.token);
  kills_.token = 0;
}

// Sets the multipliers and counters before any wave sequence starts. Without a PlayerManager the
// multipliers keep the values the component already holds.
void SuperWaveSpawner::Start() {
  if (PlayerManager::instance) {
    if (const LevelInfo* level = PlayerManager::instance->GetCurrentLevelInfo()) {
      hpMultiplier = level->hpMultiplier;
      damageMultiplier = level->damageMultiplier;
      expMultiplier = level->expMultiplier;
    }
    // Experience from pickups follows the level's factor too.
    if (GameManager::instance) GameManager::instance->expMultiplier = expMultiplier;
  } else {
    Log::Error("PlayerManager instance has no attribute, SuperWaveSpawner");
  }
  if (SoundManager* sm = SoundManager::instance) sm->ChangeMusic(sm->PickBattleMusic());
  // Enemies already standing in the scene count as alive, so they too must die before the field is
  // clear.
  activeEnemies = static_cast<int>(Engine::Get().FindObjectsOfType<EnemyTank>().size());
  currentWaveIndex = startWaveIndex;
  timeSpent = 0;
  killedEnemies = 0;
  lastWaveIndex = static_cast<int>(waves.size()) - 1;
  // The name must match an entry of kMethods. The 0.5 s delay has to stay shorter than both start
  // waits, 5 s here and 1 s after a trigger, or the first group would find no triangles.
  Invoke("NavMeshTriangulateAndExcludeSpawnArea", 0.5f);
  if (!startOnTrigger) StartSequence("SpawnAllWaves", SpawnAllWaves(5));
}

// The box collider doubles as the "not started yet" mark: the hero's first contact destroys it,
// and a later contact finds none and returns. This keeps two wave sequences from running at once.
void SuperWaveSpawner::OnTriggerEnter(Collider& other) {
  if (!startOnTrigger || !other.gameObject().CompareTag("Hero")) return;
  if (auto* box = gameObject().GetComponent<BoxCollider>()) {
    if (Engine::Get().IsDestroyPending(*box)) return;  // a second contact in the same step
    Destroy(box);
  } else {
    return;  // already started
  }
  StartSequence("SpawnAllWaves", SpawnAllWaves(1));
}

// Collects the triangles of the spawn area and weights each by its share of the total ground area,
// so large triangles are drawn more often. Calling it again rebuilds both lists from scratch.
void SuperWaveSpawner::NavMeshTriangulateAndExcludeSpawnArea() {
  navMeshData = NavMesh::CalculateTriangulation();
  spawnAreaTrianglesIndexes.clear();
  spawnAreaTrianglesWeight.clear();
  double total = 0;
  const size_t triangles = navMeshData.indices.size() / 3;
  for (size_t i = 0; i < triangles && i < navMeshData.areas.size(); ++i) {
    if (navMeshData.areas[i] != spawnArea) continue;
    spawnAreaTrianglesIndexes.push_back(static_cast<int>(i));
    const Vector3& a = navMeshData.vertices[size_t(navMeshData.indices[i * 3])];
    const Vector3& b = navMeshData.vertices[size_t(navMeshData.indices[i * 3 + 1])];
    const Vector3& c = navMeshData.vertices[size_t(navMeshData.indices[i * 3 + 2])];
    // Area in the xz plane, ignoring height. Corners (0, 0), (2, 0) and (0, 4) give 0.5 * |-8| =
    // 4.
    float s = 0.5f * std::fabs((a.z - b.z) * (a.x - c.x) - (a.x - b.x) * (a.z - c.z));
    spawnAreaTrianglesWeight.push_back(s);
    total += s;
  }
  // Makes the weights add up to 1: areas 4 and 12 become 0.25 and 0.75. The test avoids dividing
  // by zero when no triangle matched.
  if (total > 0)
    for (float& w : spawnAreaTrianglesWeight) w = static_cast<float>(w / total);
}

Vector3 SuperWaveSpawner::RandomSpawnPoint() {
  float r = Random::value();
  int chosen = -1;
  float sum = 0;
  for (size_t k = 0; k < spawnAreaTrianglesIndexes.size(); ++k) {
    sum += spawnAreaTrianglesWeight[k];
    if (r <= sum) {
      chosen = spawnAreaTrianglesIndexes[k];
      break;
    }
  }
  // Reached when the area has no triangles, or when rounding leaves the final sum just below r;
  // the mesh's first triangle then serves.
  if (chosen < 0) chosen = 0;
  if (navMeshData.indices.size() < size_t(chosen) * 3 + 3) return transform().position();  // no mesh at all
  const Vector3& a = navMeshData.vertices[size_t(navMeshData.indices[size_t(chosen) * 3])];
  const Vector3& b = navMeshData.vertices[size_t(navMeshData.indices[size_t(chosen) * 3 + 1])];
  const Vector3& c = navMeshData.vertices[size_t(navMeshData.indices[size_t(chosen) * 3 + 2])];
  // u picks a point on the edge from a to b, and v moves it towards c, so the result stays within
  // the triangle.
  float u = Random::value(), v = Random::value();
  Vector3 p = a + (b - a) * u;
  return p + (c - p) * v;
}

// Has no end of its own; SpawnAllWaves stops it by name once the field is clear, which freezes the
// time for the win screen.
Sequence SuperWaveSpawner::Timer() {
  for (;;) {
    co_await NextFrame();
    timeSpent += Time::deltaTime();
  }
}

Sequence SuperWaveSpawner::SpawnAllWaves(float startWait) {
  StartSequence("Timer", Timer());
  WavesProgressBar::MoveWaveProgressBarTo(currentWaveIndex);
  co_await Wait(startWait);
  BattleMenu* menu = BattleMenu::instance;
  for (int n = currentWaveIndex; n <= lastWaveIndex; ++n) {
    currentWaveIndex = n;
    const WavesRandomizerContainer& wave = waves[size_t(n)];
    Log::Info("start wave " + std::to_string(n) + ", next wave in " + std::to_string(wave.waveDuration) + "s");
    ++wavesStarted;
    if (!wave.randomWavesContainer.empty()) {
      int pick = Random::Range(0, static_cast<int>(wave.randomWavesContainer.size()));
      Ref<WavePreset> preset = wave.randomWavesContainer[size_t(pick)];
      if (preset) {
        Log::Info("loading preset " + preset->gameObject().name + ", weight: " + std::to_string(preset->waveWeight));
      }
      WavesProgressBar::ContinueWaveProgressBar();
      if (preset) StartSequence("GroupsSpawner", GroupsSpawner(preset));
    } else {
      // Content checks refuse an empty container; one built in code just passes.
      Log::Warning("wave " + std::to_string(n) + " has no preset");
    }
    // The loop waits before its first test, so a wave lasts at least a second. With a duration of
    // 60 and all groups out, killing everyone at 20 s ends it then, while three survivors at 60 s
    // are carried into the next wave.
    const float end = Time::time() + wave.waveDuration;
    do {
      co_await Wait(1);
    } while ((waitForGroupSpawner || Time::time() < end) && activeEnemies > 0);
    WavesProgressBar::StopWaveProgressBar();
    WavesProgressBar::MoveWaveProgressBarTo(currentWaveIndex + 1);
    co_await Wait(5);
  }
  // The last wave may have ended on its duration with enemies still alive, so the win waits for
  // them here.
  do {
    co_await Wait(1);
  } while (activeEnemies > 0);
  StopSequence("Timer");
  allWavesCleared = true;
  // The menu of this battle, unless it has gone since the waves began.
  if (canCallWin && menu && menu == BattleMenu::instance) menu->ShowWin();
}

// Releases the groups in order, with no pause after the last one. The preset is tested again on
// each turn because it may be destroyed during a wait.
Sequence SuperWaveSpawner::GroupsSpawner(Ref<WavePreset> preset) {
  waitForGroupSpawner = true;
  const size_t groups = preset ? preset->presetGroups.size() : 0;
  for (size_t g = 0; g < groups && preset; ++g) {
    Log::Info("wave " + std::to_string(currentWaveIndex) + ", group " + std::to_string(g));
    SpawnTanksFromWaveGroup(preset->presetGroups[g]);
    if (g + 1 == groups) break;
    const float start = Time::time();
    const float pause = preset->presetGroups[g].groupSpawnPauseTime;
    // The pause is checked in steps of a second, so 2.5 s lasts about 3. An empty field cuts it
    // short and brings the next group at once.
    while (Time::time() - start < pause) {
      co_await Wait(1);
      if (activeEnemies <= 0) break;
    }
  }
  waitForGroupSpawner = false;
}

// The whole group is announced together, each enemy at its own random point, with the effect shown
// where Spawn will create it a second later.
void SuperWaveSpawner::SpawnTanksFromWaveGroup(const PresetGroup& group) {
  for (const PresetSlot& slot : group.presetGroup) {
    if (!slot.tank) continue;
    for (int i = 0; i < slot.count; ++i) {
      Vector3 point = RandomSpawnPoint();
      if (spawnFX) Instantiate(*spawnFX, point, Quaternion::identity());
      StartSequence(Spawn(slot.tank, point));
    }
  }
}

// The enemy is counted when announced, not when created; otherwise the polling loops could take
// the second in between for a cleared field.
Sequence SuperWaveSpawner::Spawn(Ref<EnemyTank> tmpl, Vector3 point) {
  ++activeEnemies;
  co_await Wait(1);
  EnemyTank* enemy = tmpl ? Instantiate(*tmpl, point, Quaternion::identity()) : nullptr;
  if (!enemy) {
    // Nothing came of the announcement: it must not hold the wave open for ever.
    --activeEnemies;
    co_return;
  }
  // Health and experience lose their fraction: 25 health at a factor of 1.5 becomes 37. The
  // level's damage factor multiplies the enemy's own instead of replacing it.
  enemy->startHealth = static_cast<int>(hpMultiplier * static_cast<float>(enemy->startHealth));
  enemy->deadExpirience = static_cast<int>(expMultiplier * static_cast<float>(enemy->deadExpirience));
  enemy->damageMultiplier = enemy->damageMultiplier * damageMultiplier;
}

bool SuperWaveSpawner::DecreaseActiveEnemiesCounter(Vector3 position) {
  --activeEnemies;
  ++killedEnemies;
  Log::Info("enemies left: " + std::to_string(activeEnemies));
  return TryDropChest(position);
}

// At most one chest comes from a kill and at most two from a battle, as each flag is set once and
// remembered.
bool SuperWaveSpawner::TryDropChest(Vector3 /*position*/) {
  SuperWaveSpawner* s = instance;
  if (!s) return false;  // the drop settings belong to the running spawner
  // The authored wave number counts from 1, so 3 allows the first chest from index 2 on. Each kill
  // from there rolls 0 to 99, and a setting of 10 succeeds on 0 to 9.
  if (!isGenerateFirstChest && currentWaveIndex >= s->numberWaveAccessDropChest1 - 1) {
    if (Random::Range(0, 100) < s->percentageDropChest1) {
      isGenerateFirstChest = true;
      return true;
    }
  }
  // The second chest needs no luck: it goes to the first kill of the last wave that did not just
  // earn the first chest.
  if (!isGenerateSecondChest && currentWaveIndex == s->lastWaveIndex) {
    isGenerateSecondChest = true;
    return true;
  }
  return false;
}

}  // namespace ts
