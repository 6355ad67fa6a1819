/*
 * Keeps a table of generation-checked slots for game objects and components, and advances them
 * frame by frame. Tick moves integer nanosecond clocks forward, then runs starts, update passes,
 * delayed calls and sequences over lists of ids, not pointers, so an object that died is noticed
 * when its id stops resolving. Destroy only queues a request; ProcessDestroys carries it out after
 * the passes through DestroyNow or DestroyComponentNow, which run the callbacks before any memory
 * is released. Callbacks can re-enter the engine at almost any point, which is why loops use
 * indexes, swapped batches and flags set ahead of the call.
 */
#include "platform/engine.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "platform/log.h"
#include "platform/scene_manager.h"

namespace ts {
namespace {
// Seconds arrive as floats; rounding them to whole microseconds first makes literals such
// as 0.1f or 0.02f exact, so ten waits of 0.1 s end at exactly 1 s.
int64_t SecondsToNs(double s) { return static_cast<int64_t>(std::llround(s * 1e6)) * 1000; }
}  // namespace

namespace detail {
thread_local RemapScope gRemap;
// Handles resolve to nullptr when no engine is running, so they may outlive it.
Object* ResolveObject(ObjectId id) { return Engine::current_ ? Engine::current_->Resolve(id) : nullptr; }
}  // namespace detail

// random_ reads config_.seed, not the parameter, which has been moved from by then; this relies on
// config_ being declared before random_ in the class.
Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.seed) {
  assert(!current_ && "only one Engine may run at a time: destroy the previous one first");
  // Set before the scene manager is built, so Current() already answers while its constructor
  // runs.
  current_ = this;
  // A refused value leaves the member's initial step of 20 ms in place.
  SetFixedDeltaTime(config_.fixedDeltaTime);
  wallClock_ = std::make_shared<SystemWallClock>();
  tags_ = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
  prefs_ = std::make_unique<Prefs>(config_.dataDir.empty() ? std::filesystem::path()
                                                           : config_.dataDir / "prefs.json");
  scenes_ = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
  // Destroy every object (OnDestroy still runs) before the systems go away.
  // Index loop: OnDestroy may create objects, which grows the slot table.
  for (size_t i = 0; i < slots_.size(); ++i) {
    GameObject* go = slots_[i].owned.get();
    // Only roots are passed on, as DestroyNow takes the whole subtree with it.
    if (go && !go->destroying_ && !go->transform().parent()) DestroyNow(*go);
  }
  // The order matters: the objects above still needed the systems for OnObjectDestroyed, states
  // outlive both, and current_ goes last so that handles resolve during all of the teardown.
  sequences_.KillAll();
  systems_.clear();
  scenes_.reset();
  states_.Clear();
  current_ = nullptr;
}

Engine& Engine::Get() {
  assert(current_ && "no Engine is running: create one (tests use the EngineFixture)");
  return *current_;
}

// ---------------------------------------------------------------------------- time

float Engine::time() const { return static_cast<float>(static_cast<double>(timeNs()) * 1e-9); }

float Engine::deltaTime() const {
  return inFixedStep_ ? fixedDeltaTime() : static_cast<float>(deltaNs_) * 1e-9f;
}

void Engine::SetFixedDeltaTime(float seconds) {
  // Written as !(seconds > 0) so that NaN, which fails every comparison, is refused too. A refused
  // value keeps the previous step.
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    Log::Error("fixedDeltaTime must be a positive number of seconds");
    return;
  }
  fixedNs_ = SecondsToNs(seconds);
}

void Engine::SetTimeScale(float scale) {
  if (!(scale >= 0) || !std::isfinite(scale)) {
    Log::Error("timeScale must be a finite number >= 0; kept " + std::to_string(timeScale_));
    return;
  }
  timeScale_ = scale;
}

void Engine::SetWallClock(std::shared_ptr<WallClock> clock) {
  wallClock_ = clock ? std::move(clock) : std::make_shared<SystemWallClock>();
}

void Engine::SetTargetFrameRate(int fps) {
  if (fps != -1 && fps <= 0) {
    Log::Error("targetFrameRate must be -1 or a positive number of frames per second; kept " +
               std::to_string(targetFrameRate_));
    return;
  }
  targetFrameRate_ = fps;
}

