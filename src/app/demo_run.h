#pragma once
// Running the visual demonstration: in a window (GL renderer, SDL audio, input from the
// window) or headless (null renderer and audio), with an optional input script.
#include <iosfwd>
#include <optional>
#include <string>

#include "app/commands.h"
#include "app/demo_show.h"
#include "platform/render/window.h"

namespace ts {

struct DemoOptions {
  ShowcaseSettings show;
  WindowConfig window;
  bool quiet = false;  // no per-run summary line
};

/// Frame timings of a windowed run (averages over the frames after the first second).
struct DemoTimings {
  uint64_t frames = 0;
  double wallSeconds = 0;
  double fps = 0;
  double cpuMsPerFrame = 0;      // engine tick + frame building, outside GL
  double glMsPerFrame = 0;       // GL submission, the swap and waiting for the GPU
  std::string renderer;
};

enum class DemoOutcome { Ran, NoWindow, Failed };

/// Opens a window and runs the demonstration until it is closed, the script quits or
/// the --frames / --seconds limit is reached. NoWindow (with the reason in `why`) when no
/// window could be opened; nothing was run then.
DemoOutcome RunDemoWindowed(const GlobalOptions& opts, const DemoOptions& demo, std::ostream& out, std::ostream& err,
                            std::string* why, DemoTimings* timings = nullptr, int* exitCode = nullptr);
/// The same scene with the null renderer and audio, stepped at 60 frames a second.
int RunDemoHeadless(const GlobalOptions& opts, const DemoOptions& demo, std::ostream& out, std::ostream& err);
/// `treadstorm demo`: windowed when a display can be opened (and not --headless), else
/// headless after saying why.
int RunDemo(const GlobalOptions& opts, const DemoOptions& demo, std::ostream& out, std::ostream& err);

}  // namespace ts
