#pragma once
// The ad network the advertising manager drives, and the desktop one of our own: it
// "plays" a plainly labelled demonstration video in an overlay with a countdown and a
// close button, shows a banner strip, and can be told what to do (fill, no fill, fail
// to load N times, be skipped, fail to display) so every path can be exercised.
// Loads and the overlay run in unscaled time: a paused game does not stall them.
#include <array>
#include <optional>
#include <functional>
#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace ts {

class GameObject;
class Text;

enum class AdFormat { Interstitial = 0, Rewarded = 1, Banner = 2, AppOpen = 3 };
const char* AdFormatName(AdFormat f);  // "INTER", "REWARDED", "BANNER", "APPOPEN"

/// What the network does with the next requests of a format.
enum class AdOutcome {
  Fill,         // loads, shows, plays to the end (the viewer closes it, or it closes itself)
  NoFill,       // every load fails
  Skipped,      // loads and shows; the viewer closes it before the end
  DisplayFail,  // loads; showing fails
};

/// The network's callbacks, registered once (each may be empty).
struct AdNetworkEvents {
  std::function<void()> initialized;
  std::function<void(AdFormat)> loaded, loadFailed, displayed, displayFailed, hidden, clicked;
  std::function<void(AdFormat)> rewardReceived;
  std::function<void(AdFormat, double revenue, const std::string& network)> revenuePaid;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void SetEvents(AdNetworkEvents events) = 0;
  virtual void Initialize() = 0;
  virtual void Load(AdFormat format) = 0;
  virtual bool IsReady(AdFormat format) const = 0;
  virtual void Show(AdFormat format) = 0;
  virtual void HideBanner() = 0;
};

class DesktopAdNetwork : public Behaviour<DesktopAdNetwork>, public AdNetwork {
 public:
  /// Seconds a load takes, and the length of each video (rewarded, interstitial, app-open).
  float loadSeconds = 0.5f;
  float rewardedSeconds = 6, interstitialSeconds = 4, appOpenSeconds = 3;
  /// After a video has played out, the overlay closes itself this much later.
  float lingerSeconds = 2;
  /// Revenue reported per impression (US dollars), as a real network would.
  double revenuePerImpression = 0.002;
  std::array<AdOutcome, 4> outcome{AdOutcome::Fill, AdOutcome::Fill, AdOutcome::Fill, AdOutcome::Fill};
  /// Loads of the format that fail before the outcome above applies.
  std::array<int, 4> failLoads{0, 0, 0, 0};

  void SetEvents(AdNetworkEvents events) override { events_ = std::move(events); }
  void Initialize() override;
  void Load(AdFormat format) override;
  bool IsReady(AdFormat format) const override { return ready_[static_cast<int>(format)]; }
  void Show(AdFormat format) override;
  void HideBanner() override;

  /// The overlay's close button (also "ButtonCloseAd" on screen).
  void CloseVideo();
  bool showingVideo() const { return showing_.has_value(); }
  bool bannerShown() const;
  /// Seconds left on the overlay's countdown (0 when none plays).
  float secondsLeft() const { return secondsLeft_; }
  int loadsStarted(AdFormat f) const { return loadsStarted_[static_cast<int>(f)]; }

  void OnDestroy() override;
  const char* typeName() const override { return "DesktopAdNetwork"; }

 private:
  Sequence Loading(AdFormat format);
  Sequence Playing(AdFormat format);
  void BuildOverlay(AdFormat format);
  void EndVideo(bool rewardEarned);
  AdNetworkEvents events_;
  std::array<bool, 4> ready_{false, false, false, false};
  std::array<int, 4> loadsStarted_{0, 0, 0, 0};
  std::optional<AdFormat> showing_;
  bool rewardGiven_ = false;
  float secondsLeft_ = 0;
  Ref<GameObject> overlay_, banner_;
  Ref<Text> countdown_;
};

}  // namespace ts