void Engine::SetTags(std::vector<std::string> tags) {
  // The list starts with "Untagged", so the duplicate check also drops a second one handed in.
  // Empty names are skipped and the first of several equal names keeps its place.
  std::vector<std::string> out{"Untagged"};
  for (auto& t : tags)
    if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(std::move(t));
  tags_ = std::move(out);
}

bool Engine::IsKnownTag(std::string_view tag) const {
  return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

double Engine::realtimeSinceStartup() const {
  return realtimeClock_ ? realtimeClock_() : static_cast<double>(unscaledNs_) * 1e-9;
}

// ---------------------------------------------------------------------------- tick

void Engine::Tick(float unscaledDeltaSeconds) {
  assert(!inTick_ && "Engine::Tick called from inside a tick");
  if (!std::isfinite(unscaledDeltaSeconds) || unscaledDeltaSeconds < 0) unscaledDeltaSeconds = 0;
  inTick_ = true;
  ++frameCount_;
  // Both deltas are rounded separately to whole microseconds: a frame of 1/60 s counts as
  // 16,667,000 ns, and at time scale 0.5 game time moves by 8,333,000 ns.
  unscaledDeltaNs_ = SecondsToNs(unscaledDeltaSeconds);
  unscaledNs_ += unscaledDeltaNs_;
  deltaNs_ = SecondsToNs(static_cast<double>(unscaledDeltaSeconds) * timeScale_);
  timeNs_ += deltaNs_;
  // Done before any callback of the frame, so IsDestroyPending already reports what will be
  // destroyed at its end.
  MarkDueDestroys();

  for (auto& s : systems_) s->BeginFrame(*this);

  // Fixed steps catch up with game time; none run while the time scale is 0.
  fixedStepsThisFrame_ = 0;
  while (fixedTimeNs_ + fixedNs_ <= timeNs_) {
    if (fixedStepsThisFrame_ >= config_.maxFixedStepsPerFrame) {
      // Whole steps are dropped but the remainder stays. With 20 ms steps and a cap of 8, a first
      // frame of 250 ms runs steps up to 160 ms; 90 % 20 leaves 10, so fixed time jumps to 240 ms
      // and 4 steps are lost.
      fixedTimeNs_ = timeNs_ - (timeNs_ - fixedTimeNs_) % fixedNs_;  // drop the backlog
      break;
    }
    // Advanced before the step runs, so the step sees the time at its end: the first 20 ms step
    // reports 0.02 s.
    fixedTimeNs_ += fixedNs_;
    ++fixedStepsThisFrame_;
    // While this is set, timeNs() and deltaTime() answer with the step's values, which also moves
    // the base for new delayed calls and destructions.
    inFixedStep_ = true;
    RunPendingStarts();
    RunPass(fixedUpdaters_, &Component::FixedUpdate);
    sequences_.Resume(true, sequenceClock());
    for (auto& s : systems_) s->PhysicsStep(*this, fixedDeltaTime());
    for (auto& s : systems_) s->AfterFixedStep(*this);
    inFixedStep_ = false;
  }

  // Repeated here because a frame may run no fixed step at all, and because callbacks of the steps
  // may have enabled more components.
  RunPendingStarts();
  RunPass(updaters_, &Component::Update);
  // Comes after Update, so a call that Update schedules with no delay is already due.
  calls_.RunDue(timeNs_);
  sequences_.Resume(false, sequenceClock());
  // A component enabled during Update starts here and gets LateUpdate this frame, but its first
  // Update only in the next one.
  RunPendingStarts();
  RunPass(lateUpdaters_, &Component::LateUpdate);

  // Runs after all passes, so objects destroyed by a callback keep their memory until here.
  // Compaction comes after the scene work, which may destroy objects as well.
  ProcessDestroys();
  scenes_->Process();
  if (listsDirty_) CompactLists();

  // The share of a fixed step that game time is ahead of the last one, for blending between steps.
  // After two 1/60 s frames game time is 33.334 ms and fixed time 20 ms, giving about 0.67.
  float alpha = fixedNs_ > 0 ? static_cast<float>(timeNs_ - fixedTimeNs_) / static_cast<float>(fixedNs_) : 0.0f;
  for (auto& s : systems_) s->Render(*this, std::clamp(alpha, 0.0f, 1.0f));
  for (auto& s : systems_) s->EndFrame(*this);
  inTick_ = false;
}

void Engine::RunFrames(int frames, float frameSeconds) {
  for (int i = 0; i < frames; ++i) Tick(frameSeconds);
}

void Engine::RunSeconds(float seconds, float frameSeconds) {
  int64_t target = unscaledNs_ + SecondsToNs(seconds);
  int64_t step = SecondsToNs(frameSeconds);
  while (unscaledNs_ + step <= target) Tick(frameSeconds);
  // A shorter last frame lands exactly on the target. For 1 s at 1/60 s, 59 frames reach 983.353
  // ms, a 60th full one would overshoot by 0.02 ms, so the last takes 16.647 ms.
  if (unscaledNs_ < target) Tick(static_cast<float>(static_cast<double>(target - unscaledNs_) * 1e-9));
}

void Engine::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  std::vector<ObjectId> batch;
  // Swapped out because Start may enable further components; those queue into the emptied list and
  // wait for the next call.
  batch.swap(pendingStart_);
  for (ObjectId id : batch) {
    auto* c = static_cast<Component*>(Resolve(id));
    if (!c) continue;
    // Cleared before the checks below, or QueueStart would refuse the component when it is enabled
    // later.
    c->startQueued_ = false;
    if (c->started_ || c->destroying_) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again when it becomes enabled
    // Set before Start() so that a component toggled inside its own Start is not queued a second
    // time. It also keeps each id from entering the update lists twice.
    c->started_ = true;
    uint32_t mask = c->callbackMask();
    if (mask & kCbUpdate) updaters_.push_back(id);
    if (mask & kCbFixedUpdate) fixedUpdaters_.push_back(id);
    if (mask & kCbLateUpdate) lateUpdaters_.push_back(id);
    c->Start();
  }
}

