/*
 * Keeps the list of scenes and carries out loads and unloads. Requests become Pending records:
 * outside a tick, LoadScene and UnloadSceneAsync run theirs at once, while the rest queue for
 * Process, which works through them in order. RunPending runs a definition's steps with
 * buildTarget_ set to the new scene, so that objects created meanwhile can be placed in it.
 * Activate then unloads the other scenes for a single load, marks the new one loaded and tells the
 * listeners.
 */
#include "platform/scene_manager.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"

namespace ts {

// Starts with two loaded scenes, the persistent one and an empty active one, so objects created
// before the first load have a scene to go to.
SceneManager::SceneManager(Engine& engine) : engine_(engine) {
  ddol_ = nextHandle_++;
  scenes_.push_back({ddol_, "DontDestroyOnLoad", true});
  SceneHandle first = nextHandle_++;
  scenes_.push_back({first, "Untitled", true});
  active_ = first;
}

void SceneManager::Register(const std::string& name, SceneDef def) { defs_[name] = std::move(def); }

// The pointer goes into scenes_ and is invalid once a scene is added or erased, so look it up
// again after either, as Activate does after its unloads.
SceneManager::Rec* SceneManager::Find(SceneHandle h) {
  for (auto& r : scenes_)
    if (r.handle == h) return &r;
  return nullptr;
}
const SceneManager::Rec* SceneManager::Find(SceneHandle h) const {
  for (auto& r : scenes_)
    if (r.handle == h) return &r;
  return nullptr;
}

bool SceneManager::IsLive(SceneHandle h) const {
  if (h == kNoScene) return false;
  const Rec* r = Find(h);
  return r && r->loaded;
}

// A scene under construction takes new objects first, then the active scene; the persistent scene
// catches the rest, such as when no scene is active.
SceneHandle SceneManager::TargetForNewObjects() const {
  if (buildTarget_ != kNoScene) return buildTarget_;
  if (IsLive(active_)) return active_;
  return ddol_;
}

Scene SceneManager::GetScene(SceneHandle h) const {
  const Rec* r = Find(h);
  if (!r) return {};
  return {r->handle, r->name, r->loaded};
}

Scene SceneManager::GetActiveScene() const { return GetScene(active_); }

bool SceneManager::SetActiveScene(const Scene& scene) {
  const Rec* r = Find(scene.handle);
  if (!r || !r->loaded || r->handle == ddol_) {
    Log::Error("SetActiveScene: scene '" + scene.name + "' is not loaded");
    return false;
  }
  active_ = r->handle;
  return true;
}

Scene SceneManager::GetSceneByName(const std::string& name) const {
  for (auto& r : scenes_)
    if (r.handle != ddol_ && r.name == name && r.loaded) return {r.handle, r.name, r.loaded};
  return {};
}

int SceneManager::sceneCount() const {
  int n = 0;
  for (auto& r : scenes_) n += (r.handle != ddol_ && r.loaded) ? 1 : 0;
  return n;
}

// Counts loaded scenes only: with A loaded, B still building and C loaded, index 1 gives C. An
// index out of range, negative included, gives an invalid Scene.
Scene SceneManager::GetSceneAt(int i) const {
  for (auto& r : scenes_) {
    if (r.handle == ddol_ || !r.loaded) continue;
    if (i-- == 0) return {r.handle, r.name, r.loaded};
  }
  return {};
}

std::vector<GameObject*> SceneManager::GetRootObjects(const Scene& scene) const {
  std::vector<GameObject*> out;
  for (GameObject* g : engine_.AllObjects())
    if (g->scene() == scene.handle && !g->transform().parent()) out.push_back(g);
  return out;
}

int SceneManager::SubscribeSceneLoaded(SceneLoadedFn fn) {
  int t = nextToken_++;
  listeners_.push_back({t, std::move(fn)});
  return t;
}

void SceneManager::UnsubscribeSceneLoaded(int token) {
  std::erase_if(listeners_, [&](auto& p) { return p.first == token; });
}

int SceneManager::SubscribeSceneUnloaded(SceneUnloadedFn fn) {
  int t = nextToken_++;
  unloadListeners_.push_back({t, std::move(fn)});
  return t;
}

void SceneManager::UnsubscribeSceneUnloaded(int token) {
  std::erase_if(unloadListeners_, [&](auto& p) { return p.first == token; });
}

// Walks a copy but checks each token against the live list, so a listener removed by an earlier
// one is not called, and one added meanwhile waits for the next load.
void SceneManager::Notify(Scene s, LoadSceneMode mode) {
  auto copy = listeners_;  // listeners may unsubscribe while notified
  for (auto& [token, fn] : copy) {
    bool still = std::any_of(listeners_.begin(), listeners_.end(), [&](auto& p) { return p.first == token; });
    if (still && fn) fn(s, mode);
  }
}

Scene SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
  if (!IsRegistered(name)) {
    Log::Error("LoadScene: no scene named '" + name + "'");
    return {};
  }
  Pending p{Pending::Load, name, mode, std::make_shared<AsyncOperation>(), false};
  // The scene gets its handle now, so what is returned during a tick is the scene that
  // the end of the frame loads (valid at once; isLoaded once loaded).
  p.building = nextHandle_++;
  scenes_.push_back({p.building, p.name, false});
  SceneHandle handle = p.building;
  if (!engine_.inTick()) {
    bool finished = false;
    RunPending(p, true, finished);
    return GetScene(handle);
  }
  pending_.push_back(std::move(p));
  return GetScene(handle);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  if (!IsRegistered(name)) {
    Log::Error("LoadSceneAsync: no scene named '" + name + "'");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  pending_.push_back({Pending::Load, name, mode, op, true});
  return op;
}

// Outside a tick the returned operation is already done, so test isDone() before relying on
// completed.
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
  Scene s = GetSceneByName(name);
  if (!s.valid()) {
    Log::Error("UnloadSceneAsync: scene '" + name + "' is not loaded");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  Pending p{Pending::Unload, name, LoadSceneMode::Single, op, true};
  if (!engine_.inTick()) {
    bool finished = false;
    RunPending(p, true, finished);
    return op;
  }
  pending_.push_back(std::move(p));
  return op;
}

void SceneManager::Process() {
  // Operations run in request order; an asynchronous load holds back the ones after it.
  while (!pending_.empty()) {
    bool finished = false;
    RunPending(pending_.front(), !pending_.front().async, finished);
    if (!finished) break;
    pending_.erase(pending_.begin());
  }
}

void SceneManager::RunPending(Pending& p, bool allAtOnce, bool& finished) {
  if (p.kind == Pending::Unload) {
    // Looked up again by name because the scene may have gone since the request; the operation
    // then still finishes.
    Scene s = GetSceneByName(p.name);
    if (s.valid()) UnloadNow(s.handle);
    p.op->progress_ = 1;
    p.op->isDone_ = true;
    finished = true;
    if (p.op->completed) p.op->completed(*p.op);
    return;
  }
  const SceneDef& def = defs_.at(p.name);
  // Asynchronous loads get their handle and record only when they reach the front of the queue;
  // LoadScene has assigned them already.
  if (p.building == kNoScene) {
    p.building = nextHandle_++;
    scenes_.push_back({p.building, p.name, false});
  }
  while (p.stepsDone < def.steps.size()) {
    // Saved and restored so that a load run from inside a step gives the outer scene its target
    // back.
    SceneHandle saved = buildTarget_;
    buildTarget_ = p.building;
    def.steps[p.stepsDone]();
    buildTarget_ = saved;
    ++p.stepsDone;
    // With four steps this goes 0.225, 0.45, 0.675, 0.9; the last tenth is left for activation.
    p.op->progress_ = 0.9f * static_cast<float>(p.stepsDone) / static_cast<float>(def.steps.size());
    if (!allAtOnce) break;
  }
  if (p.stepsDone < def.steps.size()) return;
  p.op->progress_ = 0.9f;
  // Leaves finished false, so the operation stays at the front of the queue and the next Process
  // tries again. Immediate loads ignore the flag.
  if (!p.op->allowSceneActivation && !allAtOnce) return;
  Activate(p);
  finished = true;
}

void SceneManager::Activate(Pending& p) {
  if (p.mode == LoadSceneMode::Single) {
    // Collected first because UnloadNow erases from scenes_, which would upset a loop over it.
    std::vector<SceneHandle> old;
    for (auto& r : scenes_)
      if (r.handle != ddol_ && r.handle != p.building && r.loaded) old.push_back(r.handle);
    for (SceneHandle h : old) UnloadNow(h);
  }
  Rec* rec = Find(p.building);
  rec->loaded = true;
  if (p.mode == LoadSceneMode::Single || !IsLive(active_) || active_ == ddol_) active_ = p.building;
  for (GameObject* g : engine_.AllObjects())
    if (g->scene() == p.building && !g->transform().parent()) g->RefreshActive(true);
  p.op->progress_ = 1;
  p.op->isDone_ = true;
  // Copied before completed runs, so listeners get this scene's data even if that callback unloads
  // it.
  Scene s = GetScene(p.building);
  if (p.op->completed) p.op->completed(*p.op);
  Notify(s, p.mode);
}

void SceneManager::UnloadNow(SceneHandle h) {
  const Rec* rec = Find(h);
  // Taken before the record is erased, so unload listeners can still read the name.
  Scene gone{h, rec ? rec->name : std::string(), false};
  // Roots by id: destroying one root frees its children (and whatever its OnDestroy
  // callbacks remove), so pointers taken before the first destruction may dangle.
  std::vector<ObjectId> roots;
  for (GameObject* g : engine_.AllObjects())
    if (g->scene() == h && !g->transform().parent()) roots.push_back(g->id());
  for (ObjectId id : roots)
    if (auto* g = dynamic_cast<GameObject*>(engine_.Resolve(id)); g && !engine_.IsBeingDestroyed(*g)) engine_.DestroyNow(*g);
  std::erase_if(scenes_, [&](const Rec& r) { return r.handle == h; });
  // The first remaining loaded scene takes over. During a single load the new scene is not marked
  // loaded yet, so active_ ends up as kNoScene until Activate sets it.
  if (active_ == h) {
    active_ = kNoScene;
    for (auto& r : scenes_)
      if (r.handle != ddol_ && r.loaded) {
        active_ = r.handle;
        break;
      }
  }
  auto copy = unloadListeners_;  // listeners may unsubscribe while notified
  for (auto& [token, fn] : copy) {
    bool still = std::any_of(unloadListeners_.begin(), unloadListeners_.end(), [&](auto& p) { return p.first == token; });
    if (still && fn) fn(gone);
  }
}

}  // namespace ts
