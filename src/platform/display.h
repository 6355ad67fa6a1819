#pragma once
// The screen as game code may see it (size, focus, a quit request).

namespace ts {

/// Screen state, written by the window backend (headless: a fixed 1280 x 720).
struct DisplayState {
  int width = 1280;   // drawable size in pixels
  int height = 720;
  float pixelScale = 1;  // drawable pixels per window point (HiDPI)
  bool focused = true;
  bool quitRequested = false;
  bool headless = true;
  int gamepads = 0;  // game controllers connected
};

}  // namespace ts
