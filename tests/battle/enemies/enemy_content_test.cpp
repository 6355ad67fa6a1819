// The enemy templates' files: every kind is known, and a broken template names its file,
// JSON path and what was expected.
#include "battle/enemies/enemy_content.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "content/json_reader.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// A template that loads as it stands. Each case below swaps one fragment of this text, so the
// spacing inside the fragments has to match it exactly.
const char* kGeneral = R"({"id": "G", "kind": "GeneralEnemyTank", "startHealth": 100, "reloadDuration": 1,
  "attackRadius": 15, "deadExpirience": 10, "weight": 10, "bullet": "Shell", "mainGunBullet": "Shell",
  "mainGunCD": 2, "maxSlaves": 3, "agent": {"speed": 2}, "model": {"body": "#ffffff"}})";

// Swaps the first occurrence only. A fragment that isn't found fails the test and leaves the text
// as it was, so a case that no longer fits the template can't go unnoticed.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Returns the loader's message for one template file, or an empty string when it loads. The ids
// Shell and Pellet and the sound "shot" are the only ones the loader is told of, so "Nope" counts
// as unknown.
std::string ErrorOf(const std::string& text) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "enemies");
  // The stream is a temporary: it is closed at the end of this statement, so the file is complete
  // on disk before the loader opens it.
  std::ofstream(dir.path() / "enemies" / "g.json") << text;
  try {
    LoadEnemyTemplates(dir.path(), {"Shell", "Pellet"}, {"shot"});
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

TEST(EnemyContent, ABrokenTemplateNamesFileAndPath) {
  // The unchanged text must load first; otherwise an error in a case below could come from the
  // template and not from the swap.
  EXPECT_EQ(ErrorOf(kGeneral), "");
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"a main gun firing every frame", R"("mainGunCD": 2)", R"("mainGunCD": 0)",
       "enemies/g.json: at /mainGunCD: expected a number in 0.1..60, found 0"},
      {"no main gun shell", R"("mainGunBullet": "Shell")", R"("mainGunBullet": "Nope")",
       "at /mainGunBullet: expected a projectile id of data/weapons (not 'Nope')"},
      {"a negative escort", R"("maxSlaves": 3)", R"("maxSlaves": -1)", "at /maxSlaves: expected an integer in 0..50"},
      {"the arena variant's sound on the plain one", R"("maxSlaves": 3)", R"("maxSlaves": 3, "smallGunShot": "shot")",
       "at /smallGunShot: expected one of the known members"},
      {"the arena variant without its sound", R"("GeneralEnemyTank")", R"("GeneralEnemyTankArena")",
       "at /: expected a member \"smallGunShot\""},
      {"a spray without pellets", R"("GeneralEnemyTank")", R"("DamageDealerEnemyTank")",
       "at /mainGunBullet: expected one of the known members"},
      {"an unknown kind", R"("GeneralEnemyTank")", R"("BossTank")",
       "at /kind: expected one of \"SimpleTankEnemy\""},
  };
  for (const Case& c : cases) {
    const std::string err = ErrorOf(Replace(kGeneral, c.from, c.to));
    // Compared as a part of the message, so a case needs to give only the words that tell it
    // apart.
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
  }
}

// Every kind the game has is a kind a template may name, and the shipped content uses
// each of them.
TEST(EnemyContent, ShippedTemplatesUseEveryKind) {
  std::set<EnemyKind> used;
  for (const EnemyDef& d : LoadEnemyContent(ContentDir())) used.insert(d.kind);
  // An expectation and not an assertion, so one run lists all the kinds that lack a template.
  for (EnemyKind k : AllEnemyKinds()) EXPECT_TRUE(used.count(k)) << EnemyKindName(k) << " has no template";
}

}  // namespace
}  // namespace ts::testing
