// The input-script parser: text to commands, every bad line an error naming it. Kept
// apart from the player so that it can be tested and fuzzed without an engine.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/ui/input_names.h"
#include "platform/ui/script_player.h"

namespace ts {

namespace {

// Returns a view into the same text, without copying. The casts are needed because isspace is
// undefined for negative char values. Carriage returns count as blanks, so files with CRLF line
// ends parse too.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits off the first word of `s` (which is left holding the rest, trimmed).
std::string_view NextWord(std::string_view& s) {
  // Trimming first means that a blank `s` yields an empty word, which ParseLine takes as a missing
  // argument.
  s = Trim(s);
  size_t end = 0;
  while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
  std::string_view w = s.substr(0, end);
  s = Trim(s.substr(end));
  return w;
}

// Takes `s` by value, so the caller's view is not consumed. The words point into the script text
// and are valid only as long as it is.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  while (!Trim(s).empty()) out.push_back(NextWord(s));
  return out;
}

// Copies the word because strtof needs a terminated string. The whole word must be used up, so
// "1.5x" fails, and the finite check turns away "nan", "inf" and overflow. `out` is written even
// on failure; callers throw in that case.
bool ParseFloat(std::string_view w, float& out) {
  std::string tmp(w);
  char* end = nullptr;
  out = std::strtof(tmp.c_str(), &end);
  return !tmp.empty() && end == tmp.c_str() + tmp.size() && std::isfinite(out);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

/// Input quoted for a message: quotes, backslashes and bytes outside printable ASCII
/// escaped, so a message never carries raw bytes from the file.
std::string Quoted(std::string_view text) {
  // Example: the byte 0xE9 becomes \xE9, its high four bits picking 'E' and its low four '9'.
  std::string out = "\"";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7f) {
      static const char* kHex = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Carries a message from ParseLine to ParseScript, which adds the source name, line number and
// line text. It does not leave this file.
struct LineError {
  std::string message;
};

// Parses one trimmed, non-empty line: frame, verb, then arguments that depend on the verb. Each
// NextWord call shortens `rest`, so the order of the calls is the grammar. Any mistake throws
// LineError, so a returned command has passed all its checks.
ScriptCommand ParseLine(std::string_view text, int lineNo) {
  ScriptCommand c;
  c.line = lineNo;
  std::string_view rest = text;
  std::string_view frameWord = NextWord(rest);
  uint64_t frame = 0;
  auto [ptr, ec] = std::from_chars(frameWord.data(), frameWord.data() + frameWord.size(), frame);
  // All three tests are needed: `ec` catches a missing or too large number, `ptr` catches trailing
  // characters as in "12a", and the last keeps the frame within the player's limit.
  if (ec != std::errc() || ptr != frameWord.data() + frameWord.size() || frame > ScriptPlayer::kMaxFrame)
    throw LineError{"the frame must be a whole number from 0 to " + std::to_string(ScriptPlayer::kMaxFrame) +
                    ", not " + Quoted(frameWord)};
  c.frame = frame;
  std::string_view verb = NextWord(rest);
  if (verb.empty()) throw LineError{"a verb must follow the frame"};
  // Reads the fractions used by "pointer". With `optional` set, no arguments at all is accepted
  // and hasPoint stays unset, but a single number is still an error.
  auto point = [&](std::vector<std::string_view> args, bool optional) {
    if (args.empty() && optional) return;
    if (args.size() != 2) throw LineError{"expected two screen fractions X Y"};
    float x = 0, y = 0;
    if (!ParseFloat(args[0], x) || !ParseFloat(args[1], y) || x < 0 || x > 1 || y < 0 || y > 1)
      throw LineError{"screen fractions must be numbers from 0 to 1"};
    c.point = {x, y};
    c.hasPoint = true;
  };
  if (verb == "key") {
    std::string_view dir = NextWord(rest);
    if (dir != "down" && dir != "up") throw LineError{"expected \"key down NAME\" or \"key up NAME\""};
    // Key names may contain blanks, so the words are joined again with single spaces: "Left
    // Shift" becomes "left shift", the form IsKeyName expects.
    std::vector<std::string_view> name = Words(rest);
    if (name.empty()) throw LineError{"a key name must follow \"key " + std::string(dir) + "\""};
    std::string key;
    for (auto w : name) {
      if (!key.empty()) key += ' ';
      key += Lower(w);
    }
    if (!IsKeyName(key)) throw LineError{"unknown key name " + Quoted(key)};
    c.verb = dir == "down" ? ScriptVerb::KeyDown : ScriptVerb::KeyUp;
    c.arg = key;
  } else if (verb == "button") {
    std::string_view dir = NextWord(rest);
    if (dir != "down" && dir != "up") throw LineError{"expected \"button down NAME\" or \"button up NAME\""};
    // Takes the whole rest as the name. No button name contains a blank, so an extra word makes
    // the lookup below fail.
    std::string name = Lower(rest);
    if (name.empty()) throw LineError{"a gamepad button name must follow \"button " + std::string(dir) + "\""};
    if (!IsButtonName(name)) throw LineError{"unknown gamepad button name " + Quoted(name)};
    c.verb = dir == "down" ? ScriptVerb::ButtonDown : ScriptVerb::ButtonUp;
    c.arg = name;
  } else if (verb == "pointer") {
    std::string_view what = NextWord(rest);
    if (what == "down") c.verb = ScriptVerb::PointerDown;
    else if (what == "move") c.verb = ScriptVerb::PointerMove;
    else if (what == "up") c.verb = ScriptVerb::PointerUp;
    else throw LineError{"expected \"pointer down X Y\", \"pointer move X Y\" or \"pointer up\""};
    // Only "pointer up" may leave out its position.
    point(Words(rest), c.verb == ScriptVerb::PointerUp);
  } else if (verb == "press") {
    if (rest.empty()) throw LineError{"a widget name must follow \"press\""};
    c.verb = ScriptVerb::Press;
    // Kept exactly as written, including case and inner blanks, unlike key and button names.
    c.arg = std::string(rest);
  } else if (verb == "axis") {
    std::vector<std::string_view> args = Words(rest);
    float v = 0;
    if (args.size() != 2 || !ParseFloat(args[1], v) || v < -1 || v > 1)
      throw LineError{"expected \"axis NAME VALUE\" with a value from -1 to 1"};
    c.verb = ScriptVerb::Axis;
    c.arg = Lower(args[0]);
    // The name is checked after lower-casing, so "LeftX" is accepted and stored as "leftx".
    if (!IsAxisName(c.arg)) throw LineError{"unknown gamepad axis name " + Quoted(c.arg)};
    c.value = v;
  } else if (verb == "mouse" || verb == "touch") {
    std::string_view what = NextWord(rest);
    if (what == "down") c.verb = ScriptVerb::PointerDown;
    else if (what == "move") c.verb = ScriptVerb::PointerMove;
    else if (what == "up") c.verb = ScriptVerb::PointerUp;
    else throw LineError{"expected \"" + std::string(verb) + " down|move|up\""};
    std::vector<std::string_view> args = Words(rest);
    // These verbs give pixels where "pointer" gives fractions, and the flag tells the two apart.
    // The position is required even for "up", and -1 is the mouse's pointer id.
    c.pixels = true;
    c.hasPoint = true;
    c.pointerId = -1;
    if (verb == "touch") {
      // Starting at -1 makes an id too large for int fail: from_chars then stores nothing, though
      // it reads to the end of the word, and the `id < 0` test catches it. The empty test must
      // stay first, as it guards args[0].
      int id = -1;
      if (args.empty() || std::from_chars(args[0].data(), args[0].data() + args[0].size(), id).ptr !=
                              args[0].data() + args[0].size() || id < 0 || id > 1'000'000)
        throw LineError{"expected \"touch " + std::string(what) + " ID X Y\" with a finger id from 0"};
      c.pointerId = id;
      // With the id gone, mouse and touch share the same check for X and Y.
      args.erase(args.begin());
    }
    if (args.size() != 2 || !ParseFloat(args[0], c.point.x) || !ParseFloat(args[1], c.point.y))
      throw LineError{"expected two pixel coordinates X Y"};
  } else if (verb == "wheel") {
    // "wheel STEPS" at the last pointer position, "wheel STEPS X Y" at pixels X Y.
    std::vector<std::string_view> args = Words(rest);
    // The count is tested before args[0] is read. Two arguments are refused, since a position
    // needs both X and Y.
    if ((args.size() != 1 && args.size() != 3) || !ParseFloat(args[0], c.value) || c.value < -100 || c.value > 100)
      throw LineError{"expected \"wheel STEPS [X Y]\" with steps from -100 to 100 and pixel coordinates"};
    c.verb = ScriptVerb::Wheel;
    // Without a position hasPoint stays unset.
    if (args.size() == 3) {
      if (!ParseFloat(args[1], c.point.x) || !ParseFloat(args[2], c.point.y)) throw LineError{"expected two pixel coordinates X Y"};
      c.pixels = c.hasPoint = true;
    }
  } else if (verb == "focus") {
    std::string_view what = NextWord(rest);
    if ((what != "lost" && what != "gained") || !rest.empty()) throw LineError{"expected \"focus lost\" or \"focus gained\""};
    c.verb = ScriptVerb::Focus;
    c.gained = what == "gained";
  } else if (verb == "display") {
    std::vector<std::string_view> args = Words(rest);
    // Accepts whole numbers only: "800.5" stops at the point, so `p` falls short of the end and
    // the size is refused.
    auto size = [](std::string_view w, int& out) {
      auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
      return ec == std::errc() && p == w.data() + w.size() && out >= 1 && out <= 16384;
    };
    if (args.size() != 2 || !size(args[0], c.width) || !size(args[1], c.height))
      throw LineError{"expected \"display WIDTH HEIGHT\" in pixels from 1 to 16384"};
    c.verb = ScriptVerb::Display;
  } else if (verb == "step") {
    std::vector<std::string_view> args = Words(rest);
    // A step of 0 is allowed.
    if (args.size() != 1 || !ParseFloat(args[0], c.value) || c.value < 0 || c.value > 10)
      throw LineError{"expected \"step SECONDS\" with a time step from 0 to 10"};
    c.verb = ScriptVerb::Step;
  } else if (verb == "hash" || verb == "end") {
    std::vector<std::string_view> args = Words(rest);
    // The length test comes before the parse, which reads exactly 16 characters. Leading zeros
    // must therefore be written out, and a "0x" prefix fails because parsing stops at the 'x'.
    if (args.size() != 1 || args[0].size() != 16 ||
        std::from_chars(args[0].data(), args[0].data() + 16, c.hash, 16).ptr != args[0].data() + 16)
      throw LineError{"expected \"" + std::string(verb) + " HASH\" with 16 hex digits"};
    c.verb = verb == "hash" ? ScriptVerb::Hash : ScriptVerb::End;
  } else if (verb == "screenshot") {
    if (rest.empty()) throw LineError{"a file name must follow \"screenshot\""};
    c.verb = ScriptVerb::Screenshot;
    // The rest of the line is the name, so it may contain blanks.
    c.arg = std::string(rest);
  } else if (verb == "quit") {
    if (!rest.empty()) throw LineError{"\"quit\" takes no arguments"};
    c.verb = ScriptVerb::Quit;
  } else {
    throw LineError{"unknown verb " + Quoted(verb)};
  }
  return c;
}

}  // namespace

// Splits the text into lines, parses each, then orders the commands by frame and checks the place
// of "end". It is all or nothing: on the first error the command list is emptied and `error` is
// set, so no caller can run half a script.
ScriptParseResult ParseScript(std::string_view text, std::string_view sourceName) {
  ScriptParseResult result;
  int lineNo = 0;
  size_t pos = 0;
  // The last line may lack a newline. For "a\nb" (size 3) `pos` goes 0, 2, 4 and the loop ends. A
  // text ending in a newline gives one more empty line, which is skipped.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    // Counted before blank and comment lines are skipped, so that messages match the line numbers
    // in the file.
    ++lineNo;
    std::string_view line = Trim(raw);
    // '#' starts a comment only at the front of a line; elsewhere it is ordinary text, as in "10
    // key down #".
    if (line.empty() || line.front() == '#') continue;
    try {
      result.commands.push_back(ParseLine(line, lineNo));
    } catch (const LineError& e) {
      result.commands.clear();
      result.error = std::string(sourceName) + ":" + std::to_string(lineNo) + ": " + e.message + " in " + Quoted(line);
      return result;
    }
  }
  // Lines may be written in any frame order. The sort has to be stable so that commands of the
  // same frame keep their file order, such as a "key down" before its "key up".
  std::stable_sort(result.commands.begin(), result.commands.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
  int ends = 0;
  for (const ScriptCommand& c : result.commands) {
    if (c.verb != ScriptVerb::End) continue;
    // Tested after the sort, so "last" refers to frames: an "end" at frame 50 fails if any command
    // is at frame 60, wherever that stands in the file. Within the same frame, file order decides.
    if (++ends > 1 || &c != &result.commands.back()) {
      // The message is built before the list is cleared, because `c` refers to an element of it.
      result.error = std::string(sourceName) + ":" + std::to_string(c.line) +
                     ": an \"end\" line must be the only one and come last (frame " + std::to_string(c.frame) + ")";
      result.commands.clear();
      return result;
    }
  }
  return result;
}

}  // namespace ts
