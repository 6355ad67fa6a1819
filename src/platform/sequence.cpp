/*
 * Builds the wait states that sequences suspend on and handles exceptions that escape a sequence.
 * Each factory records a condition, and awaiting the result moves it into the coroutine's promise.
 */
#include "platform/sequence.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"

namespace ts {

// Rethrows to reach the message. The exception ends here: a parent sequence still resumes, and
// only the failed flag tells it.
void Sequence::promise_type::unhandled_exception() {
  failed = true;
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("sequence failed: ") + e.what());
  } catch (...) {
    Log::Error("sequence failed with an unknown exception");
  }
}

void WaitAwaiter::await_suspend(Sequence::Handle h) noexcept { h.promise().wait = std::move(state); }

namespace {
// Whole microseconds, as the engine's clock (see SecondsToNs there).
int64_t Ns(float s) { return std::isfinite(s) && s > 0 ? static_cast<int64_t>(std::llround(double(s) * 1e6)) * 1000 : 0; }
}  // namespace

WaitAwaiter Wait(float seconds) {
  WaitState w;
  w.kind = WaitKind::Seconds;
  // Wait(0.25f) adds 250,000,000 ns; zero, negative and non-finite times add nothing.
  w.untilNs = Engine::Get().timeNs() + Ns(seconds);
  return {std::move(w)};
}

WaitAwaiter WaitRealtime(float seconds) {
  WaitState w;
  w.kind = WaitKind::Realtime;
  w.untilNs = Engine::Get().unscaledTimeNs() + Ns(seconds);
  return {std::move(w)};
}

WaitAwaiter NextFrame() {
  WaitState w;
  w.kind = WaitKind::Frame;
  w.afterFrame = Engine::Get().frameCount();
  return {std::move(w)};
}

WaitAwaiter NextPhysicsStep() {
  WaitState w;
  w.kind = WaitKind::PhysicsStep;
  return {std::move(w)};
}

WaitAwaiter Until(std::function<bool()> pred) {
  WaitState w;
  w.kind = WaitKind::Until;
  // Whatever the predicate captures has to outlive the wait.
  w.pred = std::move(pred);
  return {std::move(w)};
}

}  // namespace ts
