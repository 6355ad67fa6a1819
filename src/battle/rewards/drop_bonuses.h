#pragma once
// Pickups that dying enemies leave behind, the weapon box, the panel of running bonuses
// and the battle chest.
//
// DropBonusesManager is the battle's rewards hook: an enemy's death hands it the
// experience (for HeroExperience) and the drop roll. A pickup waits until the hero
// drives over it, then acts at once and, for the timed kinds, undoes itself after its
// duration of game time, so a paused battle pauses every bonus with it.
#include <memory>
#include <string>
#include <vector>

#include "battle/core/base_game_element.h"
#include "battle/core/battle_events.h"
#include "battle/rewards/rewards_content.h"
#include "platform/engine.h"
#include "platform/sequence.h"
#include "platform/ui/graphic.h"

namespace ts {

class FrostbiteFXController;

class AudioClip;
class EnemyTank;
class BonusAura;
class FireRainFXSpawner;
class HeroTank;
class HeroParams;
class MeshRenderer;
class PanelActiveBonuses;

class BaseDropBonus : public Behaviour<BaseDropBonus, BaseGameElement> {
 public:
  TypeDropBonus typeBonus = TypeDropBonus::FireBullets;
  Ref<Collider> coll;
  bool isActivate = false;
  float duration = 0;
  /// Seconds of the bonus still to run once picked up (counts down to 0).
  float timeActive = 0;
  /// Turns the look about the vertical axis (degrees per second), so it reads as a pickup.
  float spinSpeed = 90;
  std::shared_ptr<const AudioClip> pickUpSound;
  float pickUpVolume = 1;
  /// The kind's icon sprite and badge colour (pickup top and panel indicator).
  std::string icon = "marker";
  Color iconColor = Color::white();
  /// What the bonus shows while it runs (a BonusAura template) and once on pickup (a
  /// BonusBurst template); either may be missing.
  Ref<GameObject> auraPrefab;
  bool auraOnMuzzle = false;
  Ref<GameObject> burstPrefab;
  bool burstAtPickup = false;
  /// The aura this pickup holds while it runs.
  Ref<BonusAura> aura;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void UpdateFrame() override;
  /// The live pickups, in the order FindObjectsOfType gives them, from a list they keep
  /// themselves (a bot looks for pickups every frame).
  static std::vector<BaseDropBonus*> All(const Engine& engine);
  void OnTriggerEnter(Collider& other) override;
  /// Picks the bonus up as the hero's touch does; false when it already was.
  bool PickUp();

  virtual void Activate() {}
  virtual void Deactivate();

  static constexpr MethodEntry<BaseDropBonus> kMethods[] = {
      {"Deactivate", &BaseDropBonus::Deactivate},
  };

 protected:
  static HeroTank* Hero();
  static HeroParams* Params();
  /// Lets go of the aura (once): the end of the bonus.
  void ReleaseLook();

 private:
  void ShowLook();
  bool released_ = false;
  Ref<Transform> look_;  // the body that spins
};

class AttackSpeedDropBonus : public Behaviour<AttackSpeedDropBonus, BaseDropBonus> {
 public:
  void Activate() override;
  void Deactivate() override;
  /// The hero's energy refill before the first of overlapping attack-speed bonuses.
  static inline EngineValue<float> savedEnergyRecovery{100};
};

class DoubleDamageDropBonus : public Behaviour<DoubleDamageDropBonus, BaseDropBonus> {
 public:
  float factor = 5;
  void Activate() override;
  void Deactivate() override;
};

class ExpirienceDropBonus : public Behaviour<ExpirienceDropBonus, BaseDropBonus> {
 public:
  int countExp = 40;
  void Start() override;
  void Activate() override;
  void Deactivate() override {}
};

class FireBulletsDropBonus : public Behaviour<FireBulletsDropBonus, BaseDropBonus> {};

class FireRainDropBonus : public Behaviour<FireRainDropBonus, BaseDropBonus> {
 public:
  int damage = 5;
  float dotDuration = 3, dotInterval = 0.5f;
  float radius = 100;
  /// Fire-rain passes made so far (one a second).
  int passes = 0;
  /// The visual rain (a FireRainFXSpawner template) and the one this pickup runs.
  Ref<GameObject> fxSpawner;
  Ref<FireRainFXSpawner> spawner;
  void Activate() override;
  void Deactivate() override;

 private:
  Sequence Rain();
};

class FreezeDropBonus : public Behaviour<FreezeDropBonus, BaseDropBonus> {
 public:
  float radius = 100;
  int frozen = 0;  // enemies frozen by the pickup
  /// The ring running out to the reach, and the frost put on each frozen enemy.
  Ref<GameObject> novaPrefab;
  Ref<GameObject> frostbitPrefab;
  void Start() override;
  void Activate() override;
  void Deactivate() override { isActivate = false; }

