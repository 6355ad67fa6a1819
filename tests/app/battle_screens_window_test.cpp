// The battle screen as a new player sees it, in a real window on a private X server:
// the first battle's controls hint and the firing badge, a mouse click on the field that
// leaves firing on, the perk window's cards clear of the skill buttons, and Escape in the
// perk window closing it without the pause coming up.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/files.h"
#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

/// Mean brightness (0..255) of a rectangle, from the top left.
double Brightness(const PngImage& img, int x, int y, int w, int h) {
  double sum = 0;
  int n = 0;
  for (int j = y; j < y + h; j += 2)
    for (int i = x; i < x + w; i += 2) {
      const Rgb p = img.At(i, j);
      sum += (p.r + p.g + p.b) / 3.0;
      ++n;
    }
  return n ? sum / n : 0;
}

/// Pixels of a rectangle given from the top left that satisfy `pred`.
int Count(const PngImage& img, int x, int y, int w, int h, const std::function<bool(Rgb)>& pred) {
  return img.CountInRect(x, img.height() - y - h, w, h, pred);
}

TEST(BattleScreensWindow, HintBadgeMouseClickPerkCardsAndEscapeAsAPlayerSeesThem) {
  XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  TempDir dir;
  auto shot = [&](const char* name) { return (dir.path() / name).string(); };
  const std::string script = WriteText(dir, "player.txt",
                                       "30 screenshot " + shot("start.png") + "\n"
                                       "40 mouse down 960 360\n"
                                       "42 mouse up 960 360\n"
                                       "50 screenshot " + shot("clicked.png") + "\n"
                                       "60 press ButtonHintClose\n"
                                       "70 screenshot " + shot("nohint.png") + "\n"
                                       "80 key down l\n"
                                       "81 key up l\n"
                                       "100 screenshot " + shot("perks.png") + "\n"
                                       "110 key down escape\n"
                                       "111 key up escape\n"
                                       "130 screenshot " + shot("later.png") + "\n"
                                       "131 quit\n");
  ExecResult r = RunTreadstorm("play --level 3 --tank Tank1 --seed 5 --no-sound --width 1280 --height 720 --data-dir " +
                                   (dir.path() / "d").string() + " --script " + script,
                               WindowEnv(x.display()));
  if (r.out.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << r.out;
  ASSERT_EQ(r.code, 0) << r.out;
  PngImage start(shot("start.png")), clicked(shot("clicked.png")), nohint(shot("nohint.png")),
      perks(shot("perks.png")), later(shot("later.png"));
  for (const PngImage* p : {&start, &clicked, &nohint, &perks, &later}) ASSERT_TRUE(p->ok()) << p->error();

  // The firing badge's dot (bottom left of the attack area) is green: firing, also after
  // a mouse click on the field.
  auto green = [](Rgb p) { return p.g > 170 && p.r < 140 && p.b < 140; };
  EXPECT_GT(Count(start, 596, 676, 28, 22, green), 40) << "AUTO-FIRE at the start";
  EXPECT_GT(Count(clicked, 596, 676, 28, 22, green), 40) << "a mouse click on the field stopped firing";

  // The controls hint under the enemy counter: its yellow title and frame go with it.
  auto yellow = [](Rgb p) { return p.r > 120 && p.g > 95 && p.b < 100 && p.r > p.b + 60; };
  const int hintShown = Count(start, 16, 96, 520, 214, yellow);
  const int hintGone = Count(nohint, 16, 96, 520, 214, yellow);
  EXPECT_GT(hintShown, hintGone + 300) << "the first battle shows the controls hint: " << hintShown << " -> " << hintGone;

  // The perk window: the first card's yellow highlight above the skill buttons' corner,
  // nothing of it in that corner.
  const int cardBefore = Count(nohint, 170, 90, 320, 290, yellow);
  const int cardOpen = Count(perks, 170, 90, 320, 290, yellow);
  EXPECT_GT(cardOpen, cardBefore + 600) << "the perk window opened: " << cardBefore << " -> " << cardOpen;
  EXPECT_LT(Count(perks, 880, 400, 400, 320, yellow), Count(nohint, 880, 400, 400, 320, yellow) + 200)
      << "a card over the skill buttons";

  // Escape: the perk window closes ("later") and no pause panel dims the field.
  const double field = Brightness(nohint, 440, 300, 400, 200);
  EXPECT_LT(Brightness(perks, 440, 300, 400, 200), field * 0.7) << "the perk window dims the field";
  EXPECT_GT(Brightness(later, 440, 300, 400, 200), field * 0.8) << "after Escape nothing dims the field";
  EXPECT_LT(Count(later, 170, 90, 320, 290, yellow), cardBefore + 300) << "the perk window stayed";
}

}  // namespace
}  // namespace ts::testing
