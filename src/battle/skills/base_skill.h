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

  /// The finger vector (x, y) becomes (x, 0, y) for SkillMain. False, doing nothing,
  /// while cooling down or once the hero is dead.
  bool Activate(Vector2 distance2);
  /// The skill's work; aimed skills get the finger vector on the ground, length <= 1.
  virtual void SkillMain(Vector3 distance);
  virtual void ReadyToUse();
  void ResetCooldown();

 protected:
  /// The tank the skill sits on (the hero); nullptr when it is gone or not a hero.
  HeroTank* Owner() const;
  HeroParams* OwnerParams() const;
  void PlaySkillSound() const;
};

/// Activations of hero skills since the last ResetHeroSkillActivations (each battle's
/// skill templates reset it), for run reports.
int HeroSkillActivations();
void ResetHeroSkillActivations();
/// The same, per skill title.
const std::map<std::string, int>& HeroSkillActivationsByTitle();

}  // namespace ts