 private:
  /// `standing`: the frosts in the scene when the nova went off.
  void Frost(EnemyTank& enemy, const std::vector<FrostbiteFXController*>& standing);
};

class GunBoxDropBonus : public Behaviour<GunBoxDropBonus, BaseDropBonus> {
 public:
  /// Weapon template id; empty: drawn from the level's weapon table on the first frame.
  std::string gun;
  Ref<Image> iconGunMaterial;
  /// The carried gun's model lying on the box, so each gun reads from above.
  Ref<MeshRenderer> iconGunModel;
  void Start() override;
  void SetGun(const std::string& value);
  void Activate() override;
  void Deactivate() override { isActivate = false; }
};

class RepairDropBonus : public Behaviour<RepairDropBonus, BaseDropBonus> {
 public:
  float koefRepair = 0.3f;
  void Start() override;
  void Activate() override;
};

class ReturnBulletsDropBonus : public Behaviour<ReturnBulletsDropBonus, BaseDropBonus> {
 public:
  void Start() override;
  void Activate() override;
  void Deactivate() override;
  static inline EngineValue<int> running{0};
};

class ShieldImmortalDropBonus : public Behaviour<ShieldImmortalDropBonus, BaseDropBonus> {
 public:
  void Start() override;
  void Activate() override;
  void Deactivate() override;
  static inline EngineValue<int> running{0};
};

class SlowTimeDropBonus : public Behaviour<SlowTimeDropBonus, BaseDropBonus> {
 public:
  float koefSlowTime = 0.5f;
  void Start() override;
  void LateUpdate() override;
  void Activate() override;
  void Deactivate() override;
};

/// One indicator of the panel: a bar that empties as its bonus runs out.
class ActiveBonus : public Behaviour<ActiveBonus, BaseGameElement> {
 public:
  Ref<Image> percentageBar;
  Ref<BaseDropBonus> bonus;
  Ref<PanelActiveBonuses> panel;
  void UpdateFrame() override;
};

class PanelActiveBonuses : public Behaviour<PanelActiveBonuses> {
 public:
  std::vector<Ref<ActiveBonus>> bonuses;
  float cellHeight = 70;
  float scrollSpeed = 250;
  void Update() override;
  void AddBonus(BaseDropBonus& bonus);
  void DelBonus(ActiveBonus* indicator);
};

class ChestInGame : public Behaviour<ChestInGame> {
 public:
  float idleDuration = 1;
  float destroyAfterOpenDuration = 4;
  Ref<Transform> lid;
  std::shared_ptr<const AudioClip> dropSound;
  bool opened = false;
  int goldPiles = 0;

  void Start() override;
  void Open();
  void DropGold();

  static constexpr MethodEntry<ChestInGame> kMethods[] = {
      {"Open", &ChestInGame::Open},
      {"DropGold", &ChestInGame::DropGold},
  };
};

/// The drop bonuses of the running battle. On a kill (core/battle_events.h) it places the
/// battle chest the wave spawner decided on (order chest) and rolls a drop bonus where
/// the enemy died (order drops).
class DropBonusesManager : public Behaviour<DropBonusesManager> {
 public:
  static inline EngineSlot<DropBonusesManager> instance;

  struct BonusInfo {
    int weight = 0;
    Ref<GameObject> bonus;
  };
  struct WeaponInfo {
    int weight = 0;
    std::string gun;
  };

  std::vector<BonusInfo> dropBonuses;
  Ref<GameObject> gunBoxPrefab;
  std::vector<WeaponInfo> dropWeapons;
  Ref<GameObject> chestInGamePrefab_;
  int weightDropBonuses = 1;
  int weightDropWeapons = 0;
  int percentageDropBonus = 10;
  Ref<PanelActiveBonuses> panelActiveBonuses;
  std::vector<Ref<BaseDropBonus>> activeBonuses;

  // Counts of this battle, for run reports.
  int drops = 0;      // pickups left on the field
  int pickedUp = 0;   // pickups the hero took
  int chests = 0;     // battle chests placed

  DropBonusesManager() = default;
  DropBonusesManager(const DropBonusesManager& o);
  void Awake() override;
  void OnDestroy() override;

  /// Experience for the hero (from a pickup); nothing once the hero is dead.
  void AddExp(int experience);
  /// The roll of a drop bonus at `position`.
  void GenerateDropBonus(Vector3 position);
  /// The battle chest placed on the field, or nullptr when there is none.
  const GameObject* chestInGamePrefab() const;

  void AddBonus(BaseDropBonus& bonus);
  BaseDropBonus* GetActiveBonus(TypeDropBonus type) const;
  const WeaponInfo* GetRandomGun() const;
  const BonusInfo* GetRandomBonus() const;

  /// The weighted pick: index of the chosen row, -1 for none. Weights of 0 or less never
  /// win; `draw` is the integer drawn from [0, total).
  static int WeightedIndex(const std::vector<int>& weights, int draw);
  static int WeightTotal(const std::vector<int>& weights);

 private:
  EventSubscription chestOnKill_, dropOnKill_;
};

/// Builds the pickup and chest templates of a level (once per engine) and the manager
/// and panel of the running battle scene.
DropBonusesManager* BuildDropBonuses(Engine& engine, const RewardsContent& content, const std::string& nameScene);
/// The template of one bonus row (made on first use), with the kind's look from
/// `content` when given.
GameObject* BonusTemplate(Engine& engine, const BonusDef& def, const std::string& key,
                          const RewardsContent* content = nullptr);

}  // namespace ts
