#include "battle/waves/waves_manager.h"

#include <string>

#include "battle/core/battle_menu.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/waves/power_budget.h"
#include "battle/waves/super_wave_spawner.h"
#include "battle/weapons/base_bullet.h"
#include "platform/log.h"
#include "platform/render/animator.h"
#include "platform/ui/graphic.h"
#include "profile/player_manager.h"

namespace ts {

// ------------------------------------------------------------------ EnemiesManager

void EnemiesManager::Awake() { instance = this; }
void EnemiesManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}
void EnemiesManager::Start() { EnsureScaled(); }

void EnemiesManager::EnsureScaled() {
  if (scaled) return;
  scaled = true;
  ScaleCatalogue(enemies);
}

void EnemiesManager::CalculateTankLimits(float powerWave, int levelNumber, int waveNumber) {
  ts::CalculateTankLimits(enemies, powerWave, levelNumber, waveNumber);
}

void EnemiesManager::SetLevelTanks(float value) { ts::SetLevelTanks(enemies, value); }

bool EnemiesManager::IsAvailableTank(const EnemyInfo& enemy, int levelNumber, int waveNumber) {
  return ts::IsAvailableTank(enemy, levelNumber, waveNumber);
}

// ------------------------------------------------------------------ NewRespawnEnemies

Vector3 NewRespawnEnemies::GetStartPosition() const { return transform().position(); }
Vector3 NewRespawnEnemies::GetMoveToPosition() const {
  return moveToPosition ? moveToPosition->position() : GetStartPosition();
}

// ------------------------------------------------------------------ WavesManager

void WavesManager::Awake() {
  instance = this;
  // After the session's roster (KillOrder::roster): its list no longer holds the dead.
  kills_.token = BattleEvents::Of(gameObject().engine()).kills.Subscribe(KillOrder::waves, [this](TankKilled&) {
    if (instance != this) return;
    const int count = LiveEnemies();
    // The battle's kill count lives with the preset spawner; on this level there is none.
    if (!SuperWaveSpawner::instance) ++SuperWaveSpawner::killedEnemies;
    if (count < 0) return;  // the report comes from the session; without one there is none
    CheckEndWaveEnemies(count);
    TryEndLevel(count);
  });
}

void WavesManager::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (BattleEvents* events = BattleEvents::Find(gameObject().engine())) events->kills.Unsubscribe(kills_.token);
  kills_.token = 0;
}

void WavesManager::Start() {
  if (PlayerManager::instance) {
    levelNumber = PlayerManager::instance->GetCurrentLevel();
    waveNumber = 1;
    maxWaves = PlayerManager::instance->GetCountWavesInLevel(levelNumber);
    Log::Info("levelNumber = " + std::to_string(levelNumber) + "     waveNumber = " + std::to_string(waveNumber) +
              "     maxWaves = " + std::to_string(maxWaves));
  } else {
    Log::Error("PlayerManager instance has no attribute, WavesManager");
  }
  // A repair resumes at the wave where the hero fell, as on the preset levels: the battle's
  // wave index is the one the game-over screen shows and the repair restarts from.
  if (SuperWaveSpawner::startWaveIndex > 0 && SuperWaveSpawner::startWaveIndex < maxWaves)
    waveNumber = SuperWaveSpawner::startWaveIndex + 1;
  SuperWaveSpawner::currentWaveIndex = waveNumber - 1;
  // Experience from pickups keeps the level's factor, as on the preset levels.
  if (PlayerManager::instance && GameManager::instance)
    if (const LevelInfo* level = PlayerManager::instance->GetCurrentLevelInfo())
      GameManager::instance->expMultiplier = level->expMultiplier;
  Invoke("StartWave", 0.2f);
}

void WavesManager::Update() {
  if (!levelEnded) timeSpent += Time::deltaTime();
}

int WavesManager::LiveEnemies() {
  return GameManager::instance ? static_cast<int>(GameManager::instance->enemies.size()) : -1;
}

float WavesManager::GetLevelPower() const { return LevelPower(powerLevels, levelNumber); }

void WavesManager::GenerateWave(int lvl, int wave) {
  levelNumber = lvl;
  waveNumber = wave;
  powerWave = WavePower(powerLevels, constUpPowerWave, lvl, wave);
  EnemiesManager* em = EnemiesManager::instance;
  if (!em) return;
  em->EnsureScaled();
  em->SetLevelTanks(static_cast<float>(lvl));
  em->CalculateTankLimits(powerWave, lvl, wave);
}

