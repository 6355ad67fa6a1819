#include "app/recording.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "platform/engine.h"
#include "platform/scene_manager.h"
#include "profile/player_manager.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/ui/input_names.h"
#include "platform/ui/input_system.h"
#include "platform/ui/script_player.h"
#include "platform/world_hash.h"

namespace ts {

namespace {

constexpr std::string_view kMagic = "# treadstorm recording ";

std::string Real(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// The engine keeps time in whole microseconds; a float that gives exactly `us` again.
float StepSecondsFor(int64_t us) {
  float f = static_cast<float>(static_cast<double>(us) * 1e-6);
  auto back = [](float x) { return std::llround(static_cast<double>(x) * 1e6); };
  for (int i = 0; i < 8 && back(f) != us; ++i) f = std::nextafter(f, back(f) < us ? 1e9f : -1e9f);
  return f;
}

int64_t Micros(float seconds) { return std::llround(static_cast<double>(seconds) * 1e6); }

std::string CaptureProfile(const GlobalOptions& opts, std::ostream& err, bool* ok) {
  std::ostringstream json, problems;
  *ok = RunSaveShow(opts, json, problems) == 0;
  if (!*ok) {
    err << "--record: cannot note the profile the battle starts from: " << problems.str();
    return {};
  }
  try {
    return nlohmann::json::parse(json.str()).dump();
  } catch (const nlohmann::json::exception& e) {
    *ok = false;
    err << "--record: the profile could not be read back: " << e.what() << "\n";
    return {};
  }
}

}  // namespace

float RecordedStepSeconds(int64_t micros) { return StepSecondsFor(micros); }

std::string FormatHeader(const RecordingHeader& h) {
  std::ostringstream o;
  o << kMagic << kRecordingVersion << "\n";
  o << "# command " << h.command << "\n";
  o << "# level " << h.level << "\n";
  o << "# tank " << h.tank << "\n";
  o << "# seed " << h.seed << "\n";
  o << "# pilot " << h.pilot << "\n";
  o << "# display " << h.width << " " << h.height << "\n";
  o << "# frame_step " << Real(h.frameStep) << "\n";
  o << "# profile " << (h.profileJson.empty() ? "{}" : h.profileJson) << "\n";
  return o.str();
}

std::optional<RecordingHeader> ParseHeader(std::string_view text, std::string_view source, std::string* error) {
  RecordingHeader h;
  int lineNo = 0;
  size_t pos = 0;
  auto fail = [&](int line, const std::string& what) {
    *error = std::string(source) + ":" + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  std::vector<std::string> seen;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++lineNo;
    if (lineNo == 1) {
      if (line.rfind(kMagic, 0) != 0) return fail(1, "not a treadstorm recording (it must start with \"# treadstorm recording 1\")");
      std::string_view v = line.substr(kMagic.size());
      int version = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), version);
      if (ec != std::errc() || p != v.data() + v.size())
        return fail(1, "the recording's version is not a number");
      if (version != kRecordingVersion)
        return fail(1, "a recording of version " + std::to_string(version) + "; this build plays version " +
                           std::to_string(kRecordingVersion));
      continue;
    }
    if (line.rfind("# ", 0) != 0) break;  // the header ends at the first script line
    std::string_view rest = line.substr(2);
    const size_t sp = rest.find(' ');
    const std::string key(rest.substr(0, sp));
    const std::string value(sp == std::string_view::npos ? "" : rest.substr(sp + 1));
    auto integer = [&](int64_t min, int64_t max) -> std::optional<int64_t> {
      int64_t v = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
      if (ec != std::errc() || p != value.data() + value.size() || v < min || v > max) return std::nullopt;
      return v;
    };
    if (key == "command") {
      if (value != "battle" && value != "play" && value != "game")
        return fail(lineNo, "command must be battle, play or game, not \"" + value + "\"");
      h.command = value;
    } else if (key == "level") {
      auto v = integer(1, 100000);
      if (!v) return fail(lineNo, "level must be a whole number from 1");
      h.level = static_cast<int>(*v);
    } else if (key == "tank") {
      if (value.empty() || value.find(' ') != std::string::npos) return fail(lineNo, "tank must be one tank id");
      h.tank = value;
    } else if (key == "seed") {
      auto v = integer(0, 4294967295);
      if (!v) return fail(lineNo, "seed must be a whole number from 0 to 4294967295");
      h.seed = static_cast<unsigned>(*v);
    } else if (key == "pilot") {
      h.pilot = value;
    } else if (key == "display") {
      int w = 0, hgt = 0;
      char extra = 0;
      if (std::sscanf(value.c_str(), "%d %d %c", &w, &hgt, &extra) != 2 || w < 1 || hgt < 1 || w > 16384 || hgt > 16384)
        return fail(lineNo, "display must be WIDTH HEIGHT in pixels");
      h.width = w;
      h.height = hgt;
    } else if (key == "frame_step") {
      char* end = nullptr;
      h.frameStep = std::strtof(value.c_str(), &end);
      if (value.empty() || *end || !(h.frameStep > 0) || h.frameStep > 1)
        return fail(lineNo, "frame_step must be seconds above 0 and at most 1");
    } else if (key == "profile") {
      try {
        nlohmann::json j = nlohmann::json::parse(value);
        if (!j.is_object()) return fail(lineNo, "profile must be a JSON object");
      } catch (const nlohmann::json::exception&) {
        return fail(lineNo, "profile is not valid JSON (edited or cut short?)");
      }
      h.profileJson = value;
    } else {
      continue;  // notes a later version may add are read past
    }
    seen.push_back(key);
  }
  if (lineNo == 0) return fail(1, "the file is empty");
  for (const char* k : {"command", "level", "tank", "seed", "pilot", "display", "frame_step", "profile"})
    if (std::find(seen.begin(), seen.end(), k) == seen.end())
      return fail(lineNo, std::string("the header has no \"") + k + "\" line");
  return h;
}

