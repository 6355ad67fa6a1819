#pragma once
// Saving the battle's replay from the pause, win and game-over panels. The recorder
// belongs to the app (it records every run), so the app installs a ReplaySaver; without
// one the button says there is nothing to save. (The button shows either way: what is on
// screen must not depend on whether a run is recorded, or a replay would differ from
// its recording.)
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui/graphic.h"

namespace ts {

struct ReplaySaveResult {
  bool ok = false;
  /// Where the file went, as the player is told (relative to the data folder).
  std::string shownPath;
  /// What went wrong when not ok.
  std::string error;
};

class ReplaySaver {
 public:
  static inline EngineSlot<ReplaySaver> instance;
  virtual ~ReplaySaver() = default;
  /// Writes the run's recording so far to the data folder's "replays/". The file is
  /// written once the current frame is complete (a replay ends on a whole frame), then
  /// `done` runs with the result.
  virtual void SaveReplay(std::function<void(const ReplaySaveResult&)> done) = 0;
};

/// The "save replay" button: says where the replay went, or why it could not be saved.
class ButtonSaveReplay : public Behaviour<ButtonSaveReplay> {
 public:
  /// The line under the button that tells the result.
  Ref<Text> statusText;
  /// The button's own label.
  Ref<Text> label;

  void OnEnable() override;
  void Click();
  /// What the status line shows for a result.
  static std::string Describe(const ReplaySaveResult& r);

  static constexpr MethodEntry<ButtonSaveReplay> kMethods[] = {{"Click", &ButtonSaveReplay::Click}};

 private:
  bool waiting_ = false;
};

}  // namespace ts
