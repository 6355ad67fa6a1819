/*
 * Runs coroutines as timed sequences, each tied to an owner object. Start runs one to its first
 * wait, and Resume, called separately for the physics and the frame phase, continues those whose
 * wait is over; both go through ResumeGuarded. An entry with an empty root is dead: Kill empties
 * it, and Resume erases it after its loop, so entries keep their index while sequences run.
 */
#include "platform/sequence_runner.h"

#include "platform/component.h"

namespace ts {

uint64_t SequenceRunner::Start(ObjectId owner, std::string_view name, Sequence seq, const SequenceClock& clock,
                               bool inPhysics) {
  Running rs;
  rs.owner = owner;
  rs.name = std::string(name);
  rs.handle = nextHandle_++;
  rs.root = seq.release();
  rs.lastResumedFrame = clock.frame;
  rs.lastResumedInPhysics = inPhysics;
  // Copied out because rs is moved away, and the first resume may start other sequences and
  // reallocate the vector.
  uint64_t handle = rs.handle;
  Sequence::Handle root = rs.root;
  sequences_.push_back(std::move(rs));
  if (ResumeGuarded(root, root)) {
    for (auto& s : sequences_)
      if (s.handle == handle) Kill(s);
    return 0;
  }
  return handle;
}

bool SequenceRunner::ResumeGuarded(Sequence::Handle root, Sequence::Handle leaf) {
  // Saved and restored because a running sequence can call Start, which resumes another one inside
  // this call.
  Sequence::Handle prevRoot = runningRoot_;
  bool prevKilled = runningKilled_;
  runningRoot_ = root;
  runningKilled_ = false;
  leaf.resume();
  bool killed = runningKilled_;
  runningRoot_ = prevRoot;
  runningKilled_ = prevKilled;
  if (killed) {
    root.destroy();
    return true;
  }
  return root.done();
}

void SequenceRunner::Kill(Running& s) {
  if (!s.root) return;
  Sequence::Handle r = s.root;
  s.root = {};
  // A sequence that stops itself runs on to its next wait; it is freed when it gets there.
  if (r == runningRoot_) {
    runningKilled_ = true;
    return;
  }
  r.destroy();  // destroys nested sequences held in its frame too
}

void SequenceRunner::KillAll() {
  for (auto& s : sequences_) Kill(s);
  sequences_.clear();
}

void SequenceRunner::Stop(ObjectId owner, std::optional<std::string_view> name, uint64_t handle) {
  // Entries are only marked here; Resume, which may be iterating right now, erases them.
  for (auto& s : sequences_) {
    if (!s.root || s.owner != owner) continue;
    // Handles count up from 1, so 0 means none was given; a nonzero handle overrides the name.
    if (handle ? s.handle == handle : (!name || s.name == *name)) Kill(s);
  }
}

bool SequenceRunner::Has(ObjectId owner, std::string_view name) const {
  for (auto& s : sequences_)
    if (s.root && s.owner == owner && s.name == name) return true;
  return false;
}

size_t SequenceRunner::running() const {
  size_t n = 0;
  for (auto& s : sequences_) n += s.root ? 1 : 0;
  return n;
}

void SequenceRunner::Resume(bool physicsPhase, const SequenceClock& clock) {
  // Sequences started during the loop land at or past n and wait for a later Resume call.
  const size_t n = sequences_.size();
  for (size_t i = 0; i < n; ++i) {
    Running& s = sequences_[i];
    if (!s.root) continue;
    auto* owner = static_cast<Component*>(detail::ResolveObject(s.owner));
    if (!owner || owner->destroying_) {
      Kill(sequences_[i]);
      continue;
    }
    // A sequence resumes at most once per phase.
    if (s.lastResumedFrame == clock.frame && s.lastResumedInPhysics == physicsPhase && !physicsPhase) continue;
    // The innermost nested sequence holds the wait and is the one to continue.
    Sequence::Handle leaf = s.root;
    while (leaf.promise().child) leaf = leaf.promise().child;
    WaitState& w = leaf.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case WaitKind::None: ready = !physicsPhase; break;
      case WaitKind::Seconds: ready = !physicsPhase && clock.timeNs >= w.untilNs; break;
      case WaitKind::Realtime: ready = !physicsPhase && clock.unscaledNs >= w.untilNs; break;
      // A wait with afterFrame 10 is over at frame 11.
      case WaitKind::Frame: ready = !physicsPhase && clock.frame > w.afterFrame; break;
      case WaitKind::PhysicsStep: ready = physicsPhase; break;
      case WaitKind::Until: ready = !physicsPhase && (!w.pred || w.pred()); break;
    }
    if (!ready) continue;
    w = WaitState{};
    sequences_[i].lastResumedFrame = clock.frame;
    sequences_[i].lastResumedInPhysics = physicsPhase;
    Sequence::Handle root = sequences_[i].root;
    if (ResumeGuarded(root, leaf)) {  // may start or stop sequences; `s` may move
      // A sequence that ended normally still has its root here and is freed now; one that stopped
      // itself was emptied by Kill and freed by ResumeGuarded, so nothing matches.
      for (auto& t : sequences_)
        if (t.root == root) Kill(t);
    }
  }
  std::erase_if(sequences_, [](const Running& s) { return !s.root; });
}

}  // namespace ts
