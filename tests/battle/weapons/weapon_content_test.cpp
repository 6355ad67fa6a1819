// The authored weapon files: what the shipped data holds, and the errors a broken file
// gets (file, JSON path, what was expected).
#include "battle/weapons/weapon_content.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "battle/weapons/guns.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/engine_settings.h"
#include "platform/physics/layers.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/exec.h"

namespace ts::testing {
namespace {

// Feeds the weapon parser three small JSON documents that refer to one another, changes one
// passage per case, and compares the resulting error text with the expected file, path and reason.
// The fixture tests then build templates from the shipped data inside an engine and check them
// against definitions parsed afresh from the same directory. A last test runs the program itself
// on a broken copy of that data. In the parser cases text flows from Replace through ErrorOf,
// where an empty result means the content was accepted.
const std::vector<std::string> kLayers = {"Default", "Hero", "Enemies", "EnemyBullets", "BulletHero"};

// The three documents form a chain: gun G fires projectile B, and B names the effect Sparks.
// Unchanged they must parse, so that each case breaks exactly one value or link. Cases quote
// passages of this text literally, one of them including the line break and indent between damage
// and startSpeed, so changing the layout here means changing the cases too.
const char* kEffects = R"({"effects": {"Sparks": {"particles": [
  {"burst": 5, "lifetime": 0.2, "speed": 3, "size": 0.1, "startColor": "#ffffff", "endColor": "#ff000000"}]}}})";
const char* kProjectiles = R"({"projectiles": {"B": {"class": "BaseBullet", "layer": "BulletHero", "damage": 5,
  "startSpeed": 10, "radiusAttack": 20, "explosionFX": "Sparks", "collider": {"radius": 0.2},
  "look": {"kind": "bullet", "color": "#ffffff", "size": 0.1}}}})";
const char* kGuns = R"({"guns": {"G": {"class": "OneGun", "bullet": "B", "energyOneShoot": 45,
  "reloadDuration": 0.3, "iconGun": "g", "gunModel": {"barrels": 1, "length": 1, "width": 0.2, "color": "#333333"}}}})";

