// A save that fails: the changed files stay due and go with the next save as one change
// (the disk never holds a later file beside an earlier one), a warning stays on screen
// until a save succeeds, and a run that ends with changes unsaved exits with an error.
#include <gtest/gtest.h>

#include <sstream>

#include "app/run_support.h"
#include "platform/ui/graphic.h"
#include "profile/profile_commit.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

class SaveFailure : public ProfileFixture {
 protected:
  void TearDown() override {
    SetCommitFaultHook(nullptr);
    ProfileFixture::TearDown();
  }
  /// Every change of the files fails while `full` is set, as on a full disk.
  void DiskFull(bool full) {
    if (full) SetCommitFaultHook([](CommitStep s, const std::filesystem::path&) { return s == CommitStep::Stage; });
    else SetCommitFaultHook(nullptr);
  }
  std::string Warning() {
    GameObject* w = engine->Find("SaveWarning");
    if (!w || !w->activeInHierarchy()) return "";
    Text* t = w->GetComponentInChildren<Text>();
    return t ? t->text : "";
  }
};

TEST_F(SaveFailure, AFailedChangeIsSavedWholeWithTheNextOne) {
  PlayerManager& pm = Start();
  pm.IncGold(1);
  pm.CompleteLevel(1);  // both files on disk
  const int gold = pm.inventory.gold;
  DiskFull(true);
  {
    // A win: gold and the level together. It fails.
    PlayerManager::Change change(pm);
    pm.IncGold(100);
    pm.CompleteLevel(2);
  }
  EXPECT_TRUE(pm.HasUnsavedChanges());
  EXPECT_NE(pm.saveError().find("cannot save"), std::string::npos) << pm.saveError();
  EXPECT_EQ(Warning().rfind("progress is not being saved: cannot save", 0), 0u) << Warning();
  Frames(2);
  EXPECT_NE(Warning(), "") << "the warning stays";
  DiskFull(false);
  // A later change of the inventory alone takes the due progress with it.
  int records = 0;
  SetCommitFaultHook([&](CommitStep s, const std::filesystem::path&) { return records += s == CommitStep::WriteRecord, false; });
  pm.IncGold(5);
  SetCommitFaultHook(nullptr);
  EXPECT_EQ(records, 1) << "one change of both files";
  EXPECT_FALSE(pm.HasUnsavedChanges());
  EXPECT_EQ(pm.saveError(), "");
  EXPECT_EQ(Warning(), "");
  PlayerManager& again = Restart();
  EXPECT_EQ(again.inventory.gold, gold + 105);
  EXPECT_EQ(again.GetCountCompleteLevels(), 2);
}

// While the disk stays full nothing partial lands: a one-file change after a failed
// two-file one fails as a whole too, and the files on disk stay the earlier state.
TEST_F(SaveFailure, NoPartOfAFailedChangeReachesTheDisk) {
  PlayerManager& pm = Start();
  pm.IncGold(1);
  pm.CompleteLevel(1);
  const int gold = pm.inventory.gold;
  // Only the progress file cannot be written: a change with it fails, one without works.
  SetCommitFaultHook([](CommitStep s, const std::filesystem::path& p) {
    return s == CommitStep::Stage && p.filename() == "GameProgress.gd.new";
  });
  {
    PlayerManager::Change change(pm);
    pm.IncGold(100);
    pm.CompleteLevel(2);
  }
  pm.IncGold(7);  // would succeed alone; it carries the due progress and fails with it
  EXPECT_TRUE(pm.HasUnsavedChanges());
  std::ostringstream err;
  EXPECT_EQ(WithProfileSaved(0, err), 1) << "a run ending with unsaved changes fails";
  EXPECT_NE(err.str().find("the profile could not be saved: cannot save"), std::string::npos) << err.str();
  SetCommitFaultHook(nullptr);
  PlayerManager& again = Restart();
  EXPECT_EQ(again.inventory.gold, gold);
  EXPECT_EQ(again.GetCountCompleteLevels(), 1);
}

TEST_F(SaveFailure, ARunWhoseLastTryWorksEndsWell) {
  PlayerManager& pm = Start();
  DiskFull(true);
  pm.IncGold(3);
  DiskFull(false);
  std::ostringstream err;
  EXPECT_EQ(WithProfileSaved(0, err), 0) << err.str();
  EXPECT_EQ(WithProfileSaved(2, err), 2);
  EXPECT_EQ(Restart().inventory.gold, 103);
}

}  // namespace
}  // namespace ts::testing
