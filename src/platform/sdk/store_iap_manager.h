#pragma once
// The purchase manager: sells the six gem packs through the store service, retrying its
// initialisation with a growing delay, and reports each request's outcome once to the
// button that asked.
//
// Crediting has one path: every completed purchase, asked for now or delivered by the
// store after a restart, goes to `creditPurchase` with its pack and its transaction,
// which credits each transaction once; the button's callback only hears the outcome.
// A request while another is pending is refused.
#include <functional>
#include <map>
#include <string>

#include "platform/engine.h"
#include "platform/sdk/store.h"

namespace ts {

class IAPManager : public Behaviour<IAPManager>, public StoreListener {
 public:
  static inline EngineSlot<IAPManager> instance;
  /// The common prefix of the six products' identifiers (a build setting).
  static constexpr const char* kProductPrefix = "com.treadstorm.gems";

  using Callback = std::function<void(bool success, const std::string& text)>;
  std::map<int, std::string> _consumableProducts;
  Callback callbackPay;
  bool pending = false;
  int IAPRetryAttempt = 0;
  bool initialized = false;
  /// Credits pack `pack` for `transactionId`; true when it is (or already was) credited,
  /// false when it cannot be now (no profile): the store then delivers it again later.
  std::function<bool(int pack, const std::string& transactionId)> creditPurchase;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void InitializePurchasing();
  void BuyProduct(int itemID, Callback callback);
  /// The pack of a store product identifier; 0 for none.
  int PackOf(const std::string& productId) const;

  void OnInitialized() override;
  void OnInitializeFailed(const std::string& reason, const std::string& message) override;
  PurchaseProcessingResult ProcessPurchase(const StorePurchase& purchase) override;
  void OnPurchaseFailed(const StoreProduct& product, const std::string& reason) override;

  static constexpr MethodEntry<IAPManager> kMethods[] = {{"InitializePurchasing", &IAPManager::InitializePurchasing}};

 private:
  void Answer(bool success, const std::string& text);
  void FillProducts();
};

/// The purchase manager on a long-lived object (a second one is not made).
IAPManager* CreateIAPManager(Engine& engine);

}  // namespace ts
