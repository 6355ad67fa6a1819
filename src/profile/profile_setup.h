#pragma once
// Creates the long-lived profile objects from authored content: the tank catalogue, the
// passive-skill catalogue and the profile (which loads the save files at once).
#include "platform/engine.h"
#include "profile/hero_tanks_manager.h"
#include "profile/passive_skills_manager.h"
#include "profile/player_manager.h"
#include "profile/profile_content.h"

namespace ts {

struct ProfileObjects {
  HeroTanksManager* tanks = nullptr;
  PassiveSkillsManager* passiveSkills = nullptr;
  PlayerManager* player = nullptr;  // nullptr when another profile already exists
};

/// Catalogues first, so the profile finds them when it sorts the garage.
ProfileObjects CreateProfileObjects(Engine& engine, const ProfileContent& content);

}  // namespace ts