void Engine::RunPass(std::vector<ObjectId>& list, void (Component::*fn)()) {
  const size_t n = list.size();  // what is added during the pass joins the next one
  for (size_t i = 0; i < n; ++i) {
    auto* c = static_cast<Component*>(Resolve(list[i]));
    // A dead id is only noted here; CompactLists removes it after the passes, so indexes do not
    // shift in the middle of a loop.
    if (!c) {
      listsDirty_ = true;
      continue;
    }
    // Disabled components stay in the lists and are skipped, so disabling one takes effect even
    // within the running pass, and enabling it again needs no new registration.
    if (c->destroying_ || !c->enabled_ || !c->owner_->activeInHierarchy_) continue;
    (c->*fn)();
  }
}

void Engine::CompactLists() {
  // True for ids that no longer resolve, that is, for the entries to remove.
  auto alive = [this](ObjectId id) { return Resolve(id) == nullptr; };
  for (auto* l : {&updaters_, &fixedUpdaters_, &lateUpdaters_}) l->erase(std::remove_if(l->begin(), l->end(), alive), l->end());
  listsDirty_ = false;
}

// ---------------------------------------------------------------------------- ids

ObjectId Engine::AllocateId() {
  uint32_t index;
  // The slot freed last is reused first, so slot order is not creation order. The slot may still
  // have no object: the id resolves to nullptr until BindId.
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    // May move the whole table, so no Slot reference may be held across AllocateId.
    slots_.emplace_back();
  }
  return {index, slots_[index].generation};
}

void Engine::BindId(ObjectId id, Object* obj) {
  slots_[id.index].ptr = obj;
  obj->id_ = id;
}

void Engine::FreeId(ObjectId id) {
  // An id that is out of range or of an older generation is ignored, so freeing the same id twice
  // does not hit the slot's next user.
  if (id.index >= slots_.size()) return;
  Slot& s = slots_[id.index];
  if (s.generation != id.generation) return;
  s.ptr = nullptr;
  // Only game objects have an owner here; component slots leave the count alone.
  if (s.owned) --liveObjects_;
  // Deletes the game object together with the components it owns. ptr is already null, so the id
  // does not resolve while the destructors run.
  s.owned.reset();
  // The new generation makes every handle to the old object stop resolving, even once the slot is
  // reused.
  if (++s.generation == 0) s.generation = 1;  // 0 means "no object"
  freeSlots_.push_back(id.index);
}

// ---------------------------------------------------------------------------- objects

