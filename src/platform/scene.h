#pragma once
// Scenes: named sets of objects built from content. Load single or additive, at once or
// asynchronously with progress; unload; the active scene receives new objects.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/game_object.h"

namespace ts {

enum class LoadSceneMode { Single, Additive };

struct Scene {
  SceneHandle handle = kNoScene;
  std::string name;
  bool isLoaded = false;
  bool valid() const { return handle != kNoScene; }
  bool operator==(const Scene& o) const { return handle == o.handle; }
};

/// How a scene is built: each step creates some of its objects; an asynchronous load
/// runs one step per frame and reports progress as the fraction of steps done (up to 0.9
/// before activation, 1 when done, as game code expects).
struct SceneDef {
  std::vector<std::function<void()>> steps;
};

class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return isDone_; }
  /// When false, the load stops at progress 0.9 until set back to true.
  bool allowSceneActivation = true;
  std::function<void(AsyncOperation&)> completed;

 private:
  friend class SceneManager;
  float progress_ = 0;
  bool isDone_ = false;
};

}  // namespace ts
