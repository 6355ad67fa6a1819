#pragma once
// Timed sequences: C++20 coroutines run by the engine on behalf of a component.
//
//   Sequence Spawner::SpawnAllWaves() {
//     for (int i = 0; i < waves; ++i) {
//       SpawnWave(i);
//       co_await Until([this] { return alive == 0; });
//       co_await Wait(5.0f);
//     }
//   }
//   StartSequence("SpawnAllWaves", SpawnAllWaves());
//
// A sequence runs at once up to its first wait. `co_await OtherSequence()` runs a nested
// sequence to its end. Waits: Wait (game seconds; resumes on the first frame at or past
// the time), WaitRealtime (unscaled seconds), NextFrame, NextPhysicsStep, Until(pred).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace ts {

enum class WaitKind { None, Seconds, Realtime, Frame, PhysicsStep, Until };

struct WaitState {
  WaitKind kind = WaitKind::None;
  int64_t untilNs = 0;      // Seconds / Realtime: clock value to reach
  uint64_t afterFrame = 0;  // Frame: resume in a later frame than this
  std::function<bool()> pred;
};

class Sequence {
 public:
  struct promise_type {
    WaitState wait;
    std::coroutine_handle<promise_type> child;
    std::coroutine_handle<promise_type> parent;
    bool failed = false;

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        if (auto p = h.promise().parent) return p;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (h_) h_.destroy();
  }

  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a sequence runs it as a nested step of the awaiting one.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    parent.promise().child = h_;
    h_.promise().parent = parent;
    return h_;
  }
  void await_resume() noexcept {
    if (!h_) return;
    if (auto p = h_.promise().parent) p.promise().child = {};
    h_.promise().parent = {};
  }

 private:
  Handle h_;
};

/// The awaitable behind Wait/NextFrame/...; fills the waiting sequence's wait state.
struct WaitAwaiter {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept;
  void await_resume() const noexcept {}
};

WaitAwaiter Wait(float seconds);
WaitAwaiter WaitRealtime(float seconds);
WaitAwaiter NextFrame();
WaitAwaiter NextPhysicsStep();
WaitAwaiter Until(std::function<bool()> pred);

}  // namespace ts
