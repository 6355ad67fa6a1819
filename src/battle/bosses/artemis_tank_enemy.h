#pragma once
// The Artemis: a mobile artillery piece that keeps a band of distance to the target. It
// drives forwards or backwards without turning about (the hull is turned by its own code,
// slower the faster it drives), approaches when the target is too far, flees when it is
// too close, sidesteps when the target is behind it, and deploys its gun when the target
// is in the band, lobbing strikes that land where the target is heading. While the gun
// is up the band's outer edge reaches √1.6 times as far.
//
// The band's outer edge is kept as two values, stowed and deployed, and set from them,
// never scaled in place, so no sequence of deploys, stows and disorientations can leave
// it enlarged.
#include <array>

#include "battle/enemies/enemy_tank.h"

namespace ts {

class ArtemisTankEnemy : public Behaviour<ArtemisTankEnemy, EnemyTank> {
 public:
  // --- authored
  float gunDeploymentTime = 1.5f;
  float minAttackRaduis = 8;
  float runawaySpeed = 6;
  Ref<Transform> gunCarriage;
  Ref<Transform> shellContainer;
  Ref<GameObject> shellPrefab;  // a spent shell case (a rigid body)
  std::array<Ref<Transform>, 2> wheels;

  // --- state
  float sqrAttakRadius = 0;  // the band's outer edge, squared, as it stands now
  float sqrMinAttackRaduis = 0;
  float stowedSqrRadius = 0, deployedSqrRadius = 0;
  float telegraphTiming = 1;
  float rideSpeed = 0;
  bool isGunDeployed = false;
  bool isGunDeploying = false;
  bool isPlayerInAttackRadius = false, isPlayerTooClose = false, isPlayerInWaitingDistance = false,
       isPlayerTooFarAway = false, isPlayerInBlindZone = false;
  Vector3 headingToPlayer;
  /// The last animation trigger ("deployGun", "hideGun", "shoot") and counters for
  /// reports, tests and the bot.
  std::string lastTrigger;
  int shots = 0, deployments = 0, stowings = 0, sidesteps = 0, flights = 0;

  static constexpr float kDeployedBand = 1.6f;   // on the squared outer edge
  static constexpr float kWaitingMargin = 400;   // squared distance beyond the edge
  static constexpr float kMaxLinger = 5;         // seconds the gun stays up for a target just outside
  static constexpr float kBlindZone = 120;       // degrees off the hull's forward
  static constexpr float kRunAwayRange = 30;

  /// Degrees per second the hull turns at speed `v`: 180 when still, 54 from 10 on.
  static float HullTurnRate(float v);

  void Start() override;
  void Update() override;
  void Disorient() override;
  void UpdateDistanceToPlayer();
  void GetCloserToPlayer();
  void RunAway();
  bool RunAwayFromPlayer(float range, Vector3& point) const;
  Vector3 EmergencyRun() const;
  void TakeUpPositionRotate();
  void DeployGun();
  void GunDeployed();
  void HideGun();
  void GunHided();
  void InitialActivation();
  void Shoot();
  BaseBullet* ArtilleryShoot();
  /// Seconds the flight waits: remaining path ÷ speed within [0.5, 3] (0.5 when either is
  /// not a usable number).
  static float FleeWait(float remaining, float speed);

  static constexpr MethodEntry<ArtemisTankEnemy> kMethods[] = {{"GunDeployed", &ArtemisTankEnemy::GunDeployed},
                                                              {"GunHided", &ArtemisTankEnemy::GunHided},
                                                              {"InitialActivation", &ArtemisTankEnemy::InitialActivation}};

 private:
  Sequence PassiveState();
  Sequence ActiveState();
  int AreaMask() const;
};

}  // namespace ts
