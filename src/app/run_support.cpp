/*
 * Turns run options into a frame count and a script player, puts together an engine's systems for
 * a window or headless, and drives the windowed loop. A windowed run opens a GameWindow, attaches
 * it, which moves its GL backend into the renderer, then repeats events, tick and swap until the
 * limit or a quit request. Both attach functions go through one helper, so their systems are added
 * in the same order.
 */
#include "app/run_support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_system.h"
#include "platform/ui/input_system.h"
#include "platform/ui/script_player.h"
#include "profile/player_manager.h"

namespace ts {

uint64_t RunFrameLimit(const GlobalOptions& opts, const ScriptPlayer* script, uint64_t fallback) {
  if (opts.frames) return static_cast<uint64_t>(*opts.frames);
  // A started frame counts whole: 0.51 s is 30.6 frames and gives 31. Taking off 1e-6 first stops
  // a product that rounding left just above a whole number from adding a frame.
  if (opts.seconds) return static_cast<uint64_t>(std::ceil(*opts.seconds * 60.0 - 1e-6));
  // With a fallback of 10000, a script ending at frame 200 gives 600 and one ending at 900 gives
  // 900.
  if (script) return std::max<uint64_t>(std::min<uint64_t>(fallback, 600), script->lastFrame());
  return fallback;
}

bool AddScriptPlayer(const GlobalOptions& opts, Engine& engine, ScriptPlayer** player, std::ostream& err) {
  *player = nullptr;
  if (!opts.script) return true;
  std::string error;
  std::unique_ptr<ScriptPlayer> script = ScriptPlayer::Load(*opts.script, &error);
  if (!script) {
    err << error << "\n";
    return false;
  }
  *player = &engine.AddSystem(std::move(script));
  return true;
}

int WithProfileSaved(int code, std::ostream& err) {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm || pm->RetrySave()) return code;
  err << "the profile could not be saved: " << pm->saveError() << "\n";
  // A failed save turns 0 into 1 but leaves an earlier failure's code as it was.
  return code ? code : 1;
}

// Defaulted here because destroying the unique_ptr members needs the complete Font and
// GlRenderBackend, which the header only declares.
GameWindow::GameWindow() = default;
GameWindow::~GameWindow() = default;
GameWindow::GameWindow(GameWindow&&) noexcept = default;
GameWindow& GameWindow::operator=(GameWindow&&) noexcept = default;

bool GameWindow::Open(const WindowConfig& config, const std::filesystem::path& contentDir, std::string* error) {
  window = SdlWindow::Open(config, error);
  if (!window) return false;
  font = std::make_unique<Font>();
  std::string fontError;
  if (!font->Load(contentDir / "fonts" / "DejaVuSans.ttf", &fontError)) Log::Warning(fontError + "; text is not drawn");
  // The font is on the heap, so the backend's pointer to it stays good when the GameWindow is
  // moved.
  gl = std::make_unique<GlRenderBackend>(font.get());
  if (!gl->Init(error)) {
    gl.reset();
    window.reset();
    return false;
  }
  return true;
}

namespace {
UiSystems AddRenderAudioUi(Engine& engine, std::unique_ptr<RenderSystem> renderer, bool muted, RenderSystem** render) {
  RenderSystem& r = engine.AddSystem(std::move(renderer));
  engine.AddSystem(std::make_unique<AudioSystem>(muted));
  UiSystems ui = InstallUi(engine);
  r.SetUiSource(&ui.ui);
  if (render) *render = &r;
  return ui;
}
}  // namespace

UiSystems AttachWindow(Engine& engine, GameWindow& w, bool sound, RenderSystem** render) {
  // The clock holds a bare window pointer, so the window must outlive its use by the engine.
  engine.SetRealtimeClock([win = w.window.get()] { return win->Now(); });
  w.window->UpdateDisplay(engine.display());
  return AddRenderAudioUi(engine, std::make_unique<RenderSystem>(std::move(w.gl)), !sound, render);
}

UiSystems AttachHeadless(Engine& engine, RenderSystem** render) {
  return AddRenderAudioUi(engine, std::make_unique<RenderSystem>(), true, render);
}

float ScriptStep(const Engine& engine, const ScriptPlayer& script) {
  return script.StepFor(engine.frameCount() + 1).value_or(1.0f / 60.0f);
}

void RunWindowFrames(Engine& engine, SdlWindow& window, InputSystem& input, const WindowFrames& frames) {
  const InputSink sink = [&input](const InputEvent& e) { input.Queue(e); };
  while (engine.frameCount() < frames.limit && !engine.display().quitRequested) {
    window.PumpEvents(engine.display(), sink);
    // Pumping events may have set the request, so no further tick runs after a quit.
    if (engine.display().quitRequested) break;
    const bool pace = frames.paceToTargetRate && !frames.scriptSteps;
    const double dt = window.FrameDelta(pace ? engine.targetFrameRate() : 0);
    engine.Tick(frames.scriptSteps ? ScriptStep(engine, *frames.scriptSteps) : static_cast<float>(dt));
    if (frames.afterTick) frames.afterTick();
    window.Swap();
  }
}

}  // namespace ts
