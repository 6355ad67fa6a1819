#pragma once
// The base of every active skill. A skill sits on its tank's object (the hero holds two
// in `skillSlots`), carries what the skill buttons and the garage show, its cooldown and
// how it is aimed, and does its work in SkillMain. Readiness comes back through a
// delayed call, so the cooldown runs in game time and stands still during a pause.
#include <map>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/engine.h"

namespace ts {

class BaseTank;
class EnemyTank;
class HeroTank;
class HeroParams;

enum class TypeActivateSkill : int { Tap = 0, Direction = 1, Area = 2 };

class BaseSkill : public Behaviour<BaseSkill> {
 public:
  /// The skill's name in the skill content ("RepairSkill"): the name of the skill's own
  /// object where each skill has one. The skills share the hull's object here, so the
  /// name is kept on the skill; empty for skills made in code.
  std::string skillName;
  std::string title;
  std::string description;
  float cooldown = 1;  // seconds of game time after a use
  std::string icon;
  std::string iconLarge;
  std::string telegraphSprite;
  TypeActivateSkill typeActivate = TypeActivateSkill::Tap;
  bool isReady = true;
  /// Fired by an enemy's own logic: readiness and cooldown are not applied.
  bool isEnemy = false;
  std::shared_ptr<const AudioClip> skillSound;
  float soundVolume = 1;
  /// Successful activations since this copy was made (for run reports).
  int activations = 0;

  /// The tank the skill sits on (the hero, or an enemy such as a boss that fires it with
  /// `isEnemy` set); nullptr when it is gone or the skill sits on no tank.
  BaseTank* Owner() const;
  /// The owner when it is the hero, else nullptr.
  HeroTank* HeroOwner() const;
  /// The owner when it is an enemy, else nullptr.
  EnemyTank* EnemyOwner() const;

  /// The finger vector (x, y) becomes (x, 0, y) for SkillMain. False, doing nothing,
  /// while cooling down or once the hero is dead.
  bool Activate(Vector2 distance2);
  /// The skill's work; aimed skills get the finger vector on the ground, length <= 1.
  virtual void SkillMain(Vector3 distance);
  virtual void ReadyToUse();
  void ResetCooldown();

 protected:
  /// The hero owner's parameters, or nullptr.
  HeroParams* OwnerParams() const;
  void PlaySkillSound() const;
};

/// Activations of hero skills since the last ResetHeroSkillActivations (each battle's
/// skill templates reset it), for run reports.
int HeroSkillActivations();
void ResetHeroSkillActivations();
/// The same, per skill title.
const std::map<std::string, int>& HeroSkillActivationsByTitle();
/// The same, per skill name of the skill content ("MineSkill"; the title for a skill
/// made in code).
const std::map<std::string, int>& HeroSkillActivationsByName();
/// The per-skill counts as a run report's word: " skill_uses=MineSkill:2,RepairSkill:1"
/// in name order, " skill_uses=none" when no skill was used.
std::string SkillUsesResultKey();

}  // namespace ts
