// `treadstorm replay FILE [--headless]`: builds the battle a recording started from and
// feeds it the recorded frames; stops at the first checkpoint whose world hash differs.
#include <iostream>
#include <sstream>

#include "app/game_command.h"
#include "app/play_level.h"
#include "app/recording.h"
#include "app/run_support.h"
#include "app/replay_camera.h"
#include "battle/rewards/rewards_scene.h"
#include "battle/waves/super_wave_spawner.h"
#include "content/json_reader.h"
#include "platform/audio/audio_system.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "platform/ui/input_system.h"
#include "platform/ui/script_player.h"
#include "platform/ui/ui_system.h"
#include "platform/world_hash.h"
#include "screens/ingame/in_game_menu.h"

namespace ts {

namespace {

// A private data folder holding the save files the recorded battle started from.
class ProfileFolder {
 public:
  // The error_code overload keeps a failed removal from throwing out of the destructor. path_ is
  // empty when no folder was made, and then nothing is removed.
  ~ProfileFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  bool Make(const std::string& profileJson, std::ostream& err) {
    std::error_code ec;
    std::string templ = (fs::temp_directory_path(ec) / "treadstorm-replay-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the X's in place, which is why it
    // gets the string's own buffer.
    if (ec || !mkdtemp(templ.data())) {
      err << "replay: cannot make a temporary data folder\n";
      return false;
    }
    // Set before the save files are written, so the destructor also removes a folder whose restore
    // failed.
    path_ = templ;
    GlobalOptions o;
    o.dataDir = path_.string();
    std::istringstream in(profileJson);
    std::ostringstream quiet, problems;
    // The usual output of the save command is dropped; only its problems reach the user, as part
    // of the message below.
    if (RunSaveWrite(o, in, quiet, problems) != 0) {
      err << "replay: the recording's profile cannot be restored: " << problems.str();
      return false;
    }
    return true;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const char* OutcomeName(BattleOutcome o) {
  if (o == BattleOutcome::None) return "none";
  return o == BattleOutcome::Win ? "win" : "lose";
}

}  // namespace

// Returns 2 when the recording or the viewer script cannot be used, 1 when setting up or replaying
// fails, and 0 for a match or a replay stopped by the viewer. A failed CheckArgs passes on its own
// code, and failed viewer screenshots can turn a 0 into a 1.
int RunReplay(const GlobalOptions& opts, const ReplayOptions& r, std::ostream& out, std::ostream& err) {
  std::string why;
  std::optional<std::string> text = ReadFileCapped(r.file, kMaxRecordingBytes, &why);
  if (!text) {
    err << "replay: cannot read " << r.file << ": " << why << "\n";
    return 2;
  }
  std::string error;
  std::optional<RecordingHeader> header = ParseHeader(*text, r.file, &error);
  if (!header) {
    err << "replay: " << error << "\n";
    return 2;
  }
  ScriptParseResult parsed = ParseScript(*text, r.file);
  if (!parsed.error.empty()) {
    err << "replay: " << parsed.error << "\n";
    return 2;
  }
  // Without the end line there is neither a frame to stop at nor a final hash to compare, so a cut
  // recording is refused before anything is built.
  if (parsed.commands.empty() || parsed.commands.back().verb != ScriptVerb::End) {
    // A last line without a line break counts too: "a\nb" holds one break but is two lines.
    const int lines = static_cast<int>(std::count(text->begin(), text->end(), '\n')) + (text->empty() || text->back() == '\n' ? 0 : 1);
    err << "replay: " << r.file << ":" << lines << ": the recording stops here without its \"end\" line (cut short?)\n";
    return 2;
  }
  // Copied out now because the commands are moved into the ScriptPlayer further down.
  const uint64_t endFrame = parsed.commands.back().frame;
  const uint64_t endHash = parsed.commands.back().hash;
  const int endLine = parsed.commands.back().line;
  std::optional<PilotKind> pilot = ParsePilot(header->pilot);
  if (!pilot) {
    err << "replay: " << r.file << ": the recording names an unknown pilot \"" << header->pilot << "\"\n";
    return 2;
  }

  PlayOptions p;
  p.level = header->level;
  p.tank = header->tank;
  p.pilot = *pilot;
  p.sound = false;
  p.menuFocus = header->command != "battle";  // as the recorded run had it
  PlayContent content;
  if (!LoadPlayContent(content, err)) return 1;
  if (int code = CheckArgs(p, content, err)) {
    err << "replay: the recording's level or tank is not in this game's content\n";
    return code;
  }
  // Declared before the engine, so it is destroyed after it and the data folder outlives the
  // engine that was given it.
  ProfileFolder folder;
  if (!folder.Make(header->profileJson, err)) return 1;

  // A window only shows the replay: its own events steer the viewer, never the game.
  GameWindow gw;
  if (!r.headless) {
    WindowConfig wc;
    wc.width = header->width;
    wc.height = header->height;
    // Failing to open a window is not an error: the replay goes on through the headless branch and
    // still checks the hashes.
    if (!gw.Open(wc, ContentDir(), &error)) out << "cannot open a window (" << error << "); replaying headless instead\n";
  }
  SdlWindow* window = gw.window.get();
  std::unique_ptr<GlRenderBackend>& gl = gw.gl;

  // The seed and the save files are those of the recording; the user's own data folder is not what
  // the engine gets.
  Engine engine(EngineConfig{.seed = header->seed, .dataDir = folder.path()});
  // The game gets the recorded size and keeps it whatever happens to the window, whose events go
  // to a separate DisplayState below.
  engine.display().width = header->width;
  engine.display().height = header->height;
  RenderSystem& render = engine.AddSystem(gl ? std::make_unique<RenderSystem>(std::move(gl)) : std::make_unique<RenderSystem>());
  engine.AddSystem(std::make_unique<AudioSystem>(true));
  UiSystems ui = InstallUi(engine);
  render.SetUiSource(&ui.ui);
  ScriptPlayer& player = engine.AddSystem(std::make_unique<ScriptPlayer>(std::move(parsed.commands), r.file));
  // The viewer's camera and its script steer the picture only, never the game.
  ReplayCamera camera;
  camera.screenHeight = header->height;
  render.viewOverride = [&camera](CameraState& c) { camera.Apply(c); };
  std::optional<ReplayViewerScript> view;
  if (opts.script) {
    // Loaded before the battle is built, so a bad viewer script ends the command early.
    view = ReplayViewerScript::Load(*opts.script, &error);
    if (!view) {
      err << "replay: " << error << "\n";
      return 2;
    }
  }
  bool viewerQuit = false;
  BeginBattle(engine);
  RunState st;
  if (header->command == "game") {
    // This path does not go through StartBattle, which is handed `st` in the other one, so the
    // level and tank for the result line are filled in by hand.
    StartRecordedGame(engine, content, p.pilot, header->seed);  // the whole loop from its splash
    st.level = header->level;
    st.tank = header->tank;
  } else {
    if (!StartBattle(engine, content, p, st, err)) return 1;
    InstallBattlePilot(engine, content, p, header->seed);
  }

  // Plays one recorded frame. The order matters: viewer input comes first so that this frame's
  // picture shows it, and screenshots come last so that they show the finished frame.
  auto tickOne = [&] {
    // The frame about to run, one past those counted so far; step lines and viewer lines are
    // looked up by this number.
    const uint64_t f = engine.frameCount() + 1;
    if (view) view->Before(f, camera, engine.display().width, engine.display().height);
    // Time comes from the recording and never from the clock: a frame with its own step line uses
    // that, the others use the header's frame_step. Stepping by real time would change the world
    // and break the hashes.
    engine.Tick(player.StepFor(f).value_or(header->frameStep));
    Observe(st);
    if (view && view->After(f, render, err)) viewerQuit = true;
  };
  // Asked before each tick, so nothing runs past the end frame, the first mismatch or the viewer's
  // quit line.
  auto running = [&] { return engine.frameCount() < endFrame && player.mismatch().empty() && !viewerQuit; };
  if (window) {
    bool paused = false, closed = false;
    int speed = 1;
    // A copy for the window's events to change, which keeps a resize or a quit request away from
    // the engine's display.
    DisplayState viewer = engine.display();
    // Quit is noted before the camera sees the event. The camera then has first claim, and only
    // key presses it leaves reach the pause, speed and stop keys.
    InputSink sink = [&](const InputEvent& e) {
      if (e.type == InputEventType::Quit) closed = true;
      if (camera.Handle(e)) return;
      if (e.type != InputEventType::KeyDown) return;
      if (e.key == "space" || e.key == "p") paused = !paused;
      else if (e.key == "1") speed = 1;
      else if (e.key == "2") speed = 2;
      else if (e.key == "4") speed = 4;
      else if (e.key == "escape") closed = true;
    };
    window->SetWheelSink([&camera](float steps) { camera.Wheel(steps); });
    out << "replay: WASD, arrows or drag to look round, wheel or +/- to zoom, F to follow the hero again, "
           "space to pause, 1/2/4 for the speed, Esc to stop\n";
    double wall = window->Now();
    while (running() && !closed) {
      window->PumpEvents(viewer, sink);
      if (viewer.quitRequested) break;
      const double now = window->Now();
      // Wall time keeps the camera moving alike at every replay speed and during a pause. The cap
      // of 0.1 s keeps a stall from throwing the view far: at panSpeed 0.9 one key moves it at
      // most 0.09 screen heights per pass.
      camera.Update(static_cast<float>(std::min(0.1, now - wall)));
      wall = now;
      if (paused) {
        // The world stands still; the viewer may still look round it.
        render.Redraw(engine);
        window->Swap();
        window->FrameDelta(60);
        continue;
      }
      // Higher speeds run more ticks per picture shown, not longer ones, so the world goes through
      // the same frames. With two frames left at speed 4, running() ends the loop after two.
      for (int i = 0; i < speed && running(); ++i) tickOne();
      window->Swap();
    }
    // A stopped replay is reported as such and not compared with the final hash, which belongs to
    // the end frame.
    if (closed || viewer.quitRequested || viewerQuit) {
      out << "RESULT replay outcome=stopped frames=" << engine.frameCount() << "/" << endFrame << "\n";
      return 0;
    }
  } else {
    while (running()) tickOne();
    if (viewerQuit) {
      out << "RESULT replay outcome=stopped frames=" << engine.frameCount() << "/" << endFrame << "\n";
      return view->failures() > 0 ? 1 : 0;
    }
  }

  // Set when a checkpoint differed; this message names that place, which is nearer to the cause
  // than the end of the run.
  if (!player.mismatch().empty()) {
    err << "replay: the replay left the recording at " << player.mismatch() << "\n";
    out << "RESULT replay outcome=mismatch frames=" << engine.frameCount() << "/" << endFrame << "\n";
    return 1;
  }
  // The final comparison covers the frames after the last checkpoint, which no other hash line
  // would catch.
  const uint64_t h = WorldHash(engine);
  if (engine.frameCount() != endFrame || h != endHash) {
    err << "replay: the replay left the recording at frame " << engine.frameCount() << " (" << r.file << ":" << endLine
        << "): world hash " << HashHex(h) << ", the recording has " << HashHex(endHash) << "\n";
    out << "RESULT replay outcome=mismatch frames=" << engine.frameCount() << "/" << endFrame << "\n";
    return 1;
  }
  // A line the replay could not carry out (a button that is not there, a screenshot that
  // cannot be written) means it did not do what the file says.
  if (!player.errors().empty()) {
    err << "replay: " << player.errors().size() << " line(s) of " << r.file << " could not be carried out; the first: "
        << player.errors().front() << "\n";
    out << "RESULT replay outcome=failed frames=" << engine.frameCount() << "/" << endFrame << "\n";
    return 1;
  }
  out << "RESULT replay outcome=match frames=" << engine.frameCount() << " battle=" << OutcomeName(st.lastOutcome) << " level=" << st.level
      << " tank=" << st.tank << " seed=" << header->seed << " pilot=" << header->pilot << " hash=" << HashHex(h) << "\n";
  // The world matched, but a viewer screenshot that could not be saved still makes the command
  // fail, so a script calling it notices.
  return view && view->failures() > 0 ? 1 : 0;
}

}  // namespace ts
