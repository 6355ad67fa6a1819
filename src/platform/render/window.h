#pragma once
// The SDL2 window with its OpenGL ES 3.0 context, and the translation of SDL events
// (keys, mouse, fingers, game controllers, focus, quit) into InputEvents. This is the
// only place that reads the wall clock for frame timing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/frontend.h"

struct SDL_Window;
union SDL_Event;

namespace ts {

struct WindowConfig {
  std::string title = "Treadstorm";
  int width = 1280;   // window points
  int height = 720;
  bool fullscreen = false;  // desktop fullscreen
  bool resizable = true;
  bool vsync = true;
  int maxFps = 0;           // frame-rate cap (battery saving); 0 = none
  std::string controllerMappings;  // optional SDL game controller mapping file
};

using InputSink = std::function<void(const InputEvent&)>;

class SdlWindow {
 public:
  /// Opens the window and its context; nullptr with `error` when there is no display,
  /// no GLES 3.0 or SDL fails.
  static std::unique_ptr<SdlWindow> Open(const WindowConfig& config, std::string* error);
  /// No window: only converts events (HandleEvent), with the window size taken from the
  /// display state. For tests with synthetic events.
  static std::unique_ptr<SdlWindow> Detached();
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  /// Handles every pending SDL event: display state (size, HiDPI scale, focus, quit)
  /// is written to `display`, input goes to `sink`. F11 and Alt+Enter toggle fullscreen.
  void PumpEvents(DisplayState& display, const InputSink& sink);
  /// Converts one SDL event (exposed for tests with synthetic events).
  void HandleEvent(const SDL_Event& e, DisplayState& display, const InputSink& sink);
  /// Mouse-wheel steps (positive: away from the user) go here instead of becoming Wheel
  /// input events, so the game never sees them. Nothing set: the game gets them.
  void SetWheelSink(std::function<void(float)> sink) { wheel_ = std::move(sink); }
  void Swap();
  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  void SetVsync(bool on);
  void SetMaxFps(int fps) { maxFps_ = fps; }
  /// Waits out the frame-rate cap (the lower of the window's cap and `targetFps`, each
  /// ignored when <= 0), then returns the wall seconds since the previous call, clamped
  /// to 0..0.25 so a stall (debugger, suspended laptop) is not replayed.
  double FrameDelta(int targetFps = 0);
  /// Wall seconds since the window opened.
  double Now() const;
  void UpdateDisplay(DisplayState& display) const;
  std::string rendererName() const;

 private:
  SdlWindow() = default;
  int FingerSlot(int64_t fingerId, bool allocate);
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
  bool started_ = false;
  int maxFps_ = 0;
  uint64_t lastCounter_ = 0, startCounter_ = 0;
  std::map<int64_t, int> fingers_;  // SDL finger id -> our pointer id (lowest free)
  std::map<int, void*> controllers_;  // joystick instance id -> SDL_GameController*
  std::function<void(float)> wheel_;
};

}  // namespace ts
