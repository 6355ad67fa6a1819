/*
 * Connects the game's buy buttons to the store service: it registers the gem packs, passes on one
 * request at a time and turns the store's answers into a single callback. InitializePurchasing has
 * to succeed before BuyProduct can reach the store. Results come back through ProcessPurchase or
 * OnPurchaseFailed, and both close the open request through Answer. A purchase delivered with no
 * request open is still credited, but no button is told.
 */
#include "platform/sdk/store_iap_manager.h"

#include <algorithm>
#include <vector>

#include "platform/log.h"
#include "platform/singleton.h"

namespace ts {

void IAPManager::Awake() { ClaimPersistentInstance(instance, *this); }
void IAPManager::OnDestroy() { ReleaseInstance(instance, *this); }

void IAPManager::FillProducts() {
  // Start, InitializePurchasing and BuyProduct all call this, so whichever runs first fills the
  // map; pack 1 becomes "com.treadstorm.gems.pack1".
  if (!_consumableProducts.empty()) return;
  for (int pack = 1; pack <= 6; ++pack) _consumableProducts[pack] = std::string(kProductPrefix) + ".pack" + std::to_string(pack);
}

void IAPManager::Start() {
  FillProducts();
  if (!initialized) InitializePurchasing();
}

void IAPManager::InitializePurchasing() {
  FillProducts();
  // A retry that fires after initialisation has succeeded ends here.
  if (initialized) return;
  StoreService* store = StoreService::instance;
  if (!store) {
    Log::Warning("IAPManager: no store service");
    return;
  }
  std::vector<std::string> ids;
  for (const auto& [pack, id] : _consumableProducts) ids.push_back(id);
  store->Initialize(ids, this);
}

// The desktop store calls this before it delivers owed purchases, so the flag is already set when
// they arrive.
void IAPManager::OnInitialized() { initialized = true; }

void IAPManager::OnInitializeFailed(const std::string& reason, const std::string& /*message*/) {
  Log::Info("OnInitializeFailed InitializationFailureReason:" + reason);
  const int n = ++IAPRetryAttempt;
  // The delay doubles from 2 at the first failure to 64 at the sixth and then stays there.
  const float delay = static_cast<float>(1 << std::min(6, n));
  // Removes a retry already scheduled, so that repeated failures do not stack up calls.
  CancelInvoke("InitializePurchasing");
  Invoke("InitializePurchasing", delay);
}

int IAPManager::PackOf(const std::string& productId) const {
  for (const auto& [pack, id] : _consumableProducts)
    if (id == productId) return pack;
  // Zero is free to mean "none" because packs are numbered from 1.
  return 0;
}

void IAPManager::Answer(bool success, const std::string& text) {
  // The receiver is moved out and the state cleared before the call, so a callback may use
  // BuyProduct at once without its new request being wiped.
  Callback cb = std::move(callbackPay);
  callbackPay = nullptr;
  pending = false;
  if (cb) cb(success, text);
}

void IAPManager::BuyProduct(int itemID, Callback callback) {
  FillProducts();
  if (pending) {
    // The pending request keeps its receiver; this one is told at once.
    if (callback) callback(false, "BuyProductID FAIL. A purchase is already in progress.");
    return;
  }
  callbackPay = std::move(callback);
  auto it = _consumableProducts.find(itemID);
  if (it == _consumableProducts.end()) {
    Answer(false, "Item is not register in IAP pack ");
    return;
  }
  StoreService* store = StoreService::instance;
  if (!store || !initialized) {
    Answer(false, "BuyProductID FAIL. Not initialized.");
    return;
  }
  const StoreProduct* p = store->FindProduct(it->second);
  if (!p || !p->availableToPurchase) {
    Answer(false, "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
    return;
  }
  Log::Info("Purchasing product asychronously: '" + p->definitionId + "'");
  // Set before the call because the store may refuse inside it, and OnPurchaseFailed ignores
  // failures while nothing is pending.
  pending = true;
  store->InitiatePurchase(p->definitionId);
}

PurchaseProcessingResult IAPManager::ProcessPurchase(const StorePurchase& purchase) {
  const int pack = PackOf(purchase.productId);
  if (pack == 0) {
    Log::Error("[IAP] ProcessPurchase: unknown product '" + purchase.productId + "'");
    // Complete makes the store confirm the entry, so an identifier with no pack is not delivered
    // again at each start.
    return PurchaseProcessingResult::Complete;
  }
  // Credited by product and transaction whether or not a button is waiting.
  if (!creditPurchase || !creditPurchase(pack, purchase.transactionId)) {
    Log::Warning("[IAP] ProcessPurchase: '" + purchase.productId + "' cannot be credited now; kept for later");
    if (pending) Answer(false, "ProcessPurchase: FAIL. Product: '" + purchase.productId + "' kept for later");
    return PurchaseProcessingResult::Pending;
  }
  if (pending) Answer(true, purchase.productId);
  Log::Info("[IAP] ProcessPurchase: PASS. Product: '" + purchase.productId + "'");
  return PurchaseProcessingResult::Complete;
}

void IAPManager::OnPurchaseFailed(const StoreProduct& product, const std::string& reason) {
  if (!pending) return;
  Answer(false, "OnPurchaseFailed: FAIL. Product: '" + product.storeSpecificId + "', PurchaseFailureReason: " + reason);
}

IAPManager* CreateIAPManager(Engine& engine) {
  if (IAPManager::instance) return IAPManager::instance;
  return engine.CreateObject("IAPManager")->AddComponent<IAPManager>();
}

}  // namespace ts
