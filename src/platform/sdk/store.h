#pragma once
// The store's purchasing service as the game uses it, and the desktop store of our own
// behind it: a demonstration store that charges nothing. It asks in its own on-screen
// dialog whether to complete a purchase (or, for tests and bots, takes a set outcome),
// and keeps a ledger of its purchases in the data folder ("store_ledger.json"), so a
// purchase it completed is delivered again after a restart until the game confirms it.
//
// Ledger states: "completed" (paid, owed to the game) and "confirmed" (the game took it).
// A purchase is written to the ledger as completed before the game hears of it, and the
// game confirms it only after it has credited it; so a crash at any point delivers the
// purchase once more at the next start and the game, which remembers the transactions
// it credited, credits it exactly once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/engine_value.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace ts {

struct StoreProduct {
  std::string definitionId;        // the identifier the game registered
  std::string storeSpecificId;     // the store's own identifier
  bool availableToPurchase = true;
};

struct StorePurchase {
  std::string productId;
  std::string transactionId;
};

enum class PurchaseProcessingResult { Complete, Pending };

/// What the purchasing service tells its receiver (the purchase manager).
class StoreListener {
 public:
  virtual ~StoreListener() = default;
  virtual void OnInitialized() = 0;
  virtual void OnInitializeFailed(const std::string& reason, const std::string& message) = 0;
  /// A purchase to credit. Complete: the store may forget it; Pending: it is delivered
  /// again (at the next initialisation) until confirmed.
  virtual PurchaseProcessingResult ProcessPurchase(const StorePurchase& purchase) = 0;
  virtual void OnPurchaseFailed(const StoreProduct& product, const std::string& reason) = 0;
};

class StoreService {
 public:
  static inline EngineSlot<StoreService> instance;
  virtual ~StoreService() = default;
  /// Registers the consumable products and initialises; the answer comes to `listener`.
  virtual void Initialize(const std::vector<std::string>& consumableIds, StoreListener* listener) = 0;
  /// A product of the initialised store, or nullptr.
  virtual const StoreProduct* FindProduct(const std::string& id) const = 0;
  virtual void InitiatePurchase(const std::string& id) = 0;
  /// The game has credited the purchase: it is not delivered again.
  virtual void ConfirmPendingPurchase(const std::string& transactionId) = 0;
};

/// The desktop store's outcomes for tests and bots. Dialog: ask the player on screen.
enum class DesktopStoreOutcome { Dialog, Complete, Cancel, Fail };

class DesktopStore : public Behaviour<DesktopStore>, public StoreService {
 public:
  static constexpr const char* kLedgerName = "store_ledger.json";
  /// The notice the dialog carries.
  static constexpr const char* kNotice = "DEMONSTRATION STORE - nothing is charged";

  DesktopStoreOutcome outcome = DesktopStoreOutcome::Dialog;
  /// Initialisations that fail before one succeeds (tests).
  int failInitializations = 0;
  /// Test hook, called right after a completed purchase is in the ledger and before the
  /// game hears of it (a kill test ends the process there). Production code never sets it.
  std::function<void(const StorePurchase&)> afterLedgerWrite;
  /// Given the dialog's panel and its buy button when the dialog is made, so the screens
  /// can join it to their keyboard and gamepad navigation.
  std::function<void(GameObject& panel, Button* buyButton)> dialogDecorator;

  struct LedgerEntry {
    std::string transactionId, productId, state;  // state "completed" or "confirmed"
  };

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void Initialize(const std::vector<std::string>& consumableIds, StoreListener* listener) override;
  const StoreProduct* FindProduct(const std::string& id) const override;
  void InitiatePurchase(const std::string& id) override;
  void ConfirmPendingPurchase(const std::string& transactionId) override;

  /// The dialog's answers (also pressed by name: "StoreButtonBuy", "StoreButtonCancel").
  void AnswerDialog(bool buy);
  bool dialogShown() const;
  const std::vector<LedgerEntry>& ledger() const { return ledger_; }
  std::filesystem::path LedgerPath() const;

 private:
  void LoadLedger();
  bool SaveLedger();
  void Complete(const std::string& productId);
  void Fail(const std::string& productId, const std::string& reason);
  void Deliver(const LedgerEntry& e);
  void ShowDialog(const std::string& productId);

  StoreListener* listener_ = nullptr;
  bool initialized_ = false;
  std::vector<StoreProduct> products_;
  std::vector<LedgerEntry> ledger_;
  std::optional<std::string> pending_;  // the product being bought
  bool decideNextFrame_ = false;
  Ref<GameObject> dialog_;
  Ref<Text> dialogProduct_;
  uint64_t serial_ = 0;
};

/// The desktop store on a long-lived object (a second one is not made).
DesktopStore* CreateDesktopStore(Engine& engine);

}  // namespace ts
