// Purchases through the desktop store: the purchase manager's messages and retries, the
// outcomes (complete, cancel, fail, the on-screen dialog), a second request while one is
// pending, and a purchase killed between the store's completion and the credit, credited
// exactly once after the restart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/sdk/store.h"
#include "platform/sdk/store_iap_manager.h"
#include "profile/player_manager.h"
#include "screens/menu/shop.h"
#include "tests/screens/support/game_fixture.h"
#include "tests/support/recording_analytics.h"

namespace ts::testing {
namespace {

class Store : public GameFixture {
 protected:
  // Looked up on each call, so after NewGameEngine a test reaches the current service rather than
  // one it kept from before. The installed service has to be a DesktopStore.
  DesktopStore& store() { return *dynamic_cast<DesktopStore*>(StoreService::instance.get()); }
  IAPManager& iap() { return *IAPManager::instance; }
  int gems() const { return PlayerManager::instance->inventory.gems; }
  struct Answer {
    int calls = 0;
    bool success = false;
    std::string text;
  };
  // The callback holds a reference, so the Answer must outlive the request. Counting the calls
  // lets a test tell no answer, one answer and a repeated answer apart.
  IAPManager::Callback Into(Answer& a) {
    return [&a](bool ok, const std::string& t) {
      ++a.calls;
      a.success = ok;
      a.text = t;
    };
  }
  // Reads the ledger from disk, so it shows what a restarted game would find. A missing file gives
  // a null value.
  nlohmann::json Ledger() const {
    auto text = ReadFile(dataDir() / DesktopStore::kLedgerName);
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
  }
};

TEST_F(Store, ImmediateRefusals) {
  ASSERT_TRUE(StartToMenu());
  Answer a;
  // Packs run from 1 to 6, so 7 is unknown. The refusal comes inside the call, without a frame,
  // and must leave no pending request or stored callback behind to block the next purchase.
  iap().BuyProduct(7, Into(a));
  EXPECT_EQ(a.calls, 1);
  EXPECT_FALSE(a.success);
  EXPECT_EQ(a.text, "Item is not register in IAP pack ");
  EXPECT_FALSE(iap().pending);
  EXPECT_EQ(iap().callbackPay, nullptr);
}

TEST_F(Store, InitialisationRetriesAfterTwoFourAndEightSeconds) {
  ASSERT_TRUE(StartToMenu());
  // Reaching the menu has already run the game's own start, so the state is set back by hand to
  // replay initialisation from its first attempt.
  iap().initialized = false;
  // The first attempt uses up one failure and leaves 2, the retry after 2 seconds leaves 1, the
  // one after 4 leaves 0, and the one after 8 succeeds.
  store().failInitializations = 3;
  iap().IAPRetryAttempt = 0;
  iap().InitializePurchasing();
  Answer a;
  iap().BuyProduct(1, Into(a));
  EXPECT_EQ(a.text, "BuyProductID FAIL. Not initialized.");
  const float due[] = {2, 4, 8};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(iap().initialized) << i;
    Seconds(due[i] - 0.1f);
    EXPECT_EQ(store().failInitializations, 2 - i) << "no retry before " << due[i] << " s";
    Seconds(0.2f);
  }
  EXPECT_TRUE(iap().initialized);
  // Success does not reset the counter; it still holds the three retries.
  EXPECT_EQ(iap().IAPRetryAttempt, 3);
  EXPECT_TRUE(log.Contains("OnInitializeFailed InitializationFailureReason:PurchasingUnavailable"));
  store().outcome = DesktopStoreOutcome::Complete;
  const int before = gems();
  Answer b;
  iap().BuyProduct(1, Into(b));
  Frames(2);
  EXPECT_TRUE(b.success);
  EXPECT_EQ(gems(), before + 100);
}

struct OutcomeCase {
  const char* name;
  DesktopStoreOutcome outcome;
  bool success;
  // A completion reports the bare product id; a failure reports a message in which the id has a
  // "demo." prefix.
  const char* text;
  int gemsAdded;
};

class StoreOutcome : public Store, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(StoreOutcome, EachOutcomeIsReportedOnceAndOnlyACompletionPays) {
  const OutcomeCase& c = GetParam();
  RecordingAnalytics analytics;
  ASSERT_TRUE(StartToMenu());
  store().outcome = c.outcome;
  const int before = gems();
  Answer a;
  iap().BuyProduct(2, Into(a));
  EXPECT_EQ(a.calls, 0) << "the store answers later";
  Frames(3);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(a.success, c.success);
  EXPECT_EQ(a.text, c.text);
  EXPECT_EQ(gems(), before + c.gemsAdded);
  EXPECT_EQ(analytics.All("ShopBuyPouchOfGems").size(), c.success ? 1u : 0u);
  EXPECT_EQ(PlayerManager::instance->purchases.credited.size(), c.success ? 1u : 0u);
  // Only a confirmed entry is finished; one left at "completed" is picked up again at the next
  // start.
  if (c.success) EXPECT_EQ(Ledger()["purchases"][0]["state"], "confirmed");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoreOutcome,
    ::testing::Values(
        OutcomeCase{"Complete", DesktopStoreOutcome::Complete, true, "com.treadstorm.gems.pack2", 625},
        OutcomeCase{"Cancel", DesktopStoreOutcome::Cancel, false,
                    "OnPurchaseFailed: FAIL. Product: 'demo.com.treadstorm.gems.pack2', PurchaseFailureReason: UserCancelled", 0},
        OutcomeCase{"Fail", DesktopStoreOutcome::Fail, false,
                    "OnPurchaseFailed: FAIL. Product: 'demo.com.treadstorm.gems.pack2', PurchaseFailureReason: PaymentDeclined", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Store, TheDialogAsksAndASecondRequestWhileOneIsPendingIsRefused) {
  ASSERT_TRUE(StartToMenu());
  ASSERT_EQ(store().outcome, DesktopStoreOutcome::Dialog);
  const int before = gems();
  Answer first, second;
  iap().BuyProduct(1, Into(first));
  Frames(1);
  ASSERT_TRUE(store().dialogShown());
  // The refusal must go to the second receiver alone. If it replaced the stored callback, the
  // first buyer would never hear of the purchase.
  iap().BuyProduct(3, Into(second));
  EXPECT_EQ(second.calls, 1);
  EXPECT_FALSE(second.success);
  EXPECT_EQ(first.calls, 0) << "the pending request keeps its receiver";
  ASSERT_EQ(Press("StoreButtonBuy"), "");
  EXPECT_FALSE(store().dialogShown());
  EXPECT_EQ(first.calls, 1);
  EXPECT_TRUE(first.success);
  EXPECT_EQ(gems(), before + 100);
  // Cancelled in the dialog: nothing.
  Answer third;
  // Also shows that the finished purchase cleared the pending state, as the dialog's cancel button
  // could not be pressed otherwise.
  iap().BuyProduct(6, Into(third));
  Frames(1);
  ASSERT_EQ(Press("StoreButtonCancel"), "");
  EXPECT_FALSE(third.success);
  EXPECT_EQ(gems(), before + 100);
}

TEST_F(Store, EveryPackCreditsItsGemsAndEventOncePerTransaction) {
  RecordingAnalytics analytics;
  ASSERT_TRUE(StartToMenu());
  const int32_t expected[] = {100, 625, 1500, 3150, 8100, 17500};
  const char* events[] = {"ShopBuyFistfulOfGems", "ShopBuyPouchOfGems", "ShopBuyBucketOfGems",
                          "ShopBuyBarrelOfGems",  "ShopBuyWagonOfGems", "ShopBuyMountainOfGems"};
  for (int pack = 1; pack <= 6; ++pack) {
    const int before = gems();
    const std::string txn = "t" + std::to_string(pack);
    // The transaction id decides whether gems are added: the first call with "t1" adds 100, the
    // repeat returns true and adds none. Were the repeat reported as a failure, a redelivered
    // purchase could not be told from a bad pack.
    EXPECT_TRUE(CreditGemPack(pack, txn));
    EXPECT_TRUE(CreditGemPack(pack, txn)) << "known, so not a failure";
    EXPECT_EQ(gems(), before + expected[pack - 1]) << pack;
    ASSERT_EQ(analytics.All(events[pack - 1]).size(), 1u) << pack;
    EXPECT_EQ(analytics.All(events[pack - 1])[0], (AnalyticsParameters{{"gems", std::to_string(expected[pack - 1])}}));
  }
  EXPECT_FALSE(CreditGemPack(7, "t7"));
}

// A purchase killed at `point` after the store completed it: after the restart it is
// credited exactly once, and a further restart adds nothing.
struct KillCase {
  const char* name;
  bool afterCredit;  // false: between the store's ledger and the credit
};

class StoreKilled : public Store, public ::testing::WithParamInterface<KillCase> {};

TEST_P(StoreKilled, APurchaseKilledAfterTheStoreCompletedItIsCreditedOnceAfterTheRestart) {
  ASSERT_TRUE(StartToMenu());
  const int before = gems();
  // Done before the fork, so parent and child each start from an engine on which no game is
  // running, and the child reads the saved profile.
  NewGameEngine();  // the child starts the game on this folder itself
  const bool afterCredit = GetParam().afterCredit;
  pid_t pid = fork();
  if (pid == 0) {
    // Keeps the child's log lines out of the parent's test output.
    Log::SetSink([](LogLevel, std::string_view) {});
    // _exit ends the child without running the test program's exit handlers; codes 3 and 4 tell
    // the parent how far it got.
    if (!StartToMenu()) _exit(3);
    store().outcome = DesktopStoreOutcome::Complete;
    if (!afterCredit) {
      // SIGKILL cannot be caught, so no cleanup or late save runs. Here the ledger says completed
      // but no gems have been credited.
      store().afterLedgerWrite = [](const StorePurchase&) { raise(SIGKILL); };
    } else {
      // Here the credit has been made, but the process dies before the store can confirm, so the
      // restart meets the same transaction again and must recognise it.
      iap().creditPurchase = [](int pack, const std::string& txn) {
        bool r = CreditGemPack(pack, txn);
        raise(SIGKILL);
        return r;
      };
    }
    iap().BuyProduct(2, nullptr);
    Frames(10);
    _exit(4);  // not killed: the test is wrong
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit " << WEXITSTATUS(status);
  // Both kill points come before the confirmation, so the ledger reads the same in either case.
  ASSERT_EQ(Ledger()["purchases"][0]["state"], "completed");
  NewGameEngine();
  ASSERT_TRUE(StartToMenu());
  EXPECT_EQ(gems(), before + 625);
  EXPECT_EQ(Ledger()["purchases"][0]["state"], "confirmed");
  NewGameEngine();
  ASSERT_TRUE(StartToMenu());
  EXPECT_EQ(gems(), before + 625);
  EXPECT_EQ(PlayerManager::instance->purchases.credited.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, StoreKilled,
                         ::testing::Values(KillCase{"BetweenTheLedgerAndTheCredit", false},
                                           KillCase{"BetweenTheCreditAndTheConfirmation", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ts::testing