GameObject* Engine::NewObject(std::string name, SceneHandle scene, ObjectId id) {
  auto go = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), scene));
  GameObject* raw = go.get();
  BindId(id, raw);
  // Ownership sits in the slot, and a filled `owned` is also how Resolve's callers tell a game
  // object from a component before casting.
  slots_[id.index].owned = std::move(go);
  ++liveObjects_;
  auto t = std::make_unique<Transform>();
  raw->transform_ = t.get();
  t->owner_ = raw;
  ObjectId tid = AllocateId();
  BindId(tid, t.get());
  // The Transform goes in first and bypasses the Awake and Start path; the object owns it, while
  // raw->transform_ is only a shortcut.
  raw->components_.push_back(std::move(t));
  return raw;
}

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
  SceneHandle scene = parent ? parent->gameObject().scene() : scenes_->TargetForNewObjects();
  GameObject* go = NewObject(std::move(name), scene, AllocateId());
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go->transform_);
  }
  // Done after linking to the parent, so an object created under an inactive parent begins
  // inactive.
  go->RefreshActive(go->ParentActive());
  return go;
}

GameObject* Engine::CreateTemplate(std::string name) {
  GameObject* go = NewObject(std::move(name), kNoScene, AllocateId());
  // Staying inactive keeps the template out of the name, tag and update passes.
  go->activeInHierarchy_ = false;
  return go;
}

void Engine::RegisterComponent(Component& c) {
  ObjectId id = AllocateId();
  BindId(id, &c);
}

void Engine::QueueStart(Component& c) {
  // At most one entry per component waits in the queue, however often it is switched on and off
  // before its Start.
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  pendingStart_.push_back(c.id());
}

void Engine::ComponentBecameLive(Component& c) {
  // Awake runs once, even for a component that is disabled. enabled_ is read afterwards because
  // Awake may change it.
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
  }
  if (c.enabled_ && !c.destroying_) {
    c.OnEnable();
    QueueStart(c);
  }
  NotifyLiveChanged(c);
}

void Engine::ComponentLeftLive(Component& c) {
  // OnDisable is given only to components that had their Awake. Sequences end here, but delayed
  // calls are left scheduled.
  if (c.enabled_ && c.awoken_) c.OnDisable();
  StopSequences(c, std::nullopt);
  NotifyLiveChanged(c);
}

void Engine::Destroy(GameObject* obj, float delay) {
  if (!obj) return;
  // Counted from timeNs(), as Invoke and Wait are: inside a fixed step (contact
  // callbacks) that is the step's time, not the frame's.
  int64_t due = timeNs() + (delay > 0 && std::isfinite(delay) ? SecondsToNs(delay) : 0);
  pendingDestroy_.push_back({obj->id(), due});
  earliestDestroyNs_ = std::min(earliestDestroyNs_, due);
  // Marks at once what will go this frame. In a step at 20 ms of a frame at 33.334 ms, no delay
  // gives 20 ms, already due; a delay of 0.02 s gives 40 ms and is marked by a later frame.
  // Repeated requests just add entries, which find nothing once the first is done.
  if (due <= timeNs_) obj->destroyDue_ = true;
}

void Engine::Destroy(Component* c, float delay) {
  if (!c) return;
  assert(c != &c->gameObject().transform() && "a Transform cannot be destroyed: destroy its GameObject");
  int64_t due = timeNs() + (delay > 0 && std::isfinite(delay) ? SecondsToNs(delay) : 0);
  pendingDestroy_.push_back({c->id(), due});
  earliestDestroyNs_ = std::min(earliestDestroyNs_, due);
  if (due <= timeNs_) c->destroyDue_ = true;
}

void Engine::MarkDue(ObjectId id) {
  Object* o = Resolve(id);
  if (!o) return;
  // The flag lives in both classes, so the type must be settled before the cast.
  if (slots_[id.index].owned.get() == o)
    static_cast<GameObject*>(o)->destroyDue_ = true;
  else
    static_cast<Component*>(o)->destroyDue_ = true;
}

// The frame time moved on: destructions that fell due since are marked, so that
// IsDestroyPending asks the objects themselves instead of searching the queue.
void Engine::MarkDueDestroys() {
  if (earliestDestroyNs_ > timeNs_) return;
  for (const PendingDestroy& p : pendingDestroy_)
    if (p.dueNs <= timeNs_) MarkDue(p.id);
}

