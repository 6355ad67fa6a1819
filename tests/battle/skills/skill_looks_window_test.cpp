// The distant skills as a player sees them: in a window on a private X server, each
// skill's look (mines and their rings, the strafing run, the wave, the charge's shield,
// the blinding aura) changes the picture round the hero while it runs,
// and the skill button shows the skill's name. SKILL_LOOKS_DIR=folder keeps the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

TEST(SkillLooksWindow, EachDistantSkillShowsWhileItRuns) {
  XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  struct Case {
    const char* tank;
    const char* button;
    int after;      // frames from the press to the picture
    int minPixels;  // changed pixels in the battle area at least
  } cases[] = {
      {"Tank2", "ButtonSkill2", 20, 300},   // mines behind the hero with their rings
      {"Tank4", "Q-right", 70, 300},        // the strafing run, aimed across the screen
      {"Tank6", "ButtonSkill2", 8, 40},     // the wave ahead of the hero (a thin front)
      {"Tank8", "ButtonSkill1", 14, 300},   // the charge's shield
      {"Tank10", "ButtonSkill1", 12, 1500}, // the blinding aura's ring and burst
  };
  TempDir dir;
  const char* keep = std::getenv("SKILL_LOOKS_DIR");
  const std::filesystem::path out = keep ? std::filesystem::path(keep) : dir.path();
  for (const Case& c : cases) {
    const std::string tag = std::string(c.tank) + "-" + c.button;
    SCOPED_TRACE(tag);
    const std::string a = (out / (tag + "-before.png")).string(), b = (out / (tag + "-during.png")).string();
    // Both pictures well after the battle's loading, which a busy machine stretches over
    // more frames; the "before" one just ahead of the press.
    const int press = 120;
    // A button pressed as a finger would at its centre, or Q held while D aims it right.
    const std::string act = std::string(c.button) == "Q-right"
                                ? std::to_string(press - 2) + " key down d\n" + std::to_string(press - 1) + " key down q\n" +
                                      std::to_string(press) + " key up q\n" + std::to_string(press) + " key up d\n"
                                : std::to_string(press) + " press " + c.button + "\n";
    const std::string script = WriteText(dir, tag + ".txt",
                                         std::to_string(press - 4) + " screenshot " + a + "\n" + act + std::to_string(press + c.after) +
                                             " screenshot " + b + "\n" + std::to_string(press + c.after + 1) + " quit\n");
    ExecResult r = RunTreadstorm("play --level 5 --pilot idle --tank " + std::string(c.tank) +
                                     " --seed 5 --no-sound --data-dir " + (dir.path() / tag).string() + " --script " + script,
                                 WindowEnv(x.display()));
    if (r.out.find("cannot open a window") != std::string::npos)
      GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << r.out;
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(ResultNumber(ResultKeys(r.out, "play"), "skills"), 1) << r.out;
    PngImage before(a), during(b);
    ASSERT_TRUE(before.ok()) << before.error();
    ASSERT_TRUE(during.ok()) << during.error();
    // The battle area between the top bar and the buttons, clear of the buttons' reload
    // shade (bottom-left origin).
    const int changed = during.DiffInRect(before, 0, 150, 860, 450, 40);
    EXPECT_GT(changed, c.minPixels) << "the skill leaves (almost) nothing on screen";
  }
}

}  // namespace
}  // namespace ts::testing
