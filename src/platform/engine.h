#pragma once
// The one running engine: object slots, time, the tick, delayed calls, sequences,
// templates, scenes and the plug-in systems. Only the backend reads a clock; the engine
// is stepped with explicit seconds so tests and headless runs are exact.
//
// One tick (Tick(dt)), in this order:
//   1. systems' BeginFrame (input, pointer events)
//   2. fixed steps to catch up with game time, at most maxFixedStepsPerFrame; each:
//      pending Starts, FixedUpdate, sequences waiting for a physics step, systems'
//      PhysicsStep (physics and contact callbacks), systems' AfterFixedStep
//   3. pending Starts, Update
//   4. due delayed calls
//   5. sequences resumed by time, frame or condition
//   6. pending Starts, LateUpdate
//   7. deferred destruction, then scene loads and unloads
//   8. systems' Render, then EndFrame
// Anything created during a pass joins from the next pass; destruction waits for step 7.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/component.h"
#include "platform/delayed_calls.h"
#include "platform/display.h"
#include "platform/engine_state.h"
#include "platform/engine_system.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/sequence.h"
#include "platform/sequence_runner.h"
#include "platform/transform.h"
#include "platform/wall_clock.h"

namespace ts {

class SceneManager;

struct EngineConfig {
  uint64_t seed = 1;
  /// Data folder (preferences, saves, caches). Empty: a folder is not used and
  /// preferences live in memory only.
  std::filesystem::path dataDir;
  /// Folder for caches that can always be made again (the navmesh cache). Empty: the
  /// data folder.
  std::filesystem::path cacheDir;
  int maxFixedStepsPerFrame = 8;  // catch-up cap; the backlog beyond it is dropped
  float fixedDeltaTime = 0.02f;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The running engine, or nullptr.
  static Engine* Current() { return current_; }
  /// The running engine; asserts that there is one.
  static Engine& Get();

  // ---------------------------------------------------------------- time (seconds)
  /// Game time; during a fixed step, the time of that step.
  float time() const;
  /// Game seconds of this frame; during a fixed step, fixedDeltaTime.
  float deltaTime() const;
  float fixedDeltaTime() const { return static_cast<float>(fixedNs_) * 1e-9f; }
  void SetFixedDeltaTime(float seconds);
  float timeScale() const { return timeScale_; }
  /// [Limit: >= 0] Negative or non-finite values are refused with an error logged.
  void SetTimeScale(float scale);
  float unscaledDeltaTime() const { return static_cast<float>(unscaledDeltaNs_) * 1e-9f; }
  float unscaledTime() const { return static_cast<float>(static_cast<double>(unscaledNs_) * 1e-9); }
  double realtimeSinceStartup() const;
  uint64_t frameCount() const { return frameCount_; }
  int64_t timeNs() const { return inFixedStep_ ? fixedTimeNs_ : timeNs_; }
  int64_t unscaledTimeNs() const { return unscaledNs_; }
  bool inFixedStep() const { return inFixedStep_; }
  int fixedStepsThisFrame() const { return fixedStepsThisFrame_; }
  /// Wall clock for realtimeSinceStartup; the SDL backend sets it. Default: unscaled time.
  void SetRealtimeClock(std::function<double()> clock) { realtimeClock_ = std::move(clock); }
  /// The calendar clock behind DateTime::Now (default: the machine's). Tests install a
  /// ManualWallClock; nullptr restores the machine's.
  void SetWallClock(std::shared_ptr<WallClock> clock);
  WallClock& wallClock() { return *wallClock_; }

  // ---------------------------------------------------------------- application
  /// Frames per second the windowed loop aims at; -1 (the default) leaves the pace to
  /// the display and the command line. Headless runs go as fast as they can.
  int targetFrameRate() const { return targetFrameRate_; }
  /// [Limit: -1 or > 0] Other values are refused with an error logged.
  void SetTargetFrameRate(int fps);
  /// Asks the application to end after this frame (the loops that drive Tick stop).
  void Quit() { display_.quitRequested = true; }
  bool quitRequested() const { return display_.quitRequested; }

  // ---------------------------------------------------------------- tags
  /// The tags objects may carry. Default: "Untagged", "Respawn", "Finish", "EditorOnly",
  /// "MainCamera", "Player", "GameController"; the game hands its authored list at start
  /// ("Untagged" is always kept).
  void SetTags(std::vector<std::string> tags);
  const std::vector<std::string>& tags() const { return tags_; }
  bool IsKnownTag(std::string_view tag) const;

  /// Advances one frame by `unscaledDeltaSeconds` (negative or non-finite counts as 0).
  void Tick(float unscaledDeltaSeconds);
  /// Tick repeatedly with a fixed frame time.
  void RunFrames(int frames, float frameSeconds = 1.0f / 60.0f);
  void RunSeconds(float seconds, float frameSeconds = 1.0f / 60.0f);
  bool inTick() const { return inTick_; }

