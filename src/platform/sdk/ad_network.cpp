/*
 * Plays the part of an advertisement network without contacting one: loads are timers, and videos
 * are a countdown on an overlay canvas. Load starts a timed sequence that sets ready_ for its
 * format; Show checks that flag and, for a video, starts Playing. The end of Playing or the close
 * button leads to EndVideo, which hides the overlay. The caller follows this through the callbacks
 * in events_, while outcome and failLoads let failures and skipped videos be produced on demand.
 */
#include "platform/sdk/ad_network.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_build.h"

namespace ts {

const char* AdFormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial: return "INTER";
    case AdFormat::Rewarded: return "REWARDED";
    case AdFormat::Banner: return "BANNER";
    case AdFormat::AppOpen: return "APPOPEN";
  }
  return "?";
}

namespace {
int Index(AdFormat f) { return static_cast<int>(f); }

GameObject* MakeCanvas(Engine& engine, const char* name, int order) {
  GameObject* root = engine.CreateObject(name);
  root->AddComponent<Canvas>()->sortingOrder = order;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  scaler->matchWidthOrHeight = 1;
  // Keeps the canvas through scene changes, since it is built once and then reused.
  engine.DontDestroyOnLoad(root);
  return root;
}
}  // namespace

// The lambda takes the object as a parameter rather than a capture: parameters are copied into the
// coroutine's frame, whereas captures would die with the temporary lambda before the wait ends.
void DesktopAdNetwork::Initialize() {
  // Nothing to reach: ready on the next frame, as a network answers later.
  StartSequence("Initialize", [](DesktopAdNetwork* self) -> Sequence {
    co_await NextFrame();
    if (self->events_.initialized) self->events_.initialized();
  }(this));
}

void DesktopAdNetwork::Load(AdFormat format) {
  const int i = Index(format);
  ++loadsStarted_[i];
  std::string name = std::string("Load") + AdFormatName(format);
  // A second Load of the same format restarts its wait; the name differs per format, so other
  // formats load on undisturbed.
  StopSequence(name);
  StartSequence(name, Loading(format));
}

Sequence DesktopAdNetwork::Loading(AdFormat format) {
  co_await WaitRealtime(loadSeconds);
  const int i = Index(format);
  // failLoads uses up one failure per load: set to 2, two loads fail and the third succeeds.
  // NoFill fails loads for as long as it is set.
  if (failLoads[i] > 0 || outcome[i] == AdOutcome::NoFill) {
    if (failLoads[i] > 0) --failLoads[i];
    ready_[i] = false;
    if (events_.loadFailed) events_.loadFailed(format);
    co_return;
  }
  ready_[i] = true;
  if (events_.loaded) events_.loaded(format);
}

void DesktopAdNetwork::Show(AdFormat format) {
  const int i = Index(format);
  if (format == AdFormat::Banner) {
    // ready_ is not cleared for a shown banner, so after HideBanner it can be shown again without
    // a new load.
    if (!ready_[i]) return;
    if (!banner_) {
      GameObject* canvas = MakeCanvas(gameObject().engine(), "AdBanner", 900);
      RectTransform* strip = MakeRect(gameObject().engine(), canvas->transform(), "Strip", {0.5f, 0}, {0.5f, 0}, {0, 30}, {728, 60});
      AddImage(*strip, "", Color(0.1f, 0.1f, 0.12f, 0.9f));
      RectTransform* label = MakeFill(gameObject().engine(), strip->transform(), "Text");
      AddText(*label, "demonstration banner - no real advertisement", 22, Color(0.8f, 0.8f, 0.8f, 1));
      banner_ = canvas;
    }
    banner_->SetActive(true);
    if (events_.displayed) events_.displayed(format);
    if (events_.revenuePaid) events_.revenuePaid(format, revenuePerImpression / 10, "Desktop");
    return;
  }
  // One video at a time; the refused format keeps its ready ad.
  if (showing_) {
    if (events_.displayFailed) events_.displayFailed(format);
    return;
  }
  if (!ready_[i] || outcome[i] == AdOutcome::DisplayFail) {
    ready_[i] = false;
    if (events_.displayFailed) events_.displayFailed(format);
    return;
  }
  ready_[i] = false;  // one load, one show
  showing_ = format;
  rewardGiven_ = false;
  BuildOverlay(format);
  if (events_.displayed) events_.displayed(format);
  if (events_.revenuePaid) events_.revenuePaid(format, revenuePerImpression, "Desktop");
  StopSequence("Playing");
  StartSequence("Playing", Playing(format));
}

