#pragma once
// What the in-battle screens call outside the battle: the loaders that leave it and the
// interstitial of its end (analytics events go through platform/analytics.h). The
// interstitial goes through an instance check: without the service it does nothing.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine_value.h"

namespace ts {


/// Shows an interstitial when the advertising manager exists; `closed` runs when it is
/// over (at once when none is shown, or without a manager).
void ShowInterstitial(const std::string& location, const std::string& buttonName, std::function<void()> closed = {});

/// Leaves the battle for `scene` through the loading screen.
void LoadGameScene(const std::string& scene);
/// Leaves for `first` (made the active scene) with `second` beside it.
void LoadGameScenes(const std::string& first, const std::string& second);

}  // namespace ts
