// Per-frame cost of the engine core with many live objects, each with an Update, a
// running sequence and a repeating delayed call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "platform/cli/cli_numbers.h"
#include "platform/engine.h"

namespace ts::bench {
namespace {

// One unit of load for the engine core. Each instance costs one Update a tick plus a share of the
// sequence and delayed-call schedulers.
class BenchMover : public Behaviour<BenchMover> {
 public:
  int ticks = 0, calls = 0, waits = 0;
  void Start() override {
    StartSequence("Loop", Loop());
    // The random first delay spreads the pings over the half-second period. With 2000 objects and
    // 30 frames a period, about 67 fall due per frame instead of 2000 in one.
    InvokeRepeating("Ping", Random::Range(0.0f, 0.5f), 0.5f, [this] { ++calls; });
  }
  void Update() override {
    ++ticks;
    transform().SetPosition(transform().position() + Vector3::forward() * Time::deltaTime());
  }

 private:
  Sequence Loop() {
    for (;;) {
      // The loop has no exit, so the sequence stays live through the run. A wait of 0.25 s is 15
      // frames at 60 Hz.
      co_await Wait(0.25f);
      ++waits;
    }
  }
};

}  // namespace

int BenchCore(const BenchArgs& args) {
  int objects = 2000, frames = 600;
  OptionReader().Integer("--objects", objects, 0, 100000000).Integer("--frames", frames, 0, 100000000).Read(args.extra);
  Engine engine(EngineConfig{.seed = args.seed});
  for (int i = 0; i < objects; ++i) engine.CreateObject("m" + std::to_string(i))->AddComponent<BenchMover>();
  engine.RunFrames(10);  // warm up: starts, first waits

  std::vector<double> us;
  us.reserve(static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    auto t0 = std::chrono::steady_clock::now();
    engine.Tick(1.0f / 60.0f);
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us) sum += v;
  double mean = sum / static_cast<double>(us.size());
  // The index is cut to a whole number: 600 frames give 599 * 0.99 = 593.01, so entry 593, with
  // six slower frames above it.
  double p99 = us[static_cast<size_t>(static_cast<double>(us.size() - 1) * 0.99)];
  std::printf("core: %d objects, %d frames at 60 Hz; sequences %zu, delayed calls %zu\n", objects, frames,
              engine.runningSequenceCount(), engine.pendingInvokeCount());
  // The max keeps the division defined with --objects 0.
  std::printf("RESULT core frame_us=%.1f p99_us=%.1f per_object_us=%.3f objects=%d\n", mean, p99,
              mean / std::max(1, objects), objects);
  return 0;
}

}  // namespace ts::bench