// Changes the first occurrence only. A passage that is not found fails the test and gives the text
// back unchanged.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE does not stop the function, and std::string::replace throws out_of_range when given
  // npos, hence the second check.
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Parsing the JSON and checking the content both happen inside the try, so an error from either
// step comes back as text. An exception of another type passes through and fails the calling test.
std::string ErrorOf(const std::string& effects, const std::string& projectiles, const std::string& guns) {
  try {
    ParseWeaponContent(ParseJson(effects, "weapons/effects.json"), ParseJson(projectiles, "weapons/projectiles.json"),
                       ParseJson(guns, "weapons/guns.json"), kLayers, {"Untagged", "Missile"});
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

TEST(WeaponContent, ABrokenEntryNamesFileAndPath) {
  // The baseline has to be accepted first; otherwise an error below could come from the shared
  // documents and not from the edit of the case.
  EXPECT_EQ(ErrorOf(kEffects, kProjectiles, kGuns), "");
  struct Case {
    const char* what;
    int file;  // 0 effects, 1 projectiles, 2 guns
    const char* from;
    const char* to;
    const char* message;
  };
  // Each message is searched for as a substring, so a case may leave out the file name or the end
  // of the text. Two cases depend on links between files: the Gauss gun finds projectile B, but B
  // is a BaseBullet and so is the wrong class, and renaming gun G to Sparks collides with the
  // effect of that id, because effects, projectiles and guns share one set of ids.
  const Case cases[] = {
      {"wrong type", 1, R"("damage": 5)", R"("damage": "five")",
       "weapons/projectiles.json: at /projectiles/B/damage: expected an integer, found string"},
      {"missing key", 1, R"("startSpeed": 10,)", "",
       "weapons/projectiles.json: at /projectiles/B: expected a member \"startSpeed\""},
      {"negative speed", 1, R"("startSpeed": 10)", R"("startSpeed": -3)",
       "weapons/projectiles.json: at /projectiles/B/startSpeed: expected a number in 0..1000, found -3"},
      {"zero speed of a flying bullet", 1, R"("startSpeed": 10)", R"("startSpeed": 0)",
       "at /projectiles/B/startSpeed: expected a speed above 0 for a BaseBullet"},
      {"negative damage", 1, R"("damage": 5)", R"("damage": -1)",
       "weapons/projectiles.json: at /projectiles/B/damage: expected an integer in 0..1000000, found -1"},
      {"unknown projectile", 2, R"("bullet": "B")", R"("bullet": "Nope")",
       "weapons/guns.json: at /guns/G/bullet: expected a projectile id of weapons/projectiles.json, found \"Nope\""},
      {"unknown gun class", 2, R"("class": "OneGun")", R"("class": "LaserGun")",
       "weapons/guns.json: at /guns/G/class: expected a gun class"},
      {"a key of another class", 2, R"("reloadDuration": 0.3,)", R"("reloadDuration": 0.3, "countBullets": 4,)",
       "weapons/guns.json: at /guns/G/countBullets: expected one of the known members"},
      {"unknown tag", 1, R"("layer": "BulletHero")", R"("layer": "BulletHero", "tag": "Rocket")",
       "weapons/projectiles.json: at /projectiles/B/tag: expected a tag of physics.json"},
      {"unknown layer", 1, R"("layer": "BulletHero")", R"("layer": "Bullets")",
       "weapons/projectiles.json: at /projectiles/B/layer: expected a layer of physics.json"},
      {"unknown effect", 1, R"("explosionFX": "Sparks")", R"("explosionFX": "Boom")",
       "weapons/projectiles.json: at /projectiles/B/explosionFX: expected an effect id"},
      {"unknown sound", 2, R"("iconGun": "g",)", R"("iconGun": "g", "shootSound": "pew",)",
       "weapons/guns.json: at /guns/G/shootSound: expected a built-in sound"},
      {"negative effect size", 0, R"("size": 0.1)", R"("size": -0.1)",
       "weapons/effects.json: at /effects/Sparks/particles/0/size: expected a number in"},
      {"gauss gun with a plain bullet", 2, R"("class": "OneGun")", R"("class": "GaussCannonGun")",
       "weapons/guns.json: at /guns/G/bullet: expected a GaussBullet projectile"},
      {"enemy missile without a top speed", 1, R"("class": "BaseBullet")", R"("class": "EnemyHomingMissile")",
       "at /projectiles/B: expected a member \"maxSpeed\""},
      {"enemy missile with top speed 0", 1, R"("class": "BaseBullet")",
       R"("class": "EnemyHomingMissile", "maxSpeed": 0)", "at /projectiles/B/maxSpeed: expected a number in"},
      {"enemy missile with launch speed 0", 1, R"("class": "BaseBullet", "layer": "BulletHero", "damage": 5,
  "startSpeed": 10)", R"("class": "EnemyHomingMissile", "maxSpeed": 8, "layer": "BulletHero", "damage": 5,
  "startSpeed": 0)", "at /projectiles/B/startSpeed: expected a speed above 0 for a EnemyHomingMissile"},
      {"an id used twice", 2, R"("G": {)", R"("Sparks": {)",
       "weapons/guns.json: at /guns/Sparks: expected an id not used by another effect, projectile or gun"},
  };
  for (const Case& c : cases) {
    // Fresh copies for every case keep edits from piling up. Only the document numbered by c.file
    // is changed; the other two stay valid.
    std::string files[3] = {kEffects, kProjectiles, kGuns};
    files[c.file] = Replace(files[c.file], c.from, c.to);
    std::string err = ErrorOf(files[0], files[1], files[2]);
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
  }
}

class ShippedWeapons : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Configuring comes before the templates are built, so the authored layer names can be
    // resolved. A fatal failure in SetUp also makes GoogleTest skip the test body, which would
    // otherwise work with missing templates.
    ASSERT_TRUE(ConfigureEngine(*engine, ContentDir()));
    LoadWeaponTemplates(*engine, ContentDir());
  }
};

