/*
 * Opens an SDL window with an OpenGL ES 3.0 context and turns SDL events into the game's own input
 * events. Open does the setup in a fixed order and the destructor undoes it; Detached gives an
 * object without a window that can still convert events. PumpEvents refreshes the display state,
 * then passes pending events to HandleEvent, which updates that state and sends input to the sink.
 * Pointer positions come out in drawable pixels with y growing upwards. FrameDelta paces and
 * measures frames.
 */
#include "platform/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/log.h"

#include "platform/render/system_allocations.h"

namespace {
bool gSystemLibrariesStarted = false;
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer calls this hook by name, hence the C linkage; a nonzero result skips its leak
// check.
extern "C" int __lsan_is_turned_off() { return gSystemLibrariesStarted ? 1 : 0; }
#endif

namespace ts {

void NoteSystemLibrariesStarted() { gSystemLibrariesStarted = true; }

namespace {
std::string Lower(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowConfig& cfg, std::string* error) {
  // Reads SDL_GetError before returning, so the message is taken before the destructor of a
  // half-built window makes further SDL calls.
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  // Touches arrive as finger events; letting SDL also synthesise mouse events would report one
  // touch as two pointers.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  NoteSystemLibrariesStarted();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("cannot start SDL video");
  // Without a display SDL falls back to drivers that show nothing; those only on request
  // (SDL_VIDEODRIVER=offscreen renders without any display, which tests may want).
  const std::string driver = Lower(SDL_GetCurrentVideoDriver());
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  // A driver without a display passes only when the environment names that same driver, ignoring
  // case: "Offscreen" matches offscreen, an unset variable matches nothing.
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(requested && Lower(requested) == driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (error) *error = "SDL found only its '" + driver + "' video driver, which shows nothing";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    Log::Warning(std::string("game controllers unavailable: ") + SDL_GetError());
  if (!cfg.controllerMappings.empty() && SDL_GameControllerAddMappingsFromFile(cfg.controllerMappings.c_str()) < 0)
    Log::Warning("cannot read controller mappings " + cfg.controllerMappings + ": " + SDL_GetError());

  // SDL reads these attributes when the window and context are created, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (cfg.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (cfg.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // The constructor is private, which rules out make_unique. If a later step fails, w's destructor
  // releases what was made so far.
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  w->started_ = true;  // from here the destructor shuts SDL video down again
  w->window_ = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width,
                                cfg.height, flags);
  if (!w->window_) return fail("cannot open a window");
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail("cannot create an OpenGL ES 3.0 context");
  // epoxy reports ten times the major version plus the minor, so 30 means 3.0. It needs a current
  // context, which SDL_GL_CreateContext has just provided.
  if (epoxy_gl_version() < 30) {
    if (error) *error = "the OpenGL ES context is older than 3.0";
    return nullptr;
  }
  w->fullscreen_ = cfg.fullscreen;
  w->SetVsync(cfg.vsync);
  w->maxFps_ = cfg.maxFps;
  w->startCounter_ = w->lastCounter_ = SDL_GetPerformanceCounter();
  return w;
}

std::unique_ptr<SdlWindow> SdlWindow::Detached() { return std::unique_ptr<SdlWindow>(new SdlWindow()); }

// Controllers close while their subsystem still runs, and the context goes before its window.
// Members still null after a partial Open are skipped.
SdlWindow::~SdlWindow() {
  if (!started_) return;  // detached: SDL was never started
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

void SdlWindow::SetVsync(bool on) {
  if (!on) {
    SDL_GL_SetSwapInterval(0);
    return;
  }
  // Adaptive vsync where supported, plain vsync otherwise.
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
}

void SdlWindow::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// pixelScale is drawable pixels per window point: 2560 / 1280 = 2 on a HiDPI display, or 1 if the
// window reports no width. Width and height are kept at 1 or more.
void SdlWindow::UpdateDisplay(DisplayState& d) const {
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  SDL_GetWindowSize(window_, &ww, &wh);
  d.width = std::max(pw, 1);
  d.height = std::max(ph, 1);
  d.pixelScale = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
  d.headless = false;
}

std::string SdlWindow::rendererName() const {
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(r ? r : "?") + " / " + (v ? v : "?");
}

// Gives a finger the lowest pointer id not in use and keeps it until the finger lifts. With ids 0
// and 1 down, lifting 0 frees it for the next finger while the other stays 1. An unknown finger
// without allocate yields -2, distinct from the -1 that mouse events carry.
int SdlWindow::FingerSlot(int64_t fingerId, bool allocate) {
  auto it = fingers_.find(fingerId);
  if (it != fingers_.end()) return it->second;
  if (!allocate) return -2;
  int slot = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& kv) { return kv.second == slot; })) ++slot;
  fingers_[fingerId] = slot;
  return slot;
}

void SdlWindow::HandleEvent(const SDL_Event& e, DisplayState& d, const InputSink& sink) {
  auto emit = [&](InputEvent ev) {
    if (sink) sink(ev);
  };
  int ww = static_cast<int>(static_cast<float>(d.width) / d.pixelScale), wh = static_cast<int>(static_cast<float>(d.height) / d.pixelScale);
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  // SDL counts y down from the top; the result counts up from the bottom in pixels. At height 720
  // and scale 2, a y of 100 becomes (720 - 100) * 2 = 1240.
  auto mousePos = [&](int x, int y) {
    return Vector2{static_cast<float>(x) * d.pixelScale, static_cast<float>(wh - y) * d.pixelScale};
  };
  switch (e.type) {
    case SDL_QUIT:
      d.quitRequested = true;
      emit({InputEventType::Quit, ""});
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        d.focused = false;
        emit({InputEventType::FocusLost, ""});
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        d.focused = true;
        emit({InputEventType::FocusGained, ""});
      } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        if (window_) UpdateDisplay(d);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is dropped, so a held key gives a single KeyDown.
      if (e.key.repeat) break;
      std::string name = Lower(SDL_GetKeyName(e.key.keysym.sym));
      if (name.empty()) break;
      bool down = e.type == SDL_KEYDOWN;
      if (down && window_ &&
          (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
        ToggleFullscreen();
      emit({down ? InputEventType::KeyDown : InputEventType::KeyUp, name});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      emit({e.type == SDL_MOUSEBUTTONDOWN ? InputEventType::PointerDown : InputEventType::PointerUp, "", -1,
            mousePos(e.button.x, e.button.y)});
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // Vertical motion wins; a purely horizontal wheel counts with its sign reversed, so x = 1
      // gives -1. A flipped direction is turned back below.
      float steps = static_cast<float>(e.wheel.y != 0 ? e.wheel.y : -e.wheel.x);
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      if (wheel_) {  // a viewer takes the wheel for itself
        wheel_(steps);
        break;
      }
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      emit({InputEventType::Wheel, "", -1, mousePos(mx, my), steps});
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      emit({InputEventType::PointerMove, "", -1, mousePos(e.motion.x, e.motion.y)});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int slot = FingerSlot(static_cast<int64_t>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
      if (slot < 0) break;  // motion of a finger we never saw go down
      // Finger coordinates are fractions of the window from the top left: y = 0.25 on 800 pixels
      // gives 0.75 * 800 = 600 from the bottom.
      Vector2 p{e.tfinger.x * static_cast<float>(d.width), (1 - e.tfinger.y) * static_cast<float>(d.height)};
      InputEventType t = e.type == SDL_FINGERDOWN   ? InputEventType::PointerDown
                         : e.type == SDL_FINGERUP ? InputEventType::PointerUp
                                                  : InputEventType::PointerMove;
      emit({t, "", slot, p});
      // Frees the id for the next finger; without this, ids would keep climbing.
      if (e.type == SDL_FINGERUP) fingers_.erase(static_cast<int64_t>(e.tfinger.fingerId));
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // An added device is named by its device index, a removed one by its instance id, so the map
      // is keyed by the instance id to let the removal find it.
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
        int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        controllers_[id] = c;
        d.gamepads = static_cast<int>(controllers_.size());
        Log::Info(std::string("game controller connected: ") + (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = controllers_.find(e.cdevice.which);
      if (it != controllers_.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        controllers_.erase(it);
      }
      d.gamepads = static_cast<int>(controllers_.size());
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis));
      if (!n) break;
      // The raw range is -32768..32767, so full negative travel would land just below -1 without
      // the clamp.
      float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
      InputEvent ev{InputEventType::Axis, n};
      ev.value = v;
      emit(ev);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
      if (!n) break;
      emit({e.type == SDL_CONTROLLERBUTTONDOWN ? InputEventType::ButtonDown : InputEventType::ButtonUp, n});
      break;
    }
    default: break;
  }
}

void SdlWindow::PumpEvents(DisplayState& d, const InputSink& sink) {
  // Refreshed first so the events below are converted with the current size and scale.
  UpdateDisplay(d);
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e, d, sink);
}

void SdlWindow::Swap() { SDL_GL_SwapWindow(window_); }

double SdlWindow::Now() const {
  return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// Waits relative to the end of the previous call, so time already spent on the frame counts
// towards the cap. With maxFps_ 60 and targetFps 30, the cap is 30 and the target 33.3 ms.
double SdlWindow::FrameDelta(int targetFps) {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  int cap = maxFps_ > 0 ? maxFps_ : 0;
  if (targetFps > 0 && (cap == 0 || targetFps < cap)) cap = targetFps;
  if (cap > 0) {
    double target = 1.0 / cap;
    for (;;) {
      double spent = static_cast<double>(SDL_GetPerformanceCounter() - lastCounter_) / freq;
      if (spent >= target) break;
      double left = target - spent;
      // Sleeps 1 ms short of the target, as SDL_Delay may overrun, and spins through the last 2
      // ms: with 23.3 ms left it sleeps 22.
      if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
    }
  }
  uint64_t now = SDL_GetPerformanceCounter();
  double dt = static_cast<double>(now - lastCounter_) / freq;
  // Stores the real time, not the clamped one, so after a 3 s stall the caller gets 0.25 and the
  // rest is dropped rather than carried over.
  lastCounter_ = now;
  return std::clamp(dt, 0.0, 0.25);
}

}  // namespace ts
