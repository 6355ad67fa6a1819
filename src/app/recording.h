#pragma once
// Battle recordings: a run written as an input script that replays it exactly. The engine
// is stepped with explicit time and one seeded random source, so the header (what the run
// started from), the input events as they reached the game and the frame time steps are
// all a replay needs; world-hash checkpoints every game second prove that it did.
//
//   # treadstorm recording 1
//   # command battle            battle or play
//   # level 3
//   # tank light_tank
//   # seed 7
//   # pilot bot
//   # display 1280 720
//   # frame_step 0.016666668    the usual time step; `step` lines give the others
//   # profile {...}             the save files the battle started from (save show)
//   then script lines (input, step, hash), and last `FRAME end HASH`.
#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "platform/engine_system.h"
#include "platform/files.h"
#include "app/recording_header.h"
#include "screens/ingame/replay_saver.h"

namespace ts {

class Engine;
class ScriptPlayer;

/// Records the frames of one run: runs after the script player and before the input
/// system, so it sees every event of the frame as the game will get it.
class Recorder : public EngineSystem {
 public:
  static constexpr int kOrder = 105;
  int order() const override { return kOrder; }

  /// A session recorded only for the in-battle menu's "save replay" keeps at most this
  /// much in memory; a longer one stops recording (a save then says why).
  static constexpr size_t kMaxInMemoryBytes = 32u << 20;

  /// `maxBytes` 0: no limit (a --record run asked for the whole file).
  Recorder(float frameStep, int64_t unscaledNs, size_t maxBytes = 0)
      : frameStep_(frameStep), lastUnscaledNs_(unscaledNs), maxBytes_(maxBytes) {}
  void BeginFrame(Engine& engine) override;
  void EndFrame(Engine& engine) override;

  /// The script lines so far (no header, no end line).
  const std::string& body() const { return body_; }
  /// The recording passed its limit and was dropped.
  bool overflowed() const { return overflowed_; }
  /// The whole file: header, body and the end line of the engine's current frame.
  std::string Finish(const Engine& engine, const RecordingHeader& header) const;
  /// Runs `fn` at the end of this frame, after its checkpoint, when the frame is whole
  /// (a recording ends on a whole frame).
  void AtFrameEnd(std::function<void(Engine&)> fn) { atFrameEnd_.push_back(std::move(fn)); }

 private:
  float frameStep_;
  int64_t lastUnscaledNs_;
  std::string body_;
  size_t maxBytes_ = 0;
  bool overflowed_ = false;
  int width_ = -1, height_ = -1;
  double nextCheckpoint_ = 1;
  std::vector<std::function<void(Engine&)>> atFrameEnd_;
};

/// A time step in seconds that the engine reads back as exactly `micros` microseconds.
float RecordedStepSeconds(int64_t micros);

/// `--record FILE` of a run: installs the recorder and notes the save files the run
/// starts from (call before the battle is built). nullptr with a message on failure.
struct RecordingSession {
  Recorder* recorder = nullptr;
  std::string file;
  std::string profileJson;
};
/// `inMemory`: record even without --record, so the run's replay can be saved from the
/// in-battle menu.
bool BeginRecording(Engine& engine, const GlobalOptions& opts, float frameStep, RecordingSession& session,
                    std::ostream& err, bool inMemory = false);
/// Writes the file (atomically); false with a message.
bool EndRecording(Engine& engine, const RecordingSession& session, RecordingHeader header, std::ostream& err);

/// The in-battle menu's "save replay" for a recorded run: the recording so far goes to
/// the data folder's "replays/" as "level<N>-<YYYYMMDD-HHMMSS>.txt" (a second save within
/// the same second gets "-2", "-3", ...), written atomically. Installed while it lives.
class RunReplaySaver : public ReplaySaver {
 public:
  RunReplaySaver(Engine& engine, const RecordingSession& session, RecordingHeader header);
  ~RunReplaySaver() override;
  RunReplaySaver(const RunReplaySaver&) = delete;
  RunReplaySaver& operator=(const RunReplaySaver&) = delete;
  void SaveReplay(std::function<void(const ReplaySaveResult&)> done) override;

  /// The file name for a save at local time `t` in `dir` (the first free one).
  static fs::path FileFor(const fs::path& dir, int level, std::time_t t);

 private:
  Engine& engine_;
  const RecordingSession& session_;
  RecordingHeader header_;
};

/// `treadstorm replay FILE [--headless]`.
struct ReplayOptions {
  std::string file;
  bool headless = false;
};
int RunReplay(const GlobalOptions& opts, const ReplayOptions& replay, std::ostream& out, std::ostream& err);

}  // namespace ts
