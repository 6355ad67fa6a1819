/*
 * Runs the showcase scene either headless, with a fixed step of 1/60 s, or in a window, with the
 * measured time between frames. Both ways set up in the same order: engine, its configuration, the
 * systems attached to it, the script player, then the scene. RunDemo tries the window first and
 * falls back to the headless run only when no window can be opened. The windowed run can also
 * split its frame time into CPU and GL shares for the benchmark.
 */
#include "app/demo_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>

#include "app/run_support.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "platform/audio/audio_system.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_system.h"
#include "platform/scene_manager.h"
#include "platform/ui/input_system.h"
#include "platform/ui/script_player.h"
#include "platform/ui/ui_system.h"

namespace ts {

namespace {
// A steady clock, so changes to the system time cannot disturb the measurements; only differences
// between two readings mean anything.
double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}


void PrintSummary(std::ostream& out, const char* mode, const Engine& engine) {
  ShowcaseStats st = CountShowcase(engine);
  out << "demo " << mode << " frames=" << engine.frameCount() << " seconds=" << std::fixed << std::setprecision(2)
      << engine.time() << " tanks=" << st.tanks << " shells=" << st.shells << " shots=" << st.shots
      << " particles=" << st.particles << "\n";
}
}  // namespace

int RunDemoHeadless(const GlobalOptions& opts, const DemoOptions& demo, std::ostream& out, std::ostream& err) {
  // Written as a negated >= so that NaN is refused along with negative numbers; a plain < 0 would
  // let NaN through.
  if (opts.seconds && !(*opts.seconds >= 0)) {
    err << "--seconds must be a number >= 0\n";
    return 2;
  }
  Engine engine(EngineConfig{.seed = opts.seed, .dataDir = ResolveDataDir(opts.dataDir)});
  ConfigureEngine(engine);
  AttachHeadless(engine);
  ScriptPlayer* player = nullptr;
  if (!AddScriptPlayer(opts, engine, &player, err)) return 2;
  RegisterShowcase(engine, demo.show);
  engine.scenes().LoadScene("Showcase");
  // The 600 passed as the default is ten game seconds at the fixed step.
  const uint64_t limit = RunFrameLimit(opts, player, 600);
  while (engine.frameCount() < limit && !engine.display().quitRequested) engine.Tick(1.0f / 60.0f);
  if (!demo.quiet) PrintSummary(out, "headless", engine);
  return ScriptOutcome(player, engine, err);
}

// An outcome of NoWindow fills in why and leaves exitCode at 0, so the caller can try something
// else. Failed means bad arguments or a bad script: the code is 2 and why stays untouched.
DemoOutcome RunDemoWindowed(const GlobalOptions& opts, const DemoOptions& demo, std::ostream& out, std::ostream& err,
                            std::string* why, DemoTimings* timings, int* exitCode) {
  if (exitCode) *exitCode = 0;
  if (opts.seconds && !(*opts.seconds >= 0)) {
    err << "--seconds must be a number >= 0\n";
    if (exitCode) *exitCode = 2;
    return DemoOutcome::Failed;
  }
  std::string error;
  // Declared before the engine and so destroyed after it: the systems attached to the engine use
  // this window and its GL backend until the engine is gone.
  GameWindow gw;
  if (!gw.Open(demo.window, ContentDir(), &error)) {
    if (why) *why = error;
    return DemoOutcome::NoWindow;
  }
  SdlWindow* window = gw.window.get();
  GlRenderBackend* glRaw = gw.gl.get();

  Engine engine(EngineConfig{.seed = opts.seed, .dataDir = ResolveDataDir(opts.dataDir)});
  ConfigureEngine(engine);
  RenderSystem* renderPtr = nullptr;
  UiSystems ui = AttachWindow(engine, gw, demo.show.sound, &renderPtr);
  RenderSystem& render = *renderPtr;
  InputSink sink = [&ui](const InputEvent& e) { ui.input.Queue(e); };
  ScriptPlayer* player = nullptr;
  if (!AddScriptPlayer(opts, engine, &player, err)) {
    if (exitCode) *exitCode = 2;
    return DemoOutcome::Failed;
  }
  RegisterShowcase(engine, demo.show);
  engine.scenes().LoadScene("Showcase");
  if (!demo.quiet) out << "demo window " << engine.display().width << "x" << engine.display().height << " on "
                       << window->rendererName() << "\n";

  // Without a limit from the options or the script the loop runs until a quit is requested.
  const uint64_t limit = RunFrameLimit(opts, player, UINT64_MAX);
  double cpu = 0, glTime = 0, t0 = 0;
  uint64_t measured = 0;
  const double start = Seconds();
  while (engine.frameCount() < limit && !engine.display().quitRequested) {
    window->PumpEvents(engine.display(), sink);
    // The events just pumped may have asked to quit; leaving here avoids one more tick and swap.
    if (engine.display().quitRequested) break;
    double dt = window->FrameDelta(engine.targetFrameRate());
    double a = Seconds();
    engine.Tick(static_cast<float>(dt));
    double b = Seconds();
    window->Swap();
    // Waits for the GL work to complete so that its cost falls between b and c. Done only when
    // timings are wanted, since the wait itself slows the frame.
    if (timings) glRaw->Finish();
    double c = Seconds();
    // Skip the first second: shader compilation and first uploads.
    if (a - start >= 1.0) {
      if (measured == 0) t0 = a;
      ++measured;
      // Backend time is spent inside Tick, so it moves from the CPU share to the GL share. A tick
      // of 5 ms with 2 ms in the backend, then 1 ms for swap and finish, counts as 3 ms CPU and 3
      // ms GL.
      double backend = render.backendSeconds();
      cpu += (b - a) - backend;
      glTime += backend + (c - b);
    }
  }
  if (timings) {
    timings->frames = engine.frameCount();
    timings->wallSeconds = Seconds() - start;
    // The span starts at the first measured frame, while wallSeconds also covers the skipped
    // second: 420 frames measured over 7 s give 60 fps. A run too short to measure reports zeros
    // instead of dividing by zero.
    double span = measured > 1 ? Seconds() - t0 : 0;
    timings->fps = span > 0 ? static_cast<double>(measured) / span : 0;
    timings->cpuMsPerFrame = measured ? cpu * 1000 / static_cast<double>(measured) : 0;
    timings->glMsPerFrame = measured ? glTime * 1000 / static_cast<double>(measured) : 0;
    timings->renderer = window->rendererName();
  }
  if (!demo.quiet) PrintSummary(out, "window", engine);
  if (exitCode) *exitCode = ScriptOutcome(player, engine, err);
  return DemoOutcome::Ran;
}

int RunDemo(const GlobalOptions& opts, const DemoOptions& demo, std::ostream& out, std::ostream& err) {
  if (!opts.headless) {
    std::string why;
    int code = 0;
    DemoOutcome o = RunDemoWindowed(opts, demo, out, err, &why, nullptr, &code);
    // A failed run returns its code here, as a headless run would only meet the same bad arguments
    // again.
    if (o != DemoOutcome::NoWindow) return code;
    out << "cannot open a window (" << why << "); running the demonstration headless instead\n";
  }
  return RunDemoHeadless(opts, demo, out, err);
}

}  // namespace ts