void Recorder::BeginFrame(Engine& engine) {
  const std::string f = std::to_string(engine.frameCount());
  const DisplayState& d = engine.display();
  if (d.width != width_ || d.height != height_) {
    width_ = d.width;
    height_ = d.height;
    body_ += f + " display " + std::to_string(width_) + " " + std::to_string(height_) + "\n";
  }
  const int64_t us = (engine.unscaledTimeNs() - lastUnscaledNs_) / 1000;
  lastUnscaledNs_ = engine.unscaledTimeNs();
  if (us != Micros(frameStep_)) body_ += f + " step " + Real(StepSecondsFor(us)) + "\n";
  if (auto* script = engine.GetSystem<ScriptPlayer>())
    for (const std::string& name : script->pressedThisFrame()) body_ += f + " press " + name + "\n";
  InputSystem* input = engine.GetSystem<InputSystem>();
  if (!input) return;
  for (const InputEvent& e : input->queued()) {
    std::string line;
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
  const double t = engine.time();
  if (t >= nextCheckpoint_) {
    body_ += std::to_string(engine.frameCount()) + " hash " + HashHex(WorldHash(engine)) + "\n";
    nextCheckpoint_ = std::floor(t) + 1;
  }
  if (atFrameEnd_.empty()) return;
  std::vector<std::function<void(Engine&)>> due;
  due.swap(atFrameEnd_);
  for (auto& fn : due) fn(engine);
}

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
    s.recorder = &engine.AddSystem(std::make_unique<Recorder>(frameStep, engine.unscaledTimeNs()));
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
  fs::remove(probe, ec);
  s.recorder = &engine.AddSystem(std::make_unique<Recorder>(frameStep, engine.unscaledTimeNs()));
  return true;
}

bool EndRecording(Engine& engine, const RecordingSession& s, RecordingHeader header, std::ostream& err) {
  if (!s.recorder || s.file.empty()) return true;
  header.profileJson = s.profileJson;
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
  for (int n = 2; fs::exists(p, ec); ++n) p = dir / (base + "-" + std::to_string(n) + ".txt");
  return p;
}

int RunReplaySaver::LevelShown(Engine& engine, int fallback) {
  const PlayerManager* pm = PlayerManager::instance;
  if (!pm) return fallback;
  const std::string scene = engine.scenes().GetActiveScene().name;
  for (size_t i = 0; i < pm->levels.size(); ++i)
    if (pm->levels[i].nameScene == scene) return static_cast<int>(i) + 1;
  return fallback;
}

void RunReplaySaver::SaveReplay(std::function<void(const ReplaySaveResult&)> done) {
  if (!session_.recorder) {
    if (done) done({.ok = false, .error = "this run is not recorded"});
    return;
  }
  RecordingHeader header = header_;
  session_.recorder->AtFrameEnd([this, header, done = std::move(done)](Engine& engine) mutable {
    if (header.width == 0) {
      header.width = engine.display().width;
      header.height = engine.display().height;
    }
    // The wall clock only names the file; nothing of the battle reads it.
    const fs::path dir = engine.dataDir() / "replays";
    // Named by the level on screen: a session may have gone on from the one it began on.
    const fs::path file = FileFor(dir, LevelShown(engine, header.level), std::time(nullptr));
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
