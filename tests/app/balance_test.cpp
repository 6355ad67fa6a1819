// The balance band of the first levels: the bot with the first tank, levels 1-3, seeds
// 1-4, full battles. Measured when the band was set (levels 1-3 x seeds 1-10): 30 of 30
// won, battles of 55-71 game seconds (median 60-64 per level), the hero left with 26-50
// of its 50 health (mean about 45). The band is wider than that spread so that only a
// real change of the content moves a run out of it:
//   - winnable: at least 9 of the 12 battles won;
//   - not trivial: a median battle of at least 30 game seconds, and enemies that land
//     hits (the hero's mean health left at most 98 % of the most any battle left).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/sim_runner.h"
#include "platform/files.h"
#include "tests/support/app_run.h"

namespace ts {
namespace {

TEST(Balance, TheBotWinsTheFirstLevelsWithTheFirstTankButNotTrivially) {
  ::ts::testing::TempDir dir;
  auto r = ::ts::testing::RunTreadstorm("sim --levels 1-3 --seeds 4 --jobs 2 --out " + dir.path().string());
  ASSERT_EQ(r.code, 0) << r.out;
  std::istringstream csv(ReadFile(dir.path() / "sim.csv").value_or(""));
  std::string line;
  std::getline(csv, line);  // header
  int battles = 0, wins = 0, maxHealth = 0;
  double health = 0;
  std::vector<double> seconds;
  while (std::getline(csv, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, ',');) f.push_back(cell);
    ASSERT_GE(f.size(), 7u) << line;
    ++battles;
    wins += f[3] == "win";
    seconds.push_back(std::stod(f[4]));
    health += std::stoi(f[6]);
    maxHealth = std::max(maxHealth, std::stoi(f[6]));
  }
  ASSERT_EQ(battles, 12) << r.out;
  EXPECT_GE(wins, 9) << "the bot won " << wins << " of 12 battles of levels 1-3: the first levels got too hard";
  EXPECT_GE(Median(seconds), 30) << "median battle " << Median(seconds) << " s: the first levels got trivial";
  EXPECT_LE(health / battles, 0.98 * maxHealth) << "the enemies of levels 1-3 hardly hit the hero any more";
}

}  // namespace
}  // namespace ts