  // ---------------------------------------------------------------- objects
  /// New active object in the active scene (or under `parent`, in its scene).
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  /// New template root: kept out of every scene, never ticked, survives scene loads.
  GameObject* CreateTemplate(std::string name);
  /// Deep copy of `original` and its children. Handles inside the copied tree are
  /// remapped to the copies. With a pose, the copy's world pose is set to it; without,
  /// the original's own local pose is kept.
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  /// Copies the object that carries `component` and returns the matching component of
  /// the copy.
  template <class T>
  T* Instantiate(const T& component, Vector3 position, Quaternion rotation, Transform* parent = nullptr) {
    static_assert(kIsDeclaredComponent<T>, TS_COMPONENT_DECLARATION_HELP);
    std::unordered_map<uint64_t, ObjectId> map;
    InstantiateImpl(static_cast<const Component&>(component).gameObject(), &position, &rotation, parent, &map);
    auto it = map.find(static_cast<const Object&>(component).id().packed());
    return it == map.end() ? nullptr : dynamic_cast<T*>(detail::ResolveObject(it->second));
  }
  template <class T>
  T* Instantiate(const T& component, Transform* parent = nullptr) {
    static_assert(kIsDeclaredComponent<T>, TS_COMPONENT_DECLARATION_HELP);
    std::unordered_map<uint64_t, ObjectId> map;
    InstantiateImpl(static_cast<const Component&>(component).gameObject(), nullptr, nullptr, parent, &map);
    auto it = map.find(static_cast<const Object&>(component).id().packed());
    return it == map.end() ? nullptr : dynamic_cast<T*>(detail::ResolveObject(it->second));
  }

  /// Destroys the object (and its children) at the end of the frame, or `delay` game
  /// seconds later. Safe to call repeatedly and from any callback.
  void Destroy(GameObject* obj, float delay = 0);
  /// Removes one component at the end of the frame (not the Transform).
  void Destroy(Component* c, float delay = 0);
  /// Keeps a root object alive through single scene loads.
  void DontDestroyOnLoad(GameObject* obj);
  bool IsBeingDestroyed(const GameObject& obj) const { return obj.destroying_; }
  bool IsBeingDestroyed(const Component& c) const { return c.destroying_; }
  /// Being destroyed, or destruction due at this frame's end, for the object, the
  /// component or its game object, or an ancestor. Contact callbacks use it to skip what
  /// a callback earlier in the same step has destroyed.
  bool IsDestroyPending(const GameObject& obj) const;
  bool IsDestroyPending(const Component& c) const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    static_assert(kIsComponentLookup<T>, TS_COMPONENT_DECLARATION_HELP);
    for (const auto& s : slots_) {
      GameObject* go = s.owned.get();
      if (!go || go->isTemplate() || go->destroying_) continue;
      if (!includeInactive && !go->activeInHierarchy()) continue;
      if (T* t = go->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    static_assert(kIsComponentLookup<T>, TS_COMPONENT_DECLARATION_HELP);
    std::vector<T*> out;
    for (const auto& s : slots_) {
      GameObject* go = s.owned.get();
      if (!go || go->isTemplate() || go->destroying_) continue;
      if (!includeInactive && !go->activeInHierarchy()) continue;
      for (T* t : go->GetComponents<T>()) out.push_back(t);
    }
    return out;
  }
  /// First active scene object with this name.
  GameObject* Find(std::string_view name) const;
  /// First active scene object with this tag / all of them in slot order; an unknown tag
  /// is an error (logged; nothing found).
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  /// Every live object (scene objects; templates too when asked), in slot order.
  std::vector<GameObject*> AllObjects(bool includeTemplates = false) const;
  size_t liveObjectCount() const { return liveObjects_; }
  /// Grows whenever a transform changes, is re-parented or loses its parent: a system
  /// that finds it unchanged knows no world pose has moved since it last looked.
  uint64_t transformChanges() const { return transformChanges_; }

  // ---------------------------------------------------------------- templates by name
  void RegisterTemplate(const std::string& name, GameObject* tmpl);
  GameObject* GetTemplate(std::string_view name) const;
  std::vector<std::string> TemplateNames() const;

  // ---------------------------------------------------------------- services
  SceneManager& scenes() { return *scenes_; }
  Rng& random() { return random_; }
  Prefs& prefs() { return *prefs_; }
  const std::filesystem::path& dataDir() const { return config_.dataDir; }
  const std::filesystem::path& cacheDir() const { return config_.cacheDir.empty() ? config_.dataDir : config_.cacheDir; }
  const EngineConfig& config() const { return config_; }
  DisplayState& display() { return display_; }

  template <class S>
  S& AddSystem(std::unique_ptr<S> system) {
    S* raw = system.get();
    systems_.push_back(std::move(system));
    SortSystems();
    return *raw;
  }
  template <class S>
  S* GetSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<S*>(s.get())) return t;
    return nullptr;
  }
  void RemoveSystem(EngineSystem* system);

