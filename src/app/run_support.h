#pragma once
// What the windowed and headless runs share: how long a run lasts, the --script player,
// the engine's systems with and without a window, and the frame loop of a window.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/commands.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"

namespace ts {

class Engine;
class Font;
class GlRenderBackend;
class RenderSystem;
class ScriptPlayer;

/// A window with its GL backend and the font the backend draws with, kept together
/// because the backend points at the font: it must outlive the engine it is put in.
struct GameWindow {
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<Font> font;
  std::unique_ptr<GlRenderBackend> gl;  // until AttachWindow hands it to the renderer

  GameWindow();
  ~GameWindow();
  GameWindow(GameWindow&&) noexcept;
  GameWindow& operator=(GameWindow&&) noexcept;
  /// False with `*error` when no window or no GLES 3.0 context opens. A missing font is
  /// a warning: the game runs without text.
  bool Open(const WindowConfig& config, const std::filesystem::path& contentDir, std::string* error);
};

/// Puts the window in `engine`: its clock and size, the renderer drawing the UI, audio
/// (silent when `sound` is false) and the UI systems, which it returns.
UiSystems AttachWindow(Engine& engine, GameWindow& w, bool sound, RenderSystem** render = nullptr);
/// The same without a window: the null renderer drawing the UI, silent audio and the UI
/// systems.
UiSystems AttachHeadless(Engine& engine, RenderSystem** render = nullptr);

/// How the frames of a windowed run go.
struct WindowFrames {
  uint64_t limit = UINT64_MAX;  // frames; the run also ends when the window or a script quits
  /// When given, each frame is the script's step (1/60 s unless a `step` line gives
  /// another), taken without waiting, so the script's frame numbers mean the same moments
  /// in a window as headless. Without it a frame is the wall clock's time since the last.
  const ScriptPlayer* scriptSteps = nullptr;
  /// Waits out the engine's target frame rate before a wall-clock frame.
  bool paceToTargetRate = true;
  /// After each frame's tick, before the picture is shown.
  std::function<void()> afterTick;
};

/// The frame loop of a window: its events into `input`, one tick of `engine`, the swap.
void RunWindowFrames(Engine& engine, SdlWindow& window, InputSystem& input, const WindowFrames& frames);

/// The step of the engine's next frame in a scripted run: whole 1/60 s frames unless a
/// `step` line gives that frame another.
float ScriptStep(const Engine& engine, const ScriptPlayer& script);

/// Frames a run lasts: --frames, else --seconds at 60 fps, else at least to a script's
/// last line (and no fewer than min(fallback, 600)), else `fallback`.
uint64_t RunFrameLimit(const GlobalOptions& opts, const ScriptPlayer* script, uint64_t fallback);

/// Loads --script into the engine. False (with the message written to `err`) when the
/// file is bad; `*player` is null when there is no script.
bool AddScriptPlayer(const GlobalOptions& opts, Engine& engine, ScriptPlayer** player, std::ostream& err);

/// The exit code of a run that may have changed the profile: `code`, or 1 (with the
/// reason on `err`) when a change of the profile could not be saved, after a last try.
int WithProfileSaved(int code, std::ostream& err);

}  // namespace ts