void Engine::DontDestroyOnLoad(GameObject* obj) {
  if (!obj || obj->isTemplate()) return;
  // Starts from the root even when a child is passed, so a tree is never split between scenes.
  Transform* root = obj->transform().root();
  std::vector<Transform*> stack{root};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject().scene_ = scenes_->dontDestroyOnLoadScene();
    for (Transform* c : t->children_) stack.push_back(c);
  }
}

// A pending destruction due by the frame time marks its object or component (Destroy,
// MarkDueDestroys) until it is carried out, and takes the object's descendants with it.
bool Engine::IsDestroyPending(const GameObject& obj) const {
  if (obj.destroying_) return true;
  for (const Transform* t = &obj.transform(); t; t = t->parent())
    if (t->gameObject().destroyDue_) return true;
  return false;
}

bool Engine::IsDestroyPending(const Component& c) const {
  if (c.destroying_ || c.destroyDue_) return true;
  // Without an owner there is no game object or ancestor to ask.
  if (!c.owner_) return false;
  if (c.owner_->destroying_) return true;
  for (const Transform* t = &c.owner_->transform(); t; t = t->parent())
    if (t->gameObject().destroyDue_) return true;
  return false;
}

void Engine::ProcessDestroys() {
  if (pendingDestroy_.empty()) return;
  // Destroy what is due in request order; OnDestroy may ask for more, which waits for
  // the next frame unless it is already due.
  dueScratch_.clear();
  // Entries not yet due are packed to the front in place; kept never passes the read position, so
  // nothing unread is overwritten.
  size_t kept = 0;
  for (const PendingDestroy& p : pendingDestroy_) {
    if (p.dueNs <= timeNs_)
      dueScratch_.push_back(p);
    else
      pendingDestroy_[kept++] = p;
  }
  pendingDestroy_.resize(kept);
  // Recomputed before the callbacks run, since Destroy can only lower it. Without this, an old due
  // time would keep MarkDueDestroys scanning each frame.
  earliestDestroyNs_ = std::numeric_limits<int64_t>::max();
  for (const PendingDestroy& p : pendingDestroy_) earliestDestroyNs_ = std::min(earliestDestroyNs_, p.dueNs);
  // Requests made by callbacks go to pendingDestroy_, not into this batch, and are handled by a
  // later call.
  for (size_t i = 0; i < dueScratch_.size(); ++i) {
    const ObjectId id = dueScratch_[i].id;
    Object* o = Resolve(id);
    // An earlier entry may already have taken this one along, as a child or as a duplicate
    // request.
    if (!o) continue;
    if (slots_[id.index].owned.get() == o) {
      auto* go = static_cast<GameObject*>(o);
      if (!go->destroying_) DestroyNow(*go);
    } else {
      auto* c = static_cast<Component*>(o);
      if (!c->destroying_) DestroyComponentNow(*c);
    }
  }
}

