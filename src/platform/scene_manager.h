#pragma once
// Loads and unloads named scenes. A load requested outside a tick happens at once; one
// requested during a tick happens at the end of that frame (step 7 of the tick).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace ts {

class Engine;

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);

  void Register(const std::string& name, SceneDef def);
  bool IsRegistered(const std::string& name) const { return defs_.count(name) != 0; }

  /// Unknown names are logged as errors and load nothing (the returned Scene is invalid).
  Scene LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  /// nullptr (with an error logged) for an unknown name.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                 LoadSceneMode mode = LoadSceneMode::Single);
  /// Unloads at the end of the frame (at once outside a tick); nullptr if not loaded.
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);

  Scene GetActiveScene() const;
  bool SetActiveScene(const Scene& scene);
  Scene GetSceneByName(const std::string& name) const;
  Scene GetScene(SceneHandle h) const;
  int sceneCount() const;
  Scene GetSceneAt(int i) const;
  std::vector<GameObject*> GetRootObjects(const Scene& scene) const;

  using SceneLoadedFn = std::function<void(Scene, LoadSceneMode)>;
  int SubscribeSceneLoaded(SceneLoadedFn fn);
  void UnsubscribeSceneLoaded(int token);
  /// Called after a scene's objects are destroyed and it has left the scene list (also
  /// for the scenes a single load replaces). Tokens are shared with SubscribeSceneLoaded.
  using SceneUnloadedFn = std::function<void(Scene)>;
  int SubscribeSceneUnloaded(SceneUnloadedFn fn);
  void UnsubscribeSceneUnloaded(int token);

 private:
  friend class Engine;
  friend class GameObject;
  bool IsLive(SceneHandle h) const;
  SceneHandle TargetForNewObjects() const;
  SceneHandle dontDestroyOnLoadScene() const { return ddol_; }
  void Process();

  struct Rec {
    SceneHandle handle;
    std::string name;
    bool loaded = false;  // activated and not unloaded
  };
  struct Pending {
    enum Kind { Load, Unload } kind;
    std::string name;
    LoadSceneMode mode;
    std::shared_ptr<AsyncOperation> op;
    bool async = false;
    SceneHandle building = kNoScene;  // scene under construction
    size_t stepsDone = 0;
  };

  Rec* Find(SceneHandle h);
  const Rec* Find(SceneHandle h) const;
  void RunPending(Pending& p, bool allAtOnce, bool& finished);
  void Activate(Pending& p);
  void UnloadNow(SceneHandle h);
  void Notify(Scene s, LoadSceneMode mode);

  Engine& engine_;
  std::map<std::string, SceneDef> defs_;
  std::vector<Rec> scenes_;  // loaded or being built, in load order (DontDestroyOnLoad first)
  std::vector<Pending> pending_;
  SceneHandle active_ = kNoScene;
  SceneHandle ddol_ = kNoScene;
  SceneHandle nextHandle_ = 1;
  SceneHandle buildTarget_ = kNoScene;
  std::vector<std::pair<int, SceneLoadedFn>> listeners_;
  std::vector<std::pair<int, SceneUnloadedFn>> unloadListeners_;
  int nextToken_ = 1;
};

}  // namespace ts
