#pragma once
// What the drop bonuses show while they act: auras and shells that follow the hero for
// as long as a bonus runs, one-shot bursts (heal, experience, level-up), the frost on
// frozen enemies and the fire rain.
//
// Overlapping pickups of one kind share one look: a second pickup while the first runs
// holds the same aura (it pops to show the refresh) and the aura goes with the last of
// them, so a look never doubles up and never outlives its bonus. Everything runs in game
// time, so a paused battle freezes the looks with the bonuses.
#include <memory>
#include <optional>
#include <string>

#include "battle/rewards/rewards_content.h"
#include "platform/engine.h"
#include "platform/render/material.h"

namespace ts {

class AudioClip;
class BaseTank;

/// Keeps the object on its target's position (and, with followRotation, its rotation)
/// after every frame; destroys the object once the target is gone.
class StickToTarget : public Behaviour<StickToTarget> {
 public:
  Ref<Transform> target;
  bool followRotation = false;
  /// Off: without a target the object just stays (a reused effect waiting for its next use).
  bool destroyWithTarget = true;
  void LateUpdate() override;
};

/// A bonus's look that lasts while the bonus runs, shared by the running pickups of its
/// kind (see the file comment). Lives on an object that follows the hero or its muzzle.
class BonusAura : public Behaviour<BonusAura> {
 public:
  std::string key;       // the bonus kind it shows
  int holders = 0;       // running pickups showing it
  bool ending = false;   // released by the last holder: fading out
  Ref<Transform> shell;  // breathes and spins
  Ref<Transform> ring;   // spins on the ground
  float pulse = 0, spin = 0, ringSpin = 0;
  /// The hero's material while the aura stands (none: the hero keeps its own).
  std::shared_ptr<Material> tint;
  Ref<BaseTank> tinted;
  float fadeSeconds = 0.35f;

  void Hold();
  void Release();
  void Update() override;
  void OnDestroy() override;

  /// The standing aura of `key`, or nullptr.
  static BonusAura* Find(const std::string& key);
  /// Holds the standing aura of the prefab's kind, or makes one from `prefab` following
  /// `target`. The hero's body gets the aura's tint.
  static BonusAura* Show(const GameObject& prefab, Transform& target, BaseTank* body, bool onMuzzle);

 private:
  void RestoreTint();
  float popUntil_ = -1;
  float fadeFrom_ = -1;
  Vector3 shellScale_{1, 1, 1};
};

/// A one-shot effect that lives `seconds` and then goes. Played again while it still
/// shows (a second heal pickup), it restarts instead of adding a second copy.
class BonusBurst : public Behaviour<BonusBurst> {
 public:
  std::string key;
  float seconds = 2;
  /// Made once and played again at each use (the level-up moment) instead of made and
  /// destroyed: a battle's own objects then come and go exactly as without it.
  bool reused = false;
  void Start() override;
  void Restart();
  void Vanish();

  static constexpr MethodEntry<BonusBurst> kMethods[] = {
      {"Vanish", &BonusBurst::Vanish},
  };
  /// Restarts the live burst of the prefab's kind on `follow`, or makes one following it
  /// (none: standing at `at`).
  static BonusBurst* Play(const GameObject& prefab, Transform* follow, Vector3 at);
  /// Plays a reused burst (see `reused`) on `follow`.
  void PlayOn(Transform& follow);
  /// A reused burst made from `prefab` into the scene, silent until PlayOn.
  static BonusBurst* MakeReused(const GameObject& prefab);
};

/// The frost on a frozen enemy: it grows over the tank and follows it for `duration`
/// seconds, then comes off the tank (Separate) and melts away in one more second.
class FrostbiteFXController : public Behaviour<FrostbiteFXController> {
 public:
  float duration = 6;
  float offset = 0.6f;  // how far it sinks while melting
  bool separated = false;
  Ref<BaseTank> tank;
  std::shared_ptr<Material> iceMat;

  void Start() override;
  void Separate();
  /// A fresh freeze of a tank that still wears frost: its time starts again.
  void Refresh(float newDuration);
  Sequence Icing();
  Sequence Melting();

  static constexpr MethodEntry<FrostbiteFXController> kMethods[] = {
      {"Separate", &FrostbiteFXController::Separate},
  };
  /// The frost standing on the tank's object, or nullptr.
  static FrostbiteFXController* On(GameObject& tankObject);
  /// The same among `standing` (the frosts found once for many tanks).
  static FrostbiteFXController* On(GameObject& tankObject, const std::vector<FrostbiteFXController*>& standing);
};

/// The visual fire rain: passes of shells falling on navigation-mesh points near the hero.
class FireRainFXSpawner : public Behaviour<FireRainFXSpawner> {
 public:
  Ref<GameObject> prefab;  // a FireRainShell
  int passes = 3;
  int attempts = 20;
  /// The pickup whose end takes the rain away (the latest fire-rain pickup).
  Ref<Component> owner;
  int shellsSpawned = 0;

  void Start() override;
  /// Starts the passes again (a second pickup while it rains).
  void Restart();
  Sequence Rain();
  /// A point of the navigation mesh near the hero: up to 10 tries.
  static std::optional<Vector3> PointNearHero();
};

/// One falling fire shell: drops from above its point and bursts where it lands.
class FireRainShell : public Behaviour<FireRainShell> {
 public:
  float fallHeight = 14;
  float fallSpeed = 26;
  Ref<GameObject> impact;  // a BonusBurst template
  std::shared_ptr<const AudioClip> sound;
  float volume = 0.2f;
  void Start() override;
  void Update() override;

 private:
  Vector3 ground_;
  Vector3 drift_;
};

/// The look templates of one content (made once per engine and content).
struct BonusLookTemplates {
  const BonusLookDef* def = nullptr;
  Ref<GameObject> burst;      // BonusBurst
  Ref<GameObject> aura;       // BonusAura
  Ref<GameObject> nova;       // Freeze: the ring out to its reach
  Ref<GameObject> frostbite;  // Freeze: FrostbiteFXController
  Ref<GameObject> rain;       // FireRain: FireRainFXSpawner
};

/// The templates of the look of `kind` (nullptr-filled when the content has no look).
BonusLookTemplates BuildBonusLook(Engine& engine, const RewardsContent& content, const std::string& kind);
/// An effect of the content as a one-shot template (BonusBurst), or nullptr.
GameObject* BuildRewardsBurst(Engine& engine, const RewardsContent& content, const std::string& effectId,
                              const std::string& key, float seconds, bool unscaled);

}  // namespace ts