  // ---------------------------------------------------------------- game state
  /// This engine's object of type T (default-constructed on first use), destroyed with the
  /// engine, after every object's OnDestroy. A T with `using EngineStateScope = S;` is
  /// also destroyed by ResetStates<S>(). See engine_state.h.
  template <class T>
  T& State() {
    return states_.Get<T>(detail::StateTypeIndex<T>(), detail::StateScopeOf<T>(), [] { return new T(); });
  }
  /// This engine's object of type T, or nullptr when none has been made.
  template <class T>
  T* FindState() const {
    return static_cast<T*>(states_.Find(detail::StateTypeIndex<T>()));
  }
  /// Returns every value, slot and object of `Scope` to its initial state.
  template <class Scope>
  void ResetStates() {
    states_.Reset(detail::StateTypeIndex<Scope>());
  }
  StateTable& states() { return states_; }
  const StateTable& states() const { return states_; }

  /// Diagnostics for tests and benchmarks.
  size_t runningSequenceCount() const;
  size_t pendingInvokeCount() const;
  /// Delayed calls fired since the engine started.
  uint64_t firedInvokeCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneManager;
  friend class Transform;
  friend Object* detail::ResolveObject(ObjectId id);

  // Reached through Component, GameObject, SceneManager and Ref (detail::ResolveObject).
  Object* Resolve(ObjectId id) const {
    if (id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.ptr : nullptr;
  }
  void ScheduleInvoke(Component& owner, std::string_view name, float delay, float rate, std::function<void()> fn);
  void CancelInvokes(const Component& owner, std::optional<std::string_view> name);
  bool HasInvoke(const Component& owner, std::optional<std::string_view> name) const;
  SequenceHandle StartSequence(Component& owner, std::string_view name, Sequence seq);
  void StopSequences(const Component& owner, std::optional<std::string_view> name, uint64_t handle = 0);
  bool HasSequence(const Component& owner, std::string_view name) const;


  struct Slot {
    Object* ptr = nullptr;
    uint32_t generation = 1;
    std::unique_ptr<GameObject> owned;  // set for game objects; components are owned by them
  };
  struct PendingDestroy {
    ObjectId id;
    int64_t dueNs;
  };

  ObjectId AllocateId();
  void BindId(ObjectId id, Object* obj);
  void FreeId(ObjectId id);
  GameObject* NewObject(std::string name, SceneHandle scene, ObjectId id);
  GameObject* InstantiateImpl(const GameObject& original, const Vector3* pos, const Quaternion* rot,
                              Transform* parent, std::unordered_map<uint64_t, ObjectId>* mapOut);
  GameObject* CopyTree(const GameObject& src, SceneHandle scene, Transform* parent,
                       const std::unordered_map<uint64_t, ObjectId>& map);
  void RegisterComponent(Component& c);
  void ComponentBecameLive(Component& c);
  void ComponentLeftLive(Component& c);
  void NotifyLiveChanged(Component& c) {
    for (auto& s : systems_) s->OnComponentLiveChanged(*this, c);
  }
  void QueueStart(Component& c);
  void RunPendingStarts();
  void RunPass(std::vector<ObjectId>& list, void (Component::*fn)());
  void DestroyNow(GameObject& obj);
  void DestroyComponentNow(Component& c);
  void ProcessDestroys();
  void MarkDueDestroys();
  void MarkDue(ObjectId id);
  void CompactLists();
  void SortSystems();
  SequenceClock sequenceClock() const;

  EngineConfig config_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  size_t liveObjects_ = 0;
  uint64_t transformChanges_ = 0;

  int64_t timeNs_ = 0, fixedTimeNs_ = 0, unscaledNs_ = 0;
  int64_t deltaNs_ = 0, unscaledDeltaNs_ = 0, fixedNs_ = 20'000'000;
  float timeScale_ = 1.0f;
  uint64_t frameCount_ = 0;
  bool inTick_ = false, inFixedStep_ = false;
  int fixedStepsThisFrame_ = 0;
  std::function<double()> realtimeClock_;

  std::vector<ObjectId> pendingStart_;
  std::vector<ObjectId> updaters_, fixedUpdaters_, lateUpdaters_;
  bool listsDirty_ = false;

  DelayedCalls calls_;
  SequenceRunner sequences_;

  std::vector<PendingDestroy> pendingDestroy_;
  std::vector<PendingDestroy> dueScratch_;  // ProcessDestroys' batch, kept between frames
  struct DestroyScratch {
    std::vector<GameObject*> tree, stack;
    std::vector<ObjectId> ids;
  };
  std::vector<std::unique_ptr<DestroyScratch>> destroyScratch_;  // DestroyNow's lists by nesting depth
  size_t destroyDepth_ = 0;
  // Due time of the soonest entry of pendingDestroy_ (max when none): most frames have
  // nothing falling due and MarkDueDestroys stops here.
  int64_t earliestDestroyNs_ = std::numeric_limits<int64_t>::max();
  std::unordered_map<std::string, ObjectId> templatesByName_;

  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  Rng random_;
  std::unique_ptr<Prefs> prefs_;
  DisplayState display_;
  std::shared_ptr<WallClock> wallClock_;
  int targetFrameRate_ = -1;
  std::vector<std::string> tags_;
  StateTable states_;  // emptied by ~Engine after the objects and systems are gone

  static inline Engine* current_ = nullptr;
};

// ------------------------------------------------------------------ game-code shorthands
namespace Time {
inline float time() { return Engine::Get().time(); }
inline float deltaTime() { return Engine::Get().deltaTime(); }
inline float fixedDeltaTime() { return Engine::Get().fixedDeltaTime(); }
inline float timeScale() { return Engine::Get().timeScale(); }
inline void SetTimeScale(float s) { Engine::Get().SetTimeScale(s); }
inline float unscaledDeltaTime() { return Engine::Get().unscaledDeltaTime(); }
inline float unscaledTime() { return Engine::Get().unscaledTime(); }
inline double realtimeSinceStartup() { return Engine::Get().realtimeSinceStartup(); }
inline uint64_t frameCount() { return Engine::Get().frameCount(); }
}  // namespace Time

namespace Random {
inline int Range(int min, int max) { return Engine::Get().random().Range(min, max); }
inline float Range(float min, float max) { return Engine::Get().random().Range(min, max); }
inline float value() { return Engine::Get().random().value(); }
inline Vector3 insideUnitSphere() { return Engine::Get().random().insideUnitSphere(); }
inline Vector2 insideUnitCircle() { return Engine::Get().random().insideUnitCircle(); }
inline Vector3 onUnitSphere() { return Engine::Get().random().onUnitSphere(); }
inline Quaternion rotation() { return Engine::Get().random().rotation(); }
inline void InitState(uint64_t seed) { Engine::Get().random().Seed(seed); }
}  // namespace Random

/// The running engine's persistent preferences (see Prefs); every change is written at once.
namespace PlayerPrefs {
inline int GetInt(const std::string& key, int defaultValue = 0) { return Engine::Get().prefs().GetInt(key, defaultValue); }
inline float GetFloat(const std::string& key, float defaultValue = 0) {
  return Engine::Get().prefs().GetFloat(key, defaultValue);
}
inline std::string GetString(const std::string& key, const std::string& defaultValue = "") {
  return Engine::Get().prefs().GetString(key, defaultValue);
}
inline void SetInt(const std::string& key, int value) { Engine::Get().prefs().SetInt(key, value); }
inline void SetFloat(const std::string& key, float value) { Engine::Get().prefs().SetFloat(key, value); }
inline void SetString(const std::string& key, const std::string& value) { Engine::Get().prefs().SetString(key, value); }
inline bool HasKey(const std::string& key) { return Engine::Get().prefs().HasKey(key); }
inline void DeleteKey(const std::string& key) { Engine::Get().prefs().DeleteKey(key); }
inline void DeleteAll() { Engine::Get().prefs().DeleteAll(); }
inline bool Save() { return Engine::Get().prefs().Save(); }
}  // namespace PlayerPrefs

namespace Application {
inline int targetFrameRate() { return Engine::Get().targetFrameRate(); }
inline void SetTargetFrameRate(int fps) { Engine::Get().SetTargetFrameRate(fps); }
inline void Quit() { Engine::Get().Quit(); }
inline bool quitRequested() { return Engine::Get().quitRequested(); }
}  // namespace Application

inline GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                               Transform* parent = nullptr) {
  return Engine::Get().Instantiate(original, position, rotation, parent);
}
inline GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr) {
  return Engine::Get().Instantiate(original, parent);
}
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(const T& component, Vector3 position, Quaternion rotation, Transform* parent = nullptr) {
  return Engine::Get().Instantiate(component, position, rotation, parent);
}
inline void Destroy(GameObject* obj, float delay = 0) { Engine::Get().Destroy(obj, delay); }
inline void Destroy(Component* c, float delay = 0) { Engine::Get().Destroy(c, delay); }
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Get().FindObjectOfType<T>(includeInactive);
}

}  // namespace ts

#include "platform/engine_value.h"