TEST_F(ShippedWeapons, EveryGunKindAndProjectileClassIsAuthored) {
  WeaponContent c = LoadWeaponContent(ContentDir());
  std::set<std::string> guns, bullets;
  for (const GunDef& g : c.guns) guns.insert(g.cls);
  for (const ProjectileDef& p : c.projectiles) bullets.insert(p.cls);
  // The loop runs from the supported classes to the data, so a class that no authored entry uses
  // fails here. Several entries of one class collapse into one set element and do no harm.
  for (const std::string& k : GunClasses()) EXPECT_TRUE(guns.count(k)) << "no gun of kind " << k;
  for (const std::string& k : ProjectileClasses()) EXPECT_TRUE(bullets.count(k)) << "no projectile of class " << k;

  // Built: every id has its template, and a gun's template is of its kind.
  EXPECT_EQ(GunTemplateIds().size(), c.guns.size());
  // Equal counts complement the lookups below: those show that each definition has a template,
  // these that no surplus templates exist.
  EXPECT_EQ(ProjectileTemplateIds().size(), c.projectiles.size());
  EXPECT_EQ(EffectTemplateIds().size(), c.effects.size());
  for (const GunDef& g : c.guns) {
    BaseGun* t = FindGunTemplate(g.id);
    ASSERT_NE(t, nullptr) << g.id;
    // The class name only has to occur within the type name, so a longer, qualified type name
    // passes too.
    EXPECT_NE(std::string(t->typeName()).find(g.cls), std::string::npos) << g.id << " is a " << t->typeName();
    // Compares addresses: the gun must point at the registered projectile template itself, not at
    // an equal copy.
    EXPECT_EQ(t->bulletPrefab.get(), FindProjectileTemplate(g.bullet)) << g.id;
  }
  for (const ProjectileDef& p : c.projectiles) {
    BaseBullet* b = FindProjectileTemplate(p.id);
    ASSERT_NE(b, nullptr) << p.id;
    EXPECT_EQ(b->gameObject().layer(), LayerMask::NameToLayer(p.layer)) << p.id;
    EXPECT_EQ(b->damage, p.damage) << p.id;
    // The explosion effect is optional, and an empty id has no template to compare with.
    if (!p.explosionFX.empty()) {
      EXPECT_EQ(b->explosionFX.get(), FindEffectTemplate(p.explosionFX)) << p.id;
    }
  }
  EXPECT_EQ(FindGunTemplate("Nope"), nullptr);
  // The engine's lookup by template name and the catalogue's lookup by id must lead to the same
  // object.
  EXPECT_EQ(engine->GetTemplate(WeaponTemplateName("Cannon")), &FindGunTemplate("Cannon")->gameObject());
}

// Contrasts two ways to give a tank a gun. MountGun makes a separate object and parents it to the
// tank, while AddGunCopy puts the gun component on the tank object itself. In the first case the
// copy keeps pointing at the shared projectile template.
TEST_F(ShippedWeapons, AMountedGunIsALiveCopyOnItsHolder) {
  GameObject* tank = engine->CreateObject("Tank");
  BaseGun* g = MountGun("Shotgun", *tank);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->gameObject().isTemplate());
  EXPECT_EQ(g->transform().parent(), &tank->transform());
  EXPECT_EQ(g->bulletPrefab.get(), FindGunTemplate("Shotgun")->bulletPrefab.get()) << "still the shared template";
  BaseGun* beside = AddGunCopy(*FindGunTemplate("GrenadeLauncher"), *tank);
  ASSERT_NE(dynamic_cast<GrenadeLaucher*>(beside), nullptr);
  EXPECT_EQ(&beside->gameObject(), tank);
  EXPECT_EQ(MountGun("Nope", *tank), nullptr);
}

TEST(WeaponContentCli, ContentCheckStopsAtABrokenWeaponFile) {
  TempDir dir;
  std::filesystem::copy(std::string(TREADSTORM_SOURCE_DIR) + "/data", dir.path(), std::filesystem::copy_options::recursive);
  std::string path = (dir.path() / "weapons" / "guns.json").string();
  std::string text;
  {
    // The inner scope closes the reader before the same file is opened for writing.
    std::ifstream in(path);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream truncates the file and closes at the end of the statement, so the edited
  // text is on disk before the program starts.
  std::ofstream(path) << Replace(text, R"("bullet": "HeroPellet")", R"("bullet": "Pellet")");
  // Standard error is merged into standard output, so the message is found whichever stream
  // carries it.
  ExecResult r = Exec("TREADSTORM_CONTENT_DIR=" + dir.path().string() + " " + TREADSTORM_BINARY + " content check 2>&1");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("weapons/guns.json: at /guns/Shotgun/bullet: expected a projectile id"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace ts::testing