void DesktopAdNetwork::BuildOverlay(AdFormat format) {
  Engine& engine = gameObject().engine();
  if (!overlay_) {
    GameObject* canvas = MakeCanvas(engine, "AdOverlay", 1000);
    RectTransform* dim = MakeFill(engine, canvas->transform(), "Screen");
    AddImage(*dim, "", Color(0.02f, 0.02f, 0.04f, 0.96f), true);  // catches every press below it
    RectTransform* title = MakeRect(engine, dim->transform(), "Title", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {1000, 80});
    AddText(*title, "demonstration video", 56, Color(1, 0.88f, 0.4f, 1));
    RectTransform* note = MakeRect(engine, dim->transform(), "Note", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {1000, 40});
    AddText(*note, "not a real advertisement: the game's own stand-in", 26, Color(0.75f, 0.75f, 0.8f, 1));
    RectTransform* count = MakeRect(engine, dim->transform(), "Countdown", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -50}, {600, 60});
    countdown_ = AddText(*count, "", 40, Color::white());
    RectTransform* close = MakeRect(engine, dim->transform(), "ButtonCloseAd", {1, 1}, {1, 1}, {-70, -50}, {110, 60});
    AddImage(*close, "rounded", Color(0.3f, 0.3f, 0.35f, 1), true);
    RectTransform* x = MakeFill(engine, close->transform(), "Text");
    AddText(*x, "CLOSE", 24, Color::white());
    // The button's canvas is a separate object, so the listener holds a Ref and tests it instead
    // of capturing this.
    Ref<DesktopAdNetwork> self(this);
    close->gameObject().AddComponent<Button>()->onClick.AddListener([self] {
      if (self) self->CloseVideo();
    });
    overlay_ = canvas;
  }
  (void)format;
  overlay_->SetActive(true);
}

Sequence DesktopAdNetwork::Playing(AdFormat format) {
  const float length = format == AdFormat::Rewarded ? rewardedSeconds
                       : format == AdFormat::AppOpen ? appOpenSeconds
                                                     : interstitialSeconds;
  // Ends a 30 s video at 15 s; a rewarded one then gives no reward, since that comes only after
  // the full length.
  const bool skip = outcome[Index(format)] == AdOutcome::Skipped;
  // Unscaled time, so the countdown does not depend on the game's time scale.
  const double start = gameObject().engine().unscaledTime();
  for (;;) {
    const double played = gameObject().engine().unscaledTime() - start;
    secondsLeft_ = static_cast<float>(std::max(0.0, length - played));
    // Rounded up, so 4.2 s left reads 5 s and the text never shows 0 s.
    if (countdown_)
      countdown_->text = secondsLeft_ > 0 ? (format == AdFormat::Rewarded ? "reward in " : "ends in ") +
                                                std::to_string(static_cast<int>(std::ceil(secondsLeft_))) + " s"
                                          : std::string("finished: close it");
    // A viewer told to skip closes it halfway.
    if (skip && played >= length / 2) {
      EndVideo(false);
      co_return;
    }
    if (secondsLeft_ <= 0) break;
    co_await NextFrame();
  }
  // Given before the wait below, so pressing close during it cannot lose the reward.
  if (format == AdFormat::Rewarded && !rewardGiven_) {
    rewardGiven_ = true;
    if (events_.rewardReceived) events_.rewardReceived(format);
  }
  co_await WaitRealtime(lingerSeconds);
  EndVideo(rewardGiven_);
}

// Playing is stopped first so it cannot go on to the reward; closing early therefore sends hidden
// without a reward.
void DesktopAdNetwork::CloseVideo() {
  if (!showing_) return;
  StopSequence("Playing");
  EndVideo(rewardGiven_);
}

void DesktopAdNetwork::EndVideo(bool) {
  if (!showing_) return;
  const AdFormat f = *showing_;
  // Cleared before hidden is sent, so the handler may call Show for the next video right away.
  showing_.reset();
  secondsLeft_ = 0;
  if (overlay_) overlay_->SetActive(false);
  if (events_.hidden) events_.hidden(f);
}

void DesktopAdNetwork::HideBanner() {
  if (banner_) banner_->SetActive(false);
}

bool DesktopAdNetwork::bannerShown() const { return banner_ && banner_->activeSelf(); }

// The canvases are root objects of their own, not children of this one, so they have to be
// destroyed here.
void DesktopAdNetwork::OnDestroy() {
  Engine& engine = gameObject().engine();
  if (overlay_) engine.Destroy(overlay_.get());
  if (banner_) engine.Destroy(banner_.get());
}

}  // namespace ts
