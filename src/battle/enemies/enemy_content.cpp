/*
 * Reads the enemy JSON files into EnemyDef records. LoadEnemyContent gathers the known projectile
 * ids and sound names, LoadEnemyTemplates walks the folder in sorted order and refuses duplicate
 * ids, and ParseEnemy checks a single file. Parsing settles the kind first, because the kind
 * decides which keys are allowed and which extra values are read at the end.
 */
#include "battle/enemies/enemy_content.h"

#include <algorithm>
#include <map>

#include "battle/weapons/weapon_content.h"
#include "content/json_reader.h"
#include "platform/audio/audio_clip.h"

namespace ts {

// These strings are what a file writes under "kind", since ParseEnemy compares against them.
// Changing one makes existing files that use it fail to load.
const char* EnemyKindName(EnemyKind k) {
  switch (k) {
    case EnemyKind::SimpleTank: return "SimpleTankEnemy";
    case EnemyKind::SniperTank: return "SniperTankEnemy";
    case EnemyKind::FastAndSmall: return "FastAndSmallEnemyTank";
    case EnemyKind::Melee: return "MeleeEnemyTank";
    case EnemyKind::Missile: return "MissileEnemyTank";
    case EnemyKind::DamageDealer: return "DamageDealerEnemyTank";
    case EnemyKind::DamageDealerArena: return "DamageDealerEnemyTankArena";
    case EnemyKind::DynamiteTruck: return "DynamiteTruckEnemy";
    case EnemyKind::General: return "GeneralEnemyTank";
    case EnemyKind::GeneralArena: return "GeneralEnemyTankArena";
    case EnemyKind::ChargeBoss: return "ChargeBoss";
    case EnemyKind::Artemis: return "ArtemisTankEnemy";
  }
  return "?";
}

// ParseEnemy searches this list, so a new kind must be added here as well as to the enum and to
// EnumKindName's switch before a file can name it.
const std::vector<EnemyKind>& AllEnemyKinds() {
  static const std::vector<EnemyKind> v = {
      EnemyKind::SimpleTank, EnemyKind::SniperTank,    EnemyKind::FastAndSmall,      EnemyKind::Melee,
      EnemyKind::Missile,    EnemyKind::DamageDealer,  EnemyKind::DamageDealerArena, EnemyKind::DynamiteTruck,
      EnemyKind::General,    EnemyKind::GeneralArena,  EnemyKind::ChargeBoss,
      EnemyKind::Artemis};
  return v;
}

namespace {

EnemyDef ParseEnemy(const JsonNode& n, const std::vector<std::string>& projectileIds,
                    const std::vector<std::string>& soundNames) {
  EnemyDef d;
  d.file = n.file();
  d.id = n["id"].Name();
  const std::string kind = n["kind"].Name();
  bool known = false;
  std::string names;
  // The loop does not stop at a match because it also collects all the names for the error
  // message.
  for (EnemyKind k : AllEnemyKinds()) {
    if (kind == EnemyKindName(k)) {
      d.kind = k;
      known = true;
    }
    names += (names.empty() ? "\"" : ", \"") + std::string(EnemyKindName(k)) + "\"";
  }
  if (!known) n["kind"].Fail("one of " + names);

  // Keys shared by the kinds. A new key has to be added to a list here as well as read below, or
  // files that use it are refused.
  std::vector<std::string> allowed = {"id", "kind", "startHealth", "damageMultiplier", "reloadDuration", "attackRadius",
                                      "deadExpirience", "weight", "turretRotationSpeed", "koefIncomeDamage", "bullet",
                                      "shootSound", "soundVolume", "agent", "body", "model"};
  switch (d.kind) {
    case EnemyKind::SniperTank: allowed.push_back("chargeTime"); break;
    case EnemyKind::FastAndSmall:
      allowed.push_back("burstBulletsQuantity");
      allowed.push_back("burstBulletsInterval");
      break;
    case EnemyKind::Melee:
      allowed.push_back("laserDamage");
      allowed.push_back("shootTime");
      allowed.push_back("laserColor");
      break;
    case EnemyKind::DamageDealer:
    case EnemyKind::DamageDealerArena: allowed.push_back("shotgunBullet"); break;
    // Falls through so that the arena general accepts its own key plus all those of the plain
    // general. The reading switch further down does the same.
    case EnemyKind::GeneralArena: allowed.push_back("smallGunShot"); [[fallthrough]];
    case EnemyKind::General:
      allowed.push_back("mainGunBullet");
      allowed.push_back("displayName");
      allowed.push_back("mainGunCD");
      allowed.push_back("maxSlaves");
      break;
    case EnemyKind::ChargeBoss:
      for (const char* k : {"shotgunBullet", "displayName", "chargeSkill", "minesSkill", "chargeInRowCount", "artBullet",
                            "artilleryCooldown"})
        allowed.push_back(k);
      break;
    case EnemyKind::Artemis:
      for (const char* k : {"displayName", "gunDeploymentTime", "minAttackRaduis", "runawaySpeed"}) allowed.push_back(k);
      break;
    default: break;
  }
  // Checked before any optional value is read: a misspelt optional key would otherwise go
  // unnoticed and its default be used, for example a wrong "soundVolume" playing at 1.
  n.AllowOnly(allowed, "a " + kind + " template");

  d.startHealth = n["startHealth"].Int(1, 1000000);
  d.damageMultiplier = n.Has("damageMultiplier") ? n["damageMultiplier"].Float(0, 100) : 1;
  d.reloadDuration = n["reloadDuration"].Float(0.05f, 60);
  d.attackRadius = n["attackRadius"].Float(1, 200);
  d.deadExpirience = n["deadExpirience"].Int(0, 1000000);
  d.weight = n["weight"].Int(1, 1000000);
  d.turretRotationSpeed = n.Has("turretRotationSpeed") ? n["turretRotationSpeed"].Float(1, 3600) : 360;
  d.koefIncomeDamage = n.Has("koefIncomeDamage") ? n["koefIncomeDamage"].Float(0, 10) : 1;
  // Returns the id only if it is among the known projectiles, so a wrong reference stops the load
  // with its place in the file, rather than showing up later when the template is built.
  auto projectile = [&](const JsonNode& b) {
    std::string id = b.Name();
    if (std::find(projectileIds.begin(), projectileIds.end(), id) == projectileIds.end())
      b.Fail("a projectile id of data/weapons (not '" + id + "')");
    return id;
  };
  auto sound = [&](const JsonNode& s) {
    std::string name = s.Name();
    if (std::find(soundNames.begin(), soundNames.end(), name) == soundNames.end())
      s.Fail("a built-in sound name (not '" + name + "')");
    return name;
  };
  // "bullet" is in the shared key list, so the melee tank has to refuse it here. Its record keeps
  // an empty bullet, which the template builder takes as no projectile. Other kinds must name one.
  if (d.kind == EnemyKind::Melee) {
    if (n.Has("bullet")) n["bullet"].Fail("no projectile: the melee tank burns with its laser");
  } else {
    d.bullet = projectile(n["bullet"]);
  }
  // Without this key the sound name stays empty and nothing is checked.
  if (auto s = n.Optional("shootSound")) d.shootSound = sound(*s);
  d.soundVolume = n.Has("soundVolume") ? n["soundVolume"].Float(0, 1) : 1;

  // The agent object needs at least a speed; its other values fall back to the defaults given
  // here.
  JsonNode a = n["agent"];
  a.AllowOnly({"speed", "acceleration", "angularSpeed", "stoppingDistance"});
  d.agentSpeed = a["speed"].Float(0.1f, 50);
  d.agentAcceleration = a.Has("acceleration") ? a["acceleration"].Float(0.1f, 200) : 8;
  d.agentAngularSpeed = a.Has("angularSpeed") ? a["angularSpeed"].Float(1, 3600) : 120;
  d.agentStoppingDistance = a.Has("stoppingDistance") ? a["stoppingDistance"].Float(0, 50) : 1;

  // Without "body" the collider keeps the record's default size of 2 by 1.4 by 2.8. The size is
  // not derived from the model's scale, so a scaled model needs its own.
  if (auto b = n.Optional("body")) {
    b->AllowOnly({"size"});
    d.bodySize = (*b)["size"].Vec3();
    if (!(d.bodySize.x > 0.2f && d.bodySize.y > 0.2f && d.bodySize.z > 0.2f && d.bodySize.x < 20 && d.bodySize.z < 20))
      (*b)["size"].Fail("a collider size of 0.2 to 20 each way");
  }
  JsonNode m = n["model"];
  m.AllowOnly({"body", "tracks", "gun", "accent", "scale", "gunLength", "barrels", "armour"});
  d.model.body = m["body"].ColorValue();
  // Only the body colour is required; the other colours keep the defaults of EnemyModelDef when
  // left out.
  if (m.Has("tracks")) d.model.tracks = m["tracks"].ColorValue();
  if (m.Has("gun")) d.model.gun = m["gun"].ColorValue();
  if (m.Has("accent")) d.model.accent = m["accent"].ColorValue();
  d.model.scale = m.Has("scale") ? m["scale"].Float(0.3f, 4) : 1;
  d.model.gunLength = m.Has("gunLength") ? m["gunLength"].Float(0.2f, 6) : 1.6f;
  d.model.barrels = m.Has("barrels") ? m["barrels"].Int(1, 3) : 1;
  d.model.armour = m.Bool("armour", false);

  // Reads the values that belong to one kind. The cases must match the key lists above; for other
  // kinds these fields simply keep their defaults.
  switch (d.kind) {
    case EnemyKind::SniperTank: d.chargeTime = n["chargeTime"].Float(0.5f, 10); break;
    case EnemyKind::FastAndSmall:
      d.burstBulletsQuantity = n["burstBulletsQuantity"].Float(0, 50);
      d.burstBulletsInterval = n["burstBulletsInterval"].Float(0.01f, 2);
      break;
    case EnemyKind::Melee:
      d.laserDamage = n["laserDamage"].Int(0, 100000);
      d.shootTime = n["shootTime"].Float(0.05f, 10);
      if (n.Has("laserColor")) d.laserColor = n["laserColor"].ColorValue();
      break;
    case EnemyKind::DamageDealer:
    case EnemyKind::DamageDealerArena: d.shotgunBullet = projectile(n["shotgunBullet"]); break;
    case EnemyKind::GeneralArena: d.smallGunShot = sound(n["smallGunShot"]); [[fallthrough]];
    case EnemyKind::General:
      d.mainGunBullet = projectile(n["mainGunBullet"]);
      // 0 would fire the main gun every frame.
      d.mainGunCD = n["mainGunCD"].Float(0.1f, 60);
      d.maxSlaves = n["maxSlaves"].Int(0, 50);
      d.displayName = n.String("displayName", "");
      break;
    case EnemyKind::ChargeBoss:
      d.shotgunBullet = projectile(n["shotgunBullet"]);
      d.artBullet = projectile(n["artBullet"]);
      d.chargeSkill = n["chargeSkill"].Name();
      d.minesSkill = n["minesSkill"].Name();
      d.chargeInRowCount = n["chargeInRowCount"].Int(1, 10);
      d.artilleryCooldown = n["artilleryCooldown"].Float(1, 600);
      d.displayName = n.String("displayName", "");
      break;
    case EnemyKind::Artemis:
      d.gunDeploymentTime = n["gunDeploymentTime"].Float(0.1f, 10);
      d.minAttackRaduis = n["minAttackRaduis"].Float(0, 100);
      // Compares with attackRadius, which must already be read. Equal values are refused as well:
      // 8 and 8 would leave no distance between the inner and outer edge.
      if (d.minAttackRaduis >= d.attackRadius) n["minAttackRaduis"].Fail("an inner edge below attackRadius");
      d.runawaySpeed = n["runawaySpeed"].Float(0.1f, 50);
      d.displayName = n.String("displayName", "");
      break;
    default: break;
  }
  return d;
}

}  // namespace

std::vector<EnemyDef> LoadEnemyTemplates(const std::filesystem::path& contentDir,
                                         const std::vector<std::string>& projectileIds,
                                         const std::vector<std::string>& soundNames) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = contentDir / "enemies";
  // A missing folder is not an error by itself: it leaves the list empty and ends in the same
  // message as a folder without JSON files.
  if (std::filesystem::is_directory(dir))
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory iteration has no fixed order. Sorting makes the order of the records, and which of
  // two duplicates gets reported, the same on each run.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw ContentError("enemies/", "", "at least one enemy template (enemies/*.json)");
  std::vector<EnemyDef> out;
  for (const auto& f : files) {
    JsonNode root = LoadJsonFile(f, "enemies/" + f.filename().string());
    EnemyDef d = ParseEnemy(root, projectileIds, soundNames);
    // Compares with the files already read, so the later file by name is blamed and the message
    // points to the earlier one. Ids must be unique because templates are registered under them.
    for (const EnemyDef& o : out)
      if (o.id == d.id) root["id"].Fail("an id not used by another template ('" + d.id + "' is in " + o.file + ")");
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<EnemyDef> LoadEnemyContent(const std::filesystem::path& contentDir) {
  // The weapons are loaded first because their projectile ids are what the enemies' references are
  // checked against.
  WeaponContent weapons = LoadWeaponContent(contentDir);
  std::vector<std::string> projectiles, sounds;
  for (const ProjectileDef& p : weapons.projectiles) projectiles.push_back(p.id);
  for (const SynthRecipe& r : BuiltinRecipes()) sounds.push_back(r.name);
  return LoadEnemyTemplates(contentDir, projectiles, sounds);
}

}  // namespace ts
