/*
 * Runs a demonstration store that takes one purchase request at a time, settles it by dialog or by
 * a preset outcome, and records sales in a JSON ledger. A request goes from InitiatePurchase to a
 * dialog answer or the next Update, then to Complete or Fail. A completed purchase is saved before
 * the listener hears of it. Initialize must succeed before a product can be found, and it delivers
 * again what the ledger still holds as completed. pending_ holds the open request and is cleared
 * before its outcome is reported, so a callback may start another.
 */
#include "platform/sdk/store.h"

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/singleton.h"
#include "platform/ui/back_action.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_build.h"
#include "platform/wall_clock.h"

namespace ts {

void DesktopStore::Awake() {
  // A store that does not get the instance slot stops here and leaves the ledger unread.
  if (!ClaimPersistentInstance(instance, *this)) return;
  LoadLedger();
}

void DesktopStore::OnDestroy() {
  // Only the registered store empties the slot; destroying a duplicate leaves the other in place.
  if (instance == static_cast<StoreService*>(this)) instance = nullptr;
}

std::filesystem::path DesktopStore::LedgerPath() const {
  const auto& dir = gameObject().engine().dataDir();
  return dir.empty() ? std::filesystem::path() : dir / kLedgerName;
}

void DesktopStore::LoadLedger() {
  ledger_.clear();
  const auto path = LedgerPath();
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return;
  std::string why;
  // The cap, 4u << 20, is 4,194,304 bytes. A failed read, bad JSON, a missing field and an unknown
  // state all throw into the one handler below.
  auto text = ReadFileCapped(path, 4u << 20, &why);
  try {
    if (!text) throw std::runtime_error(why);
    nlohmann::json j = nlohmann::json::parse(*text);
    for (const auto& e : j.at("purchases")) {
      LedgerEntry l{e.at("transaction").get<std::string>(), e.at("product").get<std::string>(),
                    e.at("state").get<std::string>()};
      if (l.state != "completed" && l.state != "confirmed") throw std::runtime_error("unknown state " + l.state);
      ledger_.push_back(std::move(l));
    }
    // Without a stored serial the number of entries is used: three purchases give 3, so the next
    // transaction ends in -4.
    serial_ = j.value("serial", static_cast<uint64_t>(ledger_.size()));
  } catch (const std::exception& e) {
    // Kept aside, never overwritten: what it owed can still be read from it.
    std::filesystem::path aside = path;
    aside += ".damaged";
    // The error_code overload reports a failed rename through ec, so it does not throw out of the
    // handler.
    std::filesystem::rename(path, aside, ec);
    Log::Error("the store's ledger " + path.string() + " cannot be read (" + e.what() + "); set aside as " +
               aside.string());
    // Drops the entries read before the bad one, so a damaged file does not leave half a ledger in
    // memory.
    ledger_.clear();
  }
}

// Rewrites the whole ledger each time, confirmed entries included; false tells Complete that the
// sale was not recorded.
bool DesktopStore::SaveLedger() {
  const auto path = LedgerPath();
  if (path.empty()) return true;  // no data folder: nothing is kept
  nlohmann::json j;
  j["store"] = "demonstration store: nothing is charged";
  j["serial"] = serial_;
  j["purchases"] = nlohmann::json::array();
  for (const LedgerEntry& e : ledger_)
    j["purchases"].push_back({{"transaction", e.transactionId}, {"product", e.productId}, {"state", e.state}});
  FileResult r = WriteFileAtomic(path, j.dump(2) + "\n");
  if (!r) Log::Error("the store cannot write its ledger: " + r.error);
  return r.ok;
}

void DesktopStore::Initialize(const std::vector<std::string>& consumableIds, StoreListener* listener) {
  listener_ = listener;
  // A count of 2 fails two calls and lets the third through; a failed call leaves products_ as it
  // was.
  if (failInitializations > 0) {
    --failInitializations;
    if (listener_) listener_->OnInitializeFailed("PurchasingUnavailable", "the demonstration store is set to fail");
    return;
  }
  products_.clear();
  for (const std::string& id : consumableIds) products_.push_back({id, "demo." + id, true});
  initialized_ = true;
  if (listener_) listener_->OnInitialized();
  // Purchases completed before and not yet taken by the game come again.
  std::vector<LedgerEntry> owed;
  // Works on copies, since Deliver calls out to the listener and changes entries of ledger_ while
  // the second loop runs.
  for (const LedgerEntry& e : ledger_)
    if (e.state == "completed") owed.push_back(e);
  for (const LedgerEntry& e : owed) Deliver(e);
}

const StoreProduct* DesktopStore::FindProduct(const std::string& id) const {
  if (!initialized_) return nullptr;
  for (const StoreProduct& p : products_)
    if (p.definitionId == id) return &p;
  return nullptr;
}

void DesktopStore::InitiatePurchase(const std::string& id) {
  const StoreProduct* p = FindProduct(id);
  // An unknown product gives ProductUnavailable even while another request is open; a known one
  // then gives ExistingPurchasePending. Neither refusal touches the open request.
  if (!p || pending_) {
    if (listener_) listener_->OnPurchaseFailed(p ? *p : StoreProduct{id, id, false}, p ? "ExistingPurchasePending" : "ProductUnavailable");
    return;
  }
  pending_ = id;
  if (outcome == DesktopStoreOutcome::Dialog) ShowDialog(id);
  else decideNextFrame_ = true;  // as a real store answers later, never inside the request
}

void DesktopStore::Update() {
  if (!decideNextFrame_ || !pending_) return;
  // Cleared before deciding, because the listener may start a new purchase from its callback and
  // set the flag again for a later frame.
  decideNextFrame_ = false;
  const std::string id = *pending_;
  switch (outcome) {
    case DesktopStoreOutcome::Complete: Complete(id); break;
    case DesktopStoreOutcome::Cancel: Fail(id, "UserCancelled"); break;
    case DesktopStoreOutcome::Fail: Fail(id, "PaymentDeclined"); break;
    case DesktopStoreOutcome::Dialog: ShowDialog(id); break;
  }
}

void DesktopStore::Complete(const std::string& productId) {
  pending_.reset();
  // The serial keeps two purchases of the same millisecond apart: at time 5000 with serial_ at 2
  // the id is demo-5000-3. A failed save does not give the number back.
  LedgerEntry e{"demo-" + std::to_string(DateTime::UtcNow().unixMs) + "-" + std::to_string(++serial_), productId,
                "completed"};
  ledger_.push_back(e);
  if (!SaveLedger()) {
    // Not recorded, so not sold: nothing may be credited that a restart could not account for.
    ledger_.pop_back();
    Fail(productId, "Unknown");
    return;
  }
  if (afterLedgerWrite) afterLedgerWrite({e.productId, e.transactionId});
  Deliver(e);
}

void DesktopStore::Deliver(const LedgerEntry& e) {
  // Without a listener, or when it answers Pending, the entry stays completed and comes again at
  // the next successful Initialize.
  if (!listener_) return;
  if (listener_->ProcessPurchase({e.productId, e.transactionId}) == PurchaseProcessingResult::Complete)
    ConfirmPendingPurchase(e.transactionId);
}

void DesktopStore::ConfirmPendingPurchase(const std::string& transactionId) {
  // Only a completed entry matches, so a second confirmation writes nothing. The entry stays in
  // the ledger as confirmed.
  for (LedgerEntry& e : ledger_)
    if (e.transactionId == transactionId && e.state == "completed") {
      e.state = "confirmed";
      SaveLedger();
      return;
    }
}

void DesktopStore::Fail(const std::string& productId, const std::string& reason) {
  pending_.reset();
  const StoreProduct* p = FindProduct(productId);
  if (listener_) listener_->OnPurchaseFailed(p ? *p : StoreProduct{productId, productId, false}, reason);
}

bool DesktopStore::dialogShown() const { return dialog_ && dialog_->activeSelf(); }

void DesktopStore::AnswerDialog(bool buy) {
  // Hidden first, since the callback behind Complete or Fail may request another purchase and show
  // the dialog again.
  if (dialog_) dialog_->SetActive(false);
  if (!pending_) return;
  // This must be a copy: Complete and Fail take the id by reference and reset pending_ before they
  // use it.
  const std::string id = *pending_;
  if (buy) Complete(id);
  else Fail(id, "UserCancelled");
}

void DesktopStore::ShowDialog(const std::string& productId) {
  Engine& engine = gameObject().engine();
  if (!dialog_) {
    // Over every screen, kept with the store.
    GameObject* root = engine.CreateObject("StoreDialog", &gameObject().transform());
    root->AddComponent<Canvas>()->sortingOrder = 9000;
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280, 720};
    scaler->matchWidthOrHeight = 1;
    RectTransform* dim = MakeFill(engine, root->transform(), "StoreDialogDim");
    AddImage(*dim, "", Color(0, 0, 0, 0.7f), true);
    RectTransform* box = MakeRect(engine, dim->transform(), "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {620, 330});
    AddImage(*box, "rounded", Color(0.08f, 0.1f, 0.14f, 0.98f), true);
    RectTransform* title = MakeRect(engine, box->transform(), "Title", {0, 1}, {1, 1}, {0, -24}, {-40, 44}, {0.5f, 1});
    AddText(*title, "CONFIRM PURCHASE", 34, Color::Hex(0xffe066));
    RectTransform* notice = MakeRect(engine, box->transform(), "Notice", {0, 1}, {1, 1}, {0, -80}, {-40, 32}, {0.5f, 1});
    AddText(*notice, kNotice, 22, Color(1, 0.6f, 0.5f, 1));
    RectTransform* product = MakeRect(engine, box->transform(), "Product", {0, 1}, {1, 1}, {0, -130}, {-40, 60}, {0.5f, 1});
    dialogProduct_ = AddText(*product, "", 24, Color::white());
    auto button = [&](const std::string& name, const std::string& label, float x, Color c, bool buy) {
      RectTransform* b = MakeRect(engine, box->transform(), name, {0.5f, 0}, {0.5f, 0}, {x, 56}, {240, 70});
      AddImage(*b, "rounded", c, true);
      AddText(*MakeFill(engine, b->transform(), "Label"), label, 28, Color::white());
      Button* btn = b->gameObject().AddComponent<Button>();
      // The panel is built once and reused, so the listener captures no product; AnswerDialog
      // reads pending_ when the button is pressed.
      btn->onClick.AddListener([self = Ref<DesktopStore>(this), buy] {
        if (self) self->AnswerDialog(buy);
      });
      return btn;
    };
    Button* buy = button("StoreButtonBuy", "BUY (FREE)", -140, Color::Hex(0xffb030), true);
    button("StoreButtonCancel", "CANCEL", 140, Color(0.3f, 0.32f, 0.36f, 0.95f), false);
    // Going back counts as a cancel, so the request is closed and does not block later ones.
    dim->gameObject().AddComponent<BackHandler>()->onBack = [self = Ref<DesktopStore>(this)] {
      if (self) self->AnswerDialog(false);
    };
    if (dialogDecorator) dialogDecorator(dim->gameObject(), buy);
    dialog_ = root;
  }
  const StoreProduct* p = FindProduct(productId);
  // Set at each showing because the panel is reused; for product "x" it reads "demo.x".
  if (dialogProduct_) dialogProduct_->text = p ? p->storeSpecificId : productId;
  dialog_->SetActive(true);
}

DesktopStore* CreateDesktopStore(Engine& engine) {
  // The cast accepts only a registered DesktopStore; an empty slot or another kind of store leads
  // to a new object.
  if (auto* s = dynamic_cast<DesktopStore*>(StoreService::instance.get())) return s;
  return engine.CreateObject("DesktopStore")->AddComponent<DesktopStore>();
}

}  // namespace ts
