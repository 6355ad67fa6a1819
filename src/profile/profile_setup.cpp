/*
 * Creates three engine objects, two catalogues and the player profile, and returns pointers to the
 * managers in use. Each manager is added to an inactive object, given its content and then
 * activated, with the catalogues ahead of the player.
 */
#include "profile/profile_setup.h"

namespace ts {

ProfileObjects CreateProfileObjects(Engine& engine, const ProfileContent& content) {
  ProfileObjects out;
  // Each object is filled while inactive: its Awake (which may load files) sees the data.
  GameObject* cat = engine.CreateObject("HeroTanksManager");
  cat->SetActive(false);
  out.tanks = cat->AddComponent<HeroTanksManager>();
  out.tanks->SetContent(content.catalogue, content.prices, content.chests);
  cat->SetActive(true);

  GameObject* ps = engine.CreateObject("PassiveSkillsManager");
  ps->SetActive(false);
  out.passiveSkills = ps->AddComponent<PassiveSkillsManager>();
  out.passiveSkills->passiveSkills = content.passiveSkills;
  ps->SetActive(true);

  GameObject* pm = engine.CreateObject("PlayerManager");
  pm->SetActive(false);
  auto* player = pm->AddComponent<PlayerManager>();
  player->inventory = content.newPlayer.inventory;
  player->garage = content.newPlayer.garage;
  player->levels = content.levels;
  pm->SetActive(true);
  // A player that did not become the instance is reported as null, so the caller can tell that its
  // new-player data is not in use.
  out.player = PlayerManager::instance == player ? player : nullptr;
  // The catalogues differ from the player here: if another manager holds the instance, that one is
  // returned, and the content set above stays with the component created here.
  if (HeroTanksManager::instance != out.tanks) out.tanks = HeroTanksManager::instance;
  if (PassiveSkillsManager::instance != out.passiveSkills) out.passiveSkills = PassiveSkillsManager::instance;
  return out;
}

}  // namespace ts