std::vector<EnemyInfo*> WavesManager::GetAvailableEnemies() {
  std::vector<EnemyInfo*> out;
  if (EnemiesManager* em = EnemiesManager::instance)
    for (int i : AvailableEnemies(em->enemies, levelNumber, waveNumber)) out.push_back(&em->enemies[size_t(i)]);
  return out;
}

std::vector<EnemyInfo> WavesManager::GetWaveEnemies(std::vector<EnemyInfo*>& list) {
  std::vector<EnemyInfo> out;
  EnemiesManager* em = EnemiesManager::instance;
  if (!em) return out;
  std::vector<int> candidates;
  for (EnemyInfo* e : list) candidates.push_back(static_cast<int>(e - em->enemies.data()));
  for (int i : DrawWave(em->enemies, candidates, powerWave, gameObject().engine().random()))
    out.push_back(em->enemies[size_t(i)]);
  list.clear();
  for (int c : candidates) list.push_back(&em->enemies[size_t(c)]);
  return out;
}

void WavesManager::StartWave() {
  GenerateWave(levelNumber, waveNumber);
  SuperWaveSpawner::currentWaveIndex = waveNumber - 1;
  indexRespawn = 0;
  respawnes.clear();
  for (NewRespawnEnemies* r : gameObject().engine().FindObjectsOfType<NewRespawnEnemies>()) respawnes.push_back(r);
  std::vector<EnemyInfo*> candidates = GetAvailableEnemies();
  generateEnemies = GetWaveEnemies(candidates);
  if (currentWaveAnimator) currentWaveAnimator->SetTrigger("Show");
  if (currentWaveText) currentWaveText->text = "WAVE " + std::to_string(waveNumber);
  AddEnemy();
}

namespace {
// The record's numbers on one enemy. Health and reload as the record says; the damage
// through the enemy's own factor (scaled over authored), since its projectile template
// is shared by every enemy of the kind on every level.
void ApplyEnemyInfo(EnemyTank& enemy, const EnemyInfo& info) {
  enemy.startHealth = static_cast<int>(info.health);
  enemy.currentHealth = enemy.startHealth;
  if (info.shootPerSecond > 0) enemy.reloadDuration = 1.0f / info.shootPerSecond;
  if (info.baseDamage > 0) enemy.damageMultiplier *= info.damage / info.baseDamage;
}
}  // namespace

void WavesManager::AddEnemy() {
  if (!respawnes.empty() && indexRespawn < static_cast<int>(respawnes.size()) && !generateEnemies.empty()) {
    EnemyInfo info = generateEnemies.front();
    generateEnemies.erase(generateEnemies.begin());
    NewRespawnEnemies* at = respawnes[size_t(indexRespawn)].get();
    if (info.prefab && at) {
      Vector3 p = at->GetStartPosition();
      p.y = info.prefab->transform().position().y;
      if (EnemyTank* enemy = Instantiate(*info.prefab, p, info.prefab->transform().rotation())) {
        ApplyEnemyInfo(*enemy, info);
        ++spawnedEnemies;
      }
    } else {
      Log::Warning("enemy name = " + info.name + "     prefab = " +
                   (info.prefab ? info.prefab->gameObject().name : std::string("null")));
    }
    indexRespawn = (indexRespawn + 1) % static_cast<int>(respawnes.size());
    Invoke("AddEnemy", intervalBetweenTanks);
    return;
  }
  // The wave's spawning is over.
  const int before = waveNumber;
  ++waveNumber;
  if (before < maxWaves) {
    CancelInvoke("StartWave");
    Invoke("StartWave", delayNextWaveAfterLastEnemySpawn);
    Log::Info("StartWave 1 variant = " + std::to_string(waveNumber));
  }
  // A last wave that brought nobody (or whose enemies all fell while it spawned) is won
  // here: no death would come to report it.
  const int count = LiveEnemies();
  if (count >= 0) TryEndLevel(count);
}

void WavesManager::CheckEndWaveEnemies(int count) {
  if (count <= 0 && generateEnemies.empty() && maxWaves >= waveNumber) {
    CancelInvoke("StartWave");
    Invoke("StartWave", delayNextWaveAfterLastEnemyDead);
    Log::Info("StartWave 2 variant = " + std::to_string(waveNumber));
  }
}

bool WavesManager::EndAddedEnemiesToThisLevel() const { return waveNumber > maxWaves && generateEnemies.empty(); }

void WavesManager::TryEndLevel(int count) {
  if (levelEnded || count > 0 || !EndAddedEnemiesToThisLevel()) return;
  levelEnded = true;
  Log::Info("END LEVEL");
  if (BattleMenu* menu = BattleMenu::instance) menu->ShowWin();
}

}  // namespace ts