void Engine::DestroyNow(GameObject& root) {
  // Collect the subtree first: callbacks may re-parent or create objects. The lists are
  // kept between calls, one set per level of nesting (a callback may destroy at once,
  // through a scene unload).
  if (destroyDepth_ == destroyScratch_.size()) destroyScratch_.push_back(std::make_unique<DestroyScratch>());
  // The sets are held by pointer, so this reference stays valid when a nested call grows
  // destroyScratch_.
  DestroyScratch& scratch = *destroyScratch_[destroyDepth_++];
  // Lowers the depth on every way out, including an exception from a callback.
  struct Leave {
    size_t& depth;
    ~Leave() { --depth; }
  } leave{destroyDepth_};
  std::vector<GameObject*>& tree = scratch.tree;
  std::vector<GameObject*>& stack = scratch.stack;
  std::vector<ObjectId>& ids = scratch.ids;
  tree.clear();
  stack.assign(1, &root);
  ids.clear();
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // Already claimed by an outer DestroyNow, which will finish it.
    if (g->destroying_) continue;
    g->destroying_ = true;
    tree.push_back(g);
    // Pushed in reverse so that children come off the stack in their own order: a root with
    // children A and B gives root, A, A's subtree, B.
    for (auto it = g->transform_->children_.rbegin(); it != g->transform_->children_.rend(); ++it)
      stack.push_back(&(*it)->gameObject());
  }
  // Ids are kept beside the pointers because the callbacks may free objects of this tree; the
  // freeing loop resolves each one again.
  for (GameObject* g : tree) ids.push_back(g->id());
  // The whole tree gets OnDisable before the first OnDestroy, so no object is destroyed while a
  // relative is still enabled. Index loops allow for callbacks that add components.
  for (GameObject* g : tree) {
    bool live = g->activeInHierarchy_;
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (live && c->enabled_ && c->awoken_) c->OnDisable();
    }
  }
  for (GameObject* g : tree) {
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      // Set ahead of OnDestroy, so StartSequence refuses new sequences from it. Delayed calls are
      // not refused, hence the cancel after the callback.
      c->destroying_ = true;
      if (c->awoken_) c->OnDestroy();
      CancelInvokes(*c, std::nullopt);
      StopSequences(*c, std::nullopt);
    }
    g->activeInHierarchy_ = false;
  }
  for (GameObject* g : tree)
    for (auto& s : systems_) s->OnObjectDestroyed(*this, *g);
  // Free bottom-up; each object leaves its parent's list while the parent still exists.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    // Null when a nested destruction has freed this object already.
    auto* g = static_cast<GameObject*>(Resolve(*it));
    if (!g) continue;
    if (Transform* p = g->transform_->parent_) {
      auto& sib = p->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), g->transform_), sib.end());
    }
    // Component ids must go first, because freeing the object's own id deletes the components.
    for (auto& c : g->components_) FreeId(c->id());
    // Children that joined during the callbacks survive as roots.
    for (Transform* ch : g->transform_->children_) {
      ch->parent_ = nullptr;
      ++transformChanges_;
    }
    if (g->registeredTemplate_)
      for (auto& [name, tid] : templatesByName_)
        if (tid == *it) tid = {};
    FreeId(*it);
  }
  listsDirty_ = true;
}

void Engine::DestroyComponentNow(Component& c) {
  GameObject& g = *c.owner_;
  c.destroying_ = true;
  if (g.activeInHierarchy_ && c.enabled_ && c.awoken_) c.OnDisable();
  if (c.awoken_) c.OnDestroy();
  CancelInvokes(c, std::nullopt);
  StopSequences(c, std::nullopt);
  ObjectId id = c.id();
  // Looked up after the callbacks, which may have changed the component list.
  auto it = std::find_if(g.components_.begin(), g.components_.end(), [&](auto& p) { return p.get() == &c; });
  std::unique_ptr<Component> keep;
  if (it != g.components_.end()) {
    // Taking ownership here lets the component leave its object's list and still be valid for the
    // systems' notice below; it is deleted on return.
    keep = std::move(*it);
    g.components_.erase(it);
  }
  NotifyLiveChanged(c);
  FreeId(id);
  listsDirty_ = true;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  // Separates a misspelt tag, which is logged, from a known tag that nothing carries, which gives
  // an empty list.
  if (!IsKnownTag(tag)) {
    Log::Error("FindGameObjectsWithTag: '" + std::string(tag) + "' is not a tag");
    return out;
  }
  for (const auto& s : slots_) {
    GameObject* go = s.owned.get();
    if (go && !go->isTemplate() && !go->destroying_ && go->activeInHierarchy() && go->tag == tag) out.push_back(go);
  }
  return out;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  if (!IsKnownTag(tag)) {
    Log::Error("FindWithTag: '" + std::string(tag) + "' is not a tag");
    return nullptr;
  }
  for (const auto& s : slots_) {
    GameObject* go = s.owned.get();
    if (go && !go->isTemplate() && !go->destroying_ && go->activeInHierarchy() && go->tag == tag) return go;
  }
  return nullptr;
}

GameObject* Engine::Find(std::string_view name) const {
  // A linear scan over every slot; when several objects share the name, the lowest slot wins, not
  // the oldest object.
  for (const auto& s : slots_) {
    GameObject* go = s.owned.get();
    if (go && !go->isTemplate() && !go->destroying_ && go->activeInHierarchy() && go->name == name) return go;
  }
  return nullptr;
}

std::vector<GameObject*> Engine::AllObjects(bool includeTemplates) const {
  std::vector<GameObject*> out;
  for (const auto& s : slots_) {
    GameObject* go = s.owned.get();
    if (go && !go->destroying_ && (includeTemplates || !go->isTemplate())) out.push_back(go);
  }
  return out;
}

