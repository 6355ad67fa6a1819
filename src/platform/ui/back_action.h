#pragma once
// Panels the back action closes (Escape, the Android back key, the gamepad's "back").
// While a panel with a BackHandler shows, a back press goes to the topmost such panel only
// (the one whose first graphic is drawn last), and Input::backPressed() reads false for the
// rest of that frame, so whatever lies under it (a pause toggle, a page's own back) does
// not react as well. With no such panel showing, the back press stays for the screens'
// own handling.
#include <functional>

#include "platform/component.h"

namespace ts {

class BackHandler : public Behaviour<BackHandler> {
 public:
  /// Closes the panel (or does what its back button does).
  std::function<void()> onBack;
};

}  // namespace ts
