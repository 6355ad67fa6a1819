// Frames per second of the visual demonstration in a window (llvmpipe under Xvfb here)
// and the CPU time per frame spent outside GL, with many tanks and trails; plus the
// same scene's frame time with the null renderer (widgets included).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "app/commands.h"
#include "app/demo_run.h"
#include "app/run_support.h"
#include "bench/bench.h"
#include "platform/audio/audio_system.h"
#include "platform/cli/cli_numbers.h"
#include "platform/render/effects.h"
#include "platform/render/render_system.h"
#include "platform/scene_manager.h"
#include "platform/ui/ui_system.h"

namespace ts::bench {

namespace {
int BenchRender(const BenchArgs& args) {
  DemoOptions demo;
  demo.show.tanks = 200;
  demo.show.trails = 300;
  demo.show.arenaHalfSize = 40;
  demo.show.sound = false;
  demo.window.vsync = false;
  demo.quiet = true;
  float seconds = 8;
  OptionReader()
      .Integer("--tanks", demo.show.tanks, 0, 5000)
      .Integer("--trails", demo.show.trails, 0, 20000)
      .Real("--seconds", seconds, 0, 1000000)
      .Read(args.extra);

  // The null renderer: everything but GL (components, interpolation, particles, trails).
  double headlessMs = 0;
  int trails = 0;
  {
    Engine engine(EngineConfig{.seed = args.seed});
    AttachHeadless(engine);
    RegisterShowcase(engine, demo.show);
    engine.scenes().LoadScene("Showcase");
    engine.RunFrames(120);
    const int frames = 300;
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
      engine.Tick(1.0f / 60.0f);
      trails += static_cast<int>(engine.FindObjectsOfType<TrailRenderer>().size());
    }
    auto t1 = std::chrono::steady_clock::now();
    headlessMs = std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
    trails /= frames;
  }
  std::printf("render: %d tanks, %d trails asked (%d live on average); null renderer %.2f ms/frame\n",
              demo.show.tanks, demo.show.trails, trails, headlessMs);

  GlobalOptions opts;
  opts.seed = args.seed;
  opts.seconds = seconds;
  opts.frames = std::nullopt;
  std::ostringstream out, err;
  std::string why;
  DemoTimings t;
  // --seconds counts game frames at 60 Hz; the run ends after that many frames.
  DemoOutcome o = RunDemoWindowed(opts, demo, out, err, &why, &t);
  if (o != DemoOutcome::Ran) {
    std::printf("render: no window (%s); run it under a display, e.g. xvfb-run -a -s \"-screen 0 1280x720x24\"\n",
                why.c_str());
    std::printf("RESULT render window=0 headless_frame_ms=%.3f trails=%d\n", headlessMs, trails);
    return 1;
  }
  std::printf("render: %s, %llu frames in %.1f s\n", t.renderer.c_str(), static_cast<unsigned long long>(t.frames),
              t.wallSeconds);
  std::printf("RESULT render window=1 fps=%.1f cpu_frame_ms=%.3f gl_frame_ms=%.3f headless_frame_ms=%.3f tanks=%d trails=%d\n",
              t.fps, t.cpuMsPerFrame, t.glMsPerFrame, headlessMs, demo.show.tanks, trails);
  return 0;
}

}  // namespace
}  // namespace ts::bench

namespace ts {
void RegisterAppBenchmarks() {
  bench::AddBenchmark({"render", "demonstration in a window: fps and CPU ms per frame outside GL (--tanks 200 --trails 300)",
                       bench::BenchRender});
}
}  // namespace ts
