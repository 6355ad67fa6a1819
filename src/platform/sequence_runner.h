#pragma once
// The engine's running timed sequences (Component::StartSequence): each belongs to a
// component, resumes at most once per phase (the fixed step or the frame) when its wait
// is over, and dies with its component. Engine-internal: game code uses Component's
// methods.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"

namespace ts {

/// The clocks a resume compares waits against.
struct SequenceClock {
  uint64_t frame = 0;
  int64_t timeNs = 0;
  int64_t unscaledNs = 0;
};

class SequenceRunner {
 public:
  ~SequenceRunner() { KillAll(); }

  /// Runs `seq` up to its first wait; its handle, or 0 when it ended (or stopped itself)
  /// before waiting.
  uint64_t Start(ObjectId owner, std::string_view name, Sequence seq, const SequenceClock& clock, bool inPhysics);
  /// Stops the owner's sequences: the one with `handle`, else those named `name`, else all.
  void Stop(ObjectId owner, std::optional<std::string_view> name, uint64_t handle = 0);
  bool Has(ObjectId owner, std::string_view name) const;
  size_t running() const;
  /// Resumes the sequences whose wait is over in this phase.
  void Resume(bool physicsPhase, const SequenceClock& clock);
  void KillAll();

 private:
  struct Running {
    ObjectId owner;
    std::string name;
    uint64_t handle;
    Sequence::Handle root;
    uint64_t lastResumedFrame = 0;
    bool lastResumedInPhysics = false;
  };
  void Kill(Running& s);
  /// Resumes `leaf` of `root`; true when the sequence is over (ended or stopped itself).
  bool ResumeGuarded(Sequence::Handle root, Sequence::Handle leaf);

  std::vector<Running> sequences_;
  uint64_t nextHandle_ = 1;
  Sequence::Handle runningRoot_{};
  bool runningKilled_ = false;
};

}  // namespace ts
