// One emitter schema for every effect file: the same emitter reads the same in a battle
// effect and in a weapon effect, a broken one is named by file and JSON path, and both
// builders give the particle system the same values.
#include <gtest/gtest.h>

#include "battle/core/battle_builders.h"
#include "battle/core/battle_content.h"
#include "battle/weapons/weapon_content.h"
#include "battle/weapons/weapon_looks.h"
#include "content/emitter_content.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

const char* kEmitter =
    R"({"burst": 6, "rate": 30, "duration": 0.5, "looping": true, "lifetime": 0.8, "speed": 3, "size": 0.5,
        "endSize": 0.1, "startColor": "#ffffff", "endColor": "#ff000000", "shape": "cone", "coneAngle": 30})";

BattleEffectDef BattleEffect(const std::string& emitter) {
  return ParseEffect(ParseJson(R"({"emitters": [)" + emitter + "]}", "battle.json"));
}
EffectDef WeaponEffect(const std::string& emitter) {
  return ParseEffectDef("Sparks", ParseJson(R"({"particles": [)" + emitter + "]}", "weapons/effects.json"));
}

TEST(EmitterSchema, BattleAndWeaponEffectsReadAnEmitterAlike) {
  EmitterDef a = BattleEffect(kEmitter).emitters.at(0);
  EmitterDef b = WeaponEffect(kEmitter).particles.at(0);
  for (const EmitterDef* e : {&a, &b}) {
    EXPECT_EQ(e->burst, 6);
    EXPECT_FLOAT_EQ(e->rate, 30);
    EXPECT_FLOAT_EQ(e->duration, 0.5f);
    EXPECT_TRUE(e->looping);
    EXPECT_FLOAT_EQ(e->size, 0.5f);
    EXPECT_FLOAT_EQ(e->endSize, 0.1f);
    EXPECT_EQ(e->shape, "cone");
    EXPECT_FLOAT_EQ(e->coneAngle, 30);
  }
}

TEST(EmitterSchema, ABadEmitterIsNamedByFileAndPath) {
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  struct Case {
    const char* from;
    const char* to;
    const char* at;        // JSON path under the emitter
    const char* expected;
  };
  const Case cases[] = {
      {R"("rate": 30)", R"("rate": 2001)", "/rate", "a number in 0..2000"},
      {R"("duration": 0.5)", R"("emitDuration": 0.5)", "/emitDuration", "one of the known members"},
      {R"("lifetime": 0.8, )", "", "", "a member \"lifetime\""},
      {R"("shape": "cone")", R"("shape": "cube")", "/shape", "a particle shape"},
      {R"("burst": 6, "rate": 30)", R"("burst": 0, "rate": 0)", "", "\"burst\" or \"rate\" above 0"},
      {R"("endSize": 0.1)", R"("endSize": -1)", "/endSize", "a number in 0..50"},
  };
  for (const Case& c : cases) {
    std::string bad = replace(kEmitter, c.from, c.to);
    for (int file = 0; file < 2; ++file) {
      std::string where = file == 0 ? std::string("battle.json: at /emitters/0") + c.at
                                    : std::string("weapons/effects.json: at /particles/0") + c.at;
      try {
        if (file == 0) BattleEffect(bad);
        else WeaponEffect(bad);
        ADD_FAILURE() << c.to << " was accepted";
      } catch (const ContentError& e) {
        std::string what = e.what();
        EXPECT_EQ(what.rfind(where + ": expected ", 0), 0u) << what;
        EXPECT_NE(what.find(c.expected), std::string::npos) << what;
      }
    }
  }
}

class EmitterBuilders : public EngineFixture {};

// Both builders turn the authored end size (world units) into the system's factor, and
// size the particle cap to a looping emitter's overlapping bursts.
TEST_F(EmitterBuilders, BattleAndWeaponEffectsBuildTheSameSystem) {
  GameObject* battle = BuildEffectTemplate(*engine, "BattleFX", BattleEffect(kEmitter));
  GameObject* weapon = engine->CreateTemplate("WeaponFX");
  BuildEffectLook(*engine, *weapon, WeaponEffect(kEmitter));
  for (GameObject* root : {battle, weapon}) {
    auto systems = root->GetComponentsInChildren<ParticleSystem>(true);
    ASSERT_EQ(systems.size(), 1u) << root->name;
    const ParticleSystem& ps = *systems[0];
    EXPECT_FLOAT_EQ(ps.startSize, 0.5f);
    EXPECT_FLOAT_EQ(ps.endSizeFactor, 0.2f);
    EXPECT_FLOAT_EQ(ps.duration, 0.5f);
    EXPECT_EQ(ps.emission.burstCount, 6);
    EXPECT_EQ(ps.shape, ParticleShape::Cone);
    // 0.8 s particles see three bursts of 6 (one every 0.5 s) and 0.8 s of 30 a second.
    EXPECT_GE(ps.maxParticles, 3 * 6 + 24);
  }
}

}  // namespace
}  // namespace ts::testing