void Engine::RegisterTemplate(const std::string& name, GameObject* tmpl) {
  if (tmpl) tmpl->registeredTemplate_ = true;
  // Registering a name again replaces its entry, and nullptr empties it.
  templatesByName_[name] = tmpl ? tmpl->id() : ObjectId{};
}

GameObject* Engine::GetTemplate(std::string_view name) const {
  auto it = templatesByName_.find(std::string(name));
  return it == templatesByName_.end() ? nullptr : static_cast<GameObject*>(Resolve(it->second));
}

std::vector<std::string> Engine::TemplateNames() const {
  std::vector<std::string> out;
  for (auto& [n, id] : templatesByName_)
    if (Resolve(id)) out.push_back(n);
  // The map has no fixed order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

void Engine::SortSystems() {
  // Higher order() runs first, and equal values keep the order they were added in: 0, 10, 0
  // becomes 10, 0, 0.
  std::stable_sort(systems_.begin(), systems_.end(), [](auto& a, auto& b) { return a->order() > b->order(); });
}

void Engine::RemoveSystem(EngineSystem* system) {
  // Removal also deletes the system, as the list owns it. An unknown pointer changes nothing.
  systems_.erase(std::remove_if(systems_.begin(), systems_.end(), [&](auto& s) { return s.get() == system; }),
                 systems_.end());
}

// ---------------------------------------------------------------------------- delayed calls

void Engine::ScheduleInvoke(Component& owner, std::string_view name, float delay, float rate,
                            std::function<void()> fn) {
  if (!std::isfinite(delay) || !std::isfinite(rate) || rate < 0) {
    Log::Error("delayed call '" + std::string(name) + "' needs finite delay and a rate >= 0");
    return;
  }
  // A positive rate below half a microsecond rounds to 0 and could not be told from no rate, so it
  // is raised to 1 ns.
  int64_t period = rate > 0 ? std::max<int64_t>(SecondsToNs(rate), 1) : 0;
  // Never cleared here: it records that calls were scheduled once, so CancelInvokes and HasInvoke
  // can skip the search for components that never had one.
  owner.hadInvokes_ = true;
  // A negative delay counts as 0. The base is timeNs(), so inside a fixed step the delay counts
  // from that step.
  calls_.Schedule(owner.id(), name, timeNs() + SecondsToNs(std::max(0.0f, delay)), period, std::move(fn));
}

void Engine::CancelInvokes(const Component& owner, std::optional<std::string_view> name) {
  if (owner.hadInvokes_) calls_.Cancel(owner.id(), name);
}

bool Engine::HasInvoke(const Component& owner, std::optional<std::string_view> name) const {
  return owner.hadInvokes_ && calls_.Has(owner.id(), name);
}

size_t Engine::pendingInvokeCount() const { return calls_.pending(); }
uint64_t Engine::firedInvokeCount() const { return calls_.fired(); }

// ---------------------------------------------------------------------------- sequences

SequenceClock Engine::sequenceClock() const { return {frameCount_, timeNs_, unscaledNs_}; }

SequenceHandle Engine::StartSequence(Component& owner, std::string_view name, Sequence seq) {
  if (!seq.valid()) return {};
  // Refused because ComponentLeftLive, which ends sequences on deactivation, has already passed
  // for an inactive object.
  if (!owner.owner_->activeInHierarchy_ || owner.destroying_) {
    Log::Warning(std::string("sequence '") + std::string(name) + "' not started: " + owner.typeName() + " on '" +
                 owner.gameObject().name + "' is inactive");
    return {};
  }
  owner.hadSequences_ = true;
  // The last argument tells the runner whether the sequence began inside a fixed step.
  return {sequences_.Start(owner.id(), name, std::move(seq), sequenceClock(), inFixedStep_)};
}

void Engine::StopSequences(const Component& owner, std::optional<std::string_view> name, uint64_t handle) {
  if (owner.hadSequences_) sequences_.Stop(owner.id(), name, handle);
}

bool Engine::HasSequence(const Component& owner, std::string_view name) const {
  return owner.hadSequences_ && sequences_.Has(owner.id(), name);
}

size_t Engine::runningSequenceCount() const { return sequences_.running(); }

}  // namespace ts
