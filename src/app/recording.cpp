/*
 * Writes a run down as text that can be replayed: a header with the starting profile, then lines
 * that begin with a frame number and hold input, frame steps, display sizes and world hashes. The
 * Recorder is an engine system that gathers these lines at the beginning and end of each frame;
 * Finish joins them with the header and an end line. BeginRecording must come before the battle is
 * built and EndRecording after the last frame. RunReplaySaver uses the same recorder to write a
 * replay while the run goes on.
 */
#include "app/recording.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/ui/input_names.h"
#include "platform/ui/input_system.h"
#include "platform/ui/script_player.h"
#include "platform/world_hash.h"
#include "profile/profile_load.h"

namespace ts {

namespace {

// Nine significant digits are enough for any finite float to be read back as exactly the same
// value.
std::string Real(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// The engine keeps time in whole microseconds; a float that gives exactly `us` again.
float StepSecondsFor(int64_t us) {
  // A 16667 us frame becomes 0.016667 and rounds back at once; the loop steps to the neighbouring
  // float, eight times at most, when the cast landed on another microsecond.
  float f = static_cast<float>(static_cast<double>(us) * 1e-6);
  auto back = [](float x) { return std::llround(static_cast<double>(x) * 1e6); };
  for (int i = 0; i < 8 && back(f) != us; ++i) f = std::nextafter(f, back(f) < us ? 1e9f : -1e9f);
  return f;
}

int64_t Micros(float seconds) { return std::llround(static_cast<double>(seconds) * 1e6); }

// The profile as the run loads it: the same path as the game's own start (a damaged file
// set aside and its backup used), so a recording notes what the battle really starts from.
std::string CaptureProfile(const GlobalOptions& opts, std::ostream& err, bool* ok) {
  LoadedSaveRecords loaded = LoadSaveRecords(ResolveDataDir(opts.dataDir), /*readOnly=*/false);
  *ok = true;
  try {
    // Parsing and dumping again proves the text is valid JSON and puts it on a single compact
    // line.
    return nlohmann::json::parse(SaveRecordsToJson(loaded.records)).dump();
  } catch (const nlohmann::json::exception& e) {
    *ok = false;
    err << "--record: the profile could not be noted: " << e.what() << "\n";
    return {};
  }
}

}  // namespace

float RecordedStepSeconds(int64_t micros) { return StepSecondsFor(micros); }

// Has to run while the frame's events are still queued in the input system, because it copies them
// from there without taking them out.
void Recorder::BeginFrame(Engine& engine) {
  if (overflowed_) return;
  // A limit of 0 means none.
  if (maxBytes_ && body_.size() > maxBytes_) {
    // Memory stays bounded however long the session: the recording is given up.
    overflowed_ = true;
    // Swapping with an empty string gives the memory back; clear() could keep the capacity.
    std::string().swap(body_);
    atFrameEnd_.clear();
    Log::Warning("the session is longer than a replay kept in memory can be: it is no longer recorded");
    return;
  }
  const std::string f = std::to_string(engine.frameCount());
  const DisplayState& d = engine.display();
  if (d.width != width_ || d.height != height_) {
    width_ = d.width;
    height_ = d.height;
    body_ += f + " display " + std::to_string(width_) + " " + std::to_string(height_) + "\n";
  }
  const int64_t us = (engine.unscaledTimeNs() - lastUnscaledNs_) / 1000;
  lastUnscaledNs_ = engine.unscaledTimeNs();
  // Only steps that differ from the agreed frame step are written. With 1/60 s (16667 us) a
  // regular frame adds nothing, while one of 20000 us adds "step 0.0199999996".
  if (us != Micros(frameStep_)) body_ += f + " step " + Real(StepSecondsFor(us)) + "\n";
  if (auto* script = engine.GetSystem<ScriptPlayer>())
    for (const std::string& name : script->pressedThisFrame()) body_ += f + " press " + name + "\n";
  InputSystem* input = engine.GetSystem<InputSystem>();
  if (!input) return;
  for (const InputEvent& e : input->queued()) {
    std::string line;
    // Pointer id -1 is the mouse and is left out of the line: "mouse down 10 20", but "touch down
    // 3 10 20" for touch 3.
    auto pointer = [&](const char* what) {
      line = e.pointerId == -1 ? std::string("mouse ") + what : std::string("touch ") + what + " " + std::to_string(e.pointerId);
      line += " " + Real(e.position.x) + " " + Real(e.position.y);
    };
    switch (e.type) {
      case InputEventType::KeyDown:
      case InputEventType::KeyUp:
        // A key the game has no name for cannot change what it does.
        if (!IsKeyName(e.key)) continue;
        line = std::string(e.type == InputEventType::KeyDown ? "key down " : "key up ") + e.key;
        break;
      case InputEventType::ButtonDown:
      case InputEventType::ButtonUp:
        if (!IsButtonName(e.key)) continue;
        line = std::string(e.type == InputEventType::ButtonDown ? "button down " : "button up ") + e.key;
        break;
      case InputEventType::Axis:
        if (!IsAxisName(e.key)) continue;
        // Infinity and NaN are written as 0 and the rest is held to -1..1, so the line always has
        // a usable number.
        line = "axis " + e.key + " " + Real(std::isfinite(e.value) ? std::clamp(e.value, -1.0f, 1.0f) : 0.0f);
        break;
      case InputEventType::PointerDown: pointer("down"); break;
      case InputEventType::PointerMove: pointer("move"); break;
      case InputEventType::PointerUp: pointer("up"); break;
      case InputEventType::Wheel: line = "wheel " + Real(e.value) + " " + Real(e.position.x) + " " + Real(e.position.y); break;
      case InputEventType::Press: line = "press " + e.key; break;
      case InputEventType::FocusLost: line = "focus lost"; break;
      case InputEventType::FocusGained: line = "focus gained"; break;
      case InputEventType::Quit: continue;  // the run's end line says where it stopped
    }
    body_ += f + " " + line + "\n";
  }
}

void Recorder::EndFrame(Engine& engine) {
  if (overflowed_) return;
  const double t = engine.time();
  // One hash at the first frame that reaches the next whole second. At t = 2.01 the next is due at
  // 3; after a long frame ending at 5.2 it is due at 6, and the skipped seconds are not made up.
  if (t >= nextCheckpoint_) {
    body_ += std::to_string(engine.frameCount()) + " hash " + HashHex(WorldHash(engine)) + "\n";
    nextCheckpoint_ = std::floor(t) + 1;
  }
  if (atFrameEnd_.empty()) return;
  std::vector<std::function<void(Engine&)>> due;
  // The list is emptied before the calls, so a callback that queues another one adds it for the
  // next frame end instead of changing the list being walked.
  due.swap(atFrameEnd_);
  for (auto& fn : due) fn(engine);
}

// Changes nothing in the recorder, so it can be called in the middle of a run and recording simply
// goes on afterwards.
std::string Recorder::Finish(const Engine& engine, const RecordingHeader& header) const {
  return FormatHeader(header) + body_ + std::to_string(engine.frameCount()) + " end " + HashHex(WorldHash(engine)) + "\n";
}

bool BeginRecording(Engine& engine, const GlobalOptions& opts, float frameStep, RecordingSession& s, std::ostream& err,
                    bool inMemory) {
  if (!opts.record && !inMemory) return true;
  bool ok = false;
  s.profileJson = CaptureProfile(opts, err, &ok);
  if (!ok) return false;
  if (!opts.record) {
    // Only a recording nobody asked for by name gets this size cap; one meant for a file is
    // created without it.
    s.recorder = &engine.AddSystem(std::make_unique<Recorder>(frameStep, engine.unscaledTimeNs(), Recorder::kMaxInMemoryBytes));
    return true;
  }
  s.file = *opts.record;
  // Refuse before the battle rather than lose it at the end.
  std::error_code ec;
  const fs::path probe = fs::path(s.file).parent_path() / ".treadstorm-record-test";
  if (FileResult r = WriteFileAtomic(probe, ""); !r) {
    err << "--record " << s.file << ": cannot write there (" << r.error << ")\n";
    return false;
  }
  // The probe has done its work once written; an error while removing it is ignored.
  fs::remove(probe, ec);
  s.recorder = &engine.AddSystem(std::make_unique<Recorder>(frameStep, engine.unscaledTimeNs()));
  return true;
}

bool EndRecording(Engine& engine, const RecordingSession& s, RecordingHeader header, std::ostream& err) {
  // A recording held only in memory has no file to write, which is not a failure.
  if (!s.recorder || s.file.empty()) return true;
  header.profileJson = s.profileJson;
  // A width of 0 means the caller left the size open, so the display's size at the end of the run
  // is used.
  if (header.width == 0) {
    header.width = engine.display().width;
    header.height = engine.display().height;
  }
  FileResult r = WriteFileAtomic(s.file, s.recorder->Finish(engine, header));
  if (!r) {
    err << "--record " << s.file << ": " << r.error << "\n";
    return false;
  }
  return true;
}

// ------------------------------------------------------------------ saving from the menu

RunReplaySaver::RunReplaySaver(Engine& engine, const RecordingSession& session, RecordingHeader header)
    : engine_(engine), session_(session), header_(std::move(header)) {
  header_.profileJson = session.profileJson;
  ReplaySaver::instance = this;
}

RunReplaySaver::~RunReplaySaver() {
  // Clears the pointer only if it is still this saver, so one registered later keeps its place.
  if (ReplaySaver::instance == this) ReplaySaver::instance = nullptr;
}

fs::path RunReplaySaver::FileFor(const fs::path& dir, int level, std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = "level" + std::to_string(level) + "-" + stamp;
  fs::path p = dir / (base + ".txt");
  std::error_code ec;
  // Two saves within one second share a stamp, so the second gets "-2", the third "-3". If
  // exists() reports an error it returns false, which ends the loop.
  for (int n = 2; fs::exists(p, ec); ++n) p = dir / (base + "-" + std::to_string(n) + ".txt");
  return p;
}

void RunReplaySaver::SaveReplay(std::function<void(const ReplaySaveResult&)> done) {
  if (!session_.recorder) {
    if (done) done({.ok = false, .error = "this run is not recorded"});
    return;
  }
  if (session_.recorder->overflowed()) {
    if (done) done({.ok = false, .error = "this session is too long to keep as a replay"});
    return;
  }
  RecordingHeader header = header_;
  // Waits for the end of the frame so that the file holds the frame's input and its final hash
  // together. The callback keeps its own copy of the header but also this saver's address, so the
  // saver must still exist then.
  session_.recorder->AtFrameEnd([this, header, done = std::move(done)](Engine& engine) mutable {
    if (header.width == 0) {
      header.width = engine.display().width;
      header.height = engine.display().height;
    }
    // The wall clock only names the file; nothing of the battle reads it.
    const fs::path dir = engine.dataDir() / "replays";
    const fs::path file = FileFor(dir, header.level, std::time(nullptr));
    FileResult r = WriteFileAtomic(file, session_.recorder->Finish(engine, header));
    ReplaySaveResult result;
    result.ok = static_cast<bool>(r);
    result.shownPath = "replays/" + file.filename().string();
    if (!r) result.error = r.error;
    if (r) Log::Info("replay saved to " + file.string());
    else Log::Warning("replay not saved (" + file.string() + "): " + r.error);
    if (done) done(result);
  });
}

}  // namespace ts
