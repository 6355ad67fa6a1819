/*
 * Finds, reads and parses JSON files and hands out typed values from them. LoadJsonFile checks the
 * size and passes the text to ParseJson, which returns a JsonNode for the document root; callers
 * step down from there through members and items, and each step extends the path used in messages.
 * The nodes share ownership of the parsed document and the file name. Accessors check the JSON
 * type before converting, and failures end in a ContentError.
 */
#include "content/json_reader.h"

#include "platform/files.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ts {

namespace {

const char* TypeName(const nlohmann::json& j) { return j.type_name(); }
}  // namespace

// Works character by character, so the "~" produced for a slash is not escaped again: "m/s"
// becomes "m~1s".
std::string EscapePointer(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// Takes the sequence length from the lead byte, then checks and decodes the bytes after it. When
// that fails, one byte is escaped and the scan resumes at the next, so the bytes C3 28 come out as
// "\xC3(" and the bracket survives.
std::string EscapeForMessage(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  auto hex = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) hex(c);
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole, well-formed UTF-8 sequence of a printable character stays as it is.
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    // Keeps the payload bits of the lead byte; each continuation byte adds six more. For C3 A9
    // this is 3, then 3 * 64 + 41 = 233, which is U+00E9.
    uint32_t cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    bool ok = n > 0 && i + n <= text.size();
    for (size_t k = 1; ok && k < n; ++k) {
      auto d = static_cast<unsigned char>(text[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Correct continuation bytes are not enough. E0 80 AF would spell "/" in three bytes,
    // D800..DFFF are surrogate halves, and 80..9F are control characters that a terminal may act
    // on.
    ok = ok && !(n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) && !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
         !(cp >= 0x80 && cp <= 0x9F);
    if (ok) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      hex(c);
      ++i;
    }
  }
  return out;
}

// The base class comes first and builds the message from the parameters while they are still
// intact; only then are they moved into the members. An empty path means the document root and is
// shown as "/".
ContentError::ContentError(std::string file, std::string path, std::string expected)
    : std::runtime_error(EscapeForMessage(file + ": at " + (path.empty() ? "/" : path) + ": expected " + expected)),
      file_(std::move(file)),
      path_(std::move(path)),
      expected_(std::move(expected)) {}

// `node` must point into the tree owned by `root`. Holding `root_` keeps that pointer valid, so a
// child may outlive the node it was taken from.
JsonNode::JsonNode(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node,
                   std::shared_ptr<const std::string> file, std::string path)
    : root_(std::move(root)), node_(node), file_(std::move(file)), path_(std::move(path)) {}

void JsonNode::Fail(const std::string& expected) const { throw ContentError(*file_, path_, expected); }

bool JsonNode::Has(const std::string& key) const { return node_->is_object() && node_->contains(key); }

// A missing member is reported at the path of the object that lacks it, as the member has no
// position of its own.
JsonNode JsonNode::operator[](const std::string& key) const {
  if (!node_->is_object()) Fail(std::string("an object, found ") + TypeName(*node_));
  auto it = node_->find(key);
  if (it == node_->end()) Fail("a member \"" + key + "\"");
  return JsonNode(root_, &*it, file_, path_ + "/" + EscapePointer(key));
}

std::optional<JsonNode> JsonNode::Optional(const std::string& key) const {
  if (!node_->is_object()) Fail(std::string("an object, found ") + TypeName(*node_));
  auto it = node_->find(key);
  // Only an absent member takes the default: null is a value of the wrong type, so a
  // number written as null is refused by the accessor rather than silently defaulted.
  if (it == node_->end()) return std::nullopt;
  return JsonNode(root_, &*it, file_, path_ + "/" + EscapePointer(key));
}

std::vector<JsonNode> JsonNode::Items() const {
  if (!node_->is_array()) Fail(std::string("an array, found ") + TypeName(*node_));
  std::vector<JsonNode> out;
  out.reserve(node_->size());
  for (size_t i = 0; i < node_->size(); ++i) out.emplace_back(root_, &(*node_)[i], file_, path_ + "/" + std::to_string(i));
  return out;
}

std::vector<std::pair<std::string, JsonNode>> JsonNode::Members() const {
  if (!node_->is_object()) Fail(std::string("an object, found ") + TypeName(*node_));
  std::vector<std::pair<std::string, JsonNode>> out;
  for (auto it = node_->begin(); it != node_->end(); ++it)
    out.emplace_back(it.key(), JsonNode(root_, &*it, file_, path_ + "/" + EscapePointer(it.key())));
  return out;
}

// An object counts its members, so a caller that needs a list must also test isArray().
size_t JsonNode::size() const {
  if (!node_->is_array() && !node_->is_object()) Fail(std::string("an array, found ") + TypeName(*node_));
  return node_->size();
}

int JsonNode::Int() const {
  if (node_->is_number_integer()) {
    auto v = node_->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) Fail("a 32-bit integer");
    return static_cast<int>(v);
  }
  if (node_->is_number_float()) {
    double d = node_->get<double>();
    // A whole number written as a float is accepted: 12.0 gives 12 and 1e3 gives 1000. 12.5 falls
    // through to the failure below, which prints the number.
    if (std::floor(d) == d && d >= INT32_MIN && d <= INT32_MAX) return static_cast<int>(d);
  }
  Fail(std::string("an integer, found ") + (node_->is_number() ? node_->dump() : TypeName(*node_)));
}

int JsonNode::Int(int min, int max) const {
  int v = Int();
  if (v < min || v > max) Fail("an integer in " + std::to_string(min) + ".." + std::to_string(max) + ", found " + std::to_string(v));
  return v;
}

float JsonNode::Float() const {
  if (!node_->is_number()) Fail(std::string("a number, found ") + TypeName(*node_));
  double d = node_->get<double>();
  if (!std::isfinite(d)) Fail("a finite number");
  return static_cast<float>(d);
}

// Both bounds are inclusive and compared after narrowing to float. An authored 0.001 therefore
// meets a minimum of 0.001f, which as a double is slightly larger than 0.001.
float JsonNode::Float(float min, float max) const {
  float v = Float();
  if (v < min || v > max) {
    std::ostringstream s;
    s << "a number in " << min << ".." << max << ", found " << v;
    Fail(s.str());
  }
  return v;
}

bool JsonNode::Bool() const {
  if (!node_->is_boolean()) Fail(std::string("true or false, found ") + TypeName(*node_));
  return node_->get<bool>();
}

std::string JsonNode::String() const {
  if (!node_->is_string()) Fail(std::string("a string, found ") + TypeName(*node_));
  return node_->get<std::string>();
}

std::string JsonNode::Name() const {
  std::string s = String();
  if (s.empty()) Fail("a non-empty string");
  return s;
}

// The length is checked before indexing. A bad element then fails at its own path, such as
// "/offset/1", rather than at the array.
Vector3 JsonNode::Vec3() const {
  if (!node_->is_array() || node_->size() != 3) Fail("an array of 3 numbers [x, y, z]");
  auto it = Items();
  return {it[0].Float(), it[1].Float(), it[2].Float()};
}

Vector2 JsonNode::Vec2() const {
  if (!node_->is_array() || node_->size() != 2) Fail("an array of 2 numbers [x, y]");
  auto it = Items();
  return {it[0].Float(), it[1].Float()};
}

// The string length decides whether alpha is read; without it alpha is 1. "#ff400000" gives red
// 255/255 = 1, green 64/255 = about 0.25, blue 0 and alpha 0.
Color JsonNode::ColorValue() const {
  if (node_->is_string()) {
    std::string s = node_->get<std::string>();
    auto hex = [&](size_t i) -> float {
      auto h = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        Fail("a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      };
      // The caller has checked the length, so i + 1 stays inside the string.
      return static_cast<float>(h(s[i]) * 16 + h(s[i + 1])) / 255.0f;
    };
    if (s.size() == 7 && s[0] == '#') return {hex(1), hex(3), hex(5), 1};
    if (s.size() == 9 && s[0] == '#') return {hex(1), hex(3), hex(5), hex(7)};
    Fail("a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
  }
  if (node_->is_array() && (node_->size() == 3 || node_->size() == 4)) {
    auto it = Items();
    return {it[0].Float(0, 1), it[1].Float(0, 1), it[2].Float(0, 1), it.size() == 4 ? it[3].Float(0, 1) : 1.0f};
  }
  Fail("a colour \"#RRGGBB\" or [r, g, b, a] in 0..1");
}

// The overloads with a default go through Optional, so they still fail when this node is not an
// object. The default itself is returned unchecked.
int JsonNode::Int(const std::string& key, int def) const {
  auto n = Optional(key);
  return n ? n->Int() : def;
}
float JsonNode::Float(const std::string& key, float def) const {
  auto n = Optional(key);
  return n ? n->Float() : def;
}
bool JsonNode::Bool(const std::string& key, bool def) const {
  auto n = Optional(key);
  return n ? n->Bool() : def;
}
std::string JsonNode::String(const std::string& key, const std::string& def) const {
  auto n = Optional(key);
  return n ? n->String() : def;
}

std::string Join(const std::vector<std::string>& names, const std::string& separator) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : separator) + n;
  return out;
}

void JsonNode::AllowOnly(std::initializer_list<const char*> allowed) const {
  AllowOnly(std::vector<std::string>(allowed.begin(), allowed.end()));
}

// Throws directly instead of through Fail so that the path points at the unknown member: "sped"
// inside "/emitters/0" is reported at "/emitters/0/sped".
void JsonNode::AllowOnly(const std::vector<std::string>& allowed, const std::string& what) const {
  if (!node_->is_object()) Fail(std::string("an object, found ") + TypeName(*node_));
  for (auto it = node_->begin(); it != node_->end(); ++it)
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
      throw ContentError(*file_, path_ + "/" + EscapePointer(it.key()),
                         "one of the known members" + (what.empty() ? "" : " of " + what) + " (" + Join(allowed) + ")");
}

void JsonNode::Keys(std::initializer_list<const char*> required, std::initializer_list<const char*> optional) const {
  if (!node_->is_object()) Fail(std::string("an object, found ") + TypeName(*node_));
  std::vector<std::string> known(required.begin(), required.end());
  known.insert(known.end(), optional.begin(), optional.end());
  // Unknown members are checked before missing ones, so a misspelt required key is reported under
  // the spelling the author wrote.
  AllowOnly(known);
  for (const char* r : required)
    if (!node_->contains(r)) throw ContentError(*file_, path_ + "/" + EscapePointer(r), std::string("the required member \"") + r + "\"");
}

namespace {
// Thrown by the depth callback to leave the parser. It is no nlohmann exception, so ParseJson can
// tell it from a syntax error and give it a message of its own.
struct TooDeep {};
}  // namespace

// Checks the size before any parsing, then lets the callback stop deep nesting during it. The
// returned node has an empty path, from which all paths below it are built.
JsonNode ParseJson(const std::string& text, const std::string& displayName) {
  if (text.size() > kMaxContentFileBytes)
    throw ContentError(displayName, "", "a file of at most " + std::to_string(kMaxContentFileBytes) + " bytes, found " +
                                            std::to_string(text.size()));
  auto file = std::make_shared<const std::string>(displayName);
  // Refused while it is read: nesting past the cap (the document is checked
  // recursively afterwards) ...
  auto depthCap = [](int depth, nlohmann::json::parse_event_t ev, nlohmann::json&) {
    // The parser passes the number of containers already open, 0 for the outermost. With a cap of
    // 64, the 64th level arrives as 63 and is accepted, and the 65th arrives as 64 and is refused.
    if ((ev == nlohmann::json::parse_event_t::object_start || ev == nlohmann::json::parse_event_t::array_start) &&
        depth >= static_cast<int>(kMaxContentDepth))
      throw TooDeep{};
    return true;
  };
  try {
    auto root = std::make_shared<const nlohmann::json>(nlohmann::json::parse(text, depthCap));
    return JsonNode(root, root.get(), file, "");
  } catch (const TooDeep&) {
    throw ContentError(displayName, "", "arrays and objects nested at most " + std::to_string(kMaxContentDepth) + " deep");
  } catch (const nlohmann::json::exception& e) {
    // ... and syntax errors, but also numbers out of range (1e400).
    throw ContentError(displayName, "", std::string("valid JSON (") + e.what() + ")");
  }
}

JsonNode LoadJsonFile(const std::filesystem::path& path, const std::string& displayName) {
  std::string name = displayName.empty() ? path.string() : displayName;
  std::error_code ec;
  // Tested first to give a folder its own message.
  if (std::filesystem::is_directory(path, ec)) throw ContentError(name, "", "a readable file, found a folder");
  auto size = std::filesystem::file_size(path, ec);
  // A failed size query is not reported here; the read below then decides. That read is capped as
  // well, because the size may be unavailable or change in between.
  if (!ec && size > kMaxContentFileBytes)
    throw ContentError(name, "", "a file of at most " + std::to_string(kMaxContentFileBytes) + " bytes, found " + std::to_string(size));
  std::string why;
  std::optional<std::string> text = ReadFileCapped(path, kMaxContentFileBytes, &why);
  if (!text) {
    // The cause is recognised by how the text in `why` begins. If that wording changes, an
    // oversized file caught during the read is reported as unreadable instead.
    if (why.rfind("it is larger", 0) == 0)
      throw ContentError(name, "", "a file of at most " + std::to_string(kMaxContentFileBytes) + " bytes, found more");
    throw ContentError(name, "", "a readable file");
  }
  return ParseJson(*text, name);
}

std::filesystem::path ContentDir() {
  namespace fs = std::filesystem;
  // A variable set to an empty string counts as unset. A non-empty value is returned without
  // checking that the folder exists.
  if (const char* env = std::getenv("TREADSTORM_CONTENT_DIR"); env && *env) return fs::path(env);
  std::error_code ec;
  // On Linux this link names the running executable, so the search does not depend on the working
  // directory.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Climbs from the executable's folder and stops before the filesystem root. content.json
    // serves as the marker, so an unrelated "data" folder is passed over. For /opt/game/bin/app,
    // the second step finds /opt/game/share/treadstorm/data if /opt/game/data has no marker.
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
      if (fs::exists(dir / "data" / "content.json", ec)) return dir / "data";
      if (fs::exists(dir / "share" / "treadstorm" / "data" / "content.json", ec)) return dir / "share" / "treadstorm" / "data";
    }
  }
#ifdef TREADSTORM_SOURCE_DATA_DIR
  return fs::path(TREADSTORM_SOURCE_DATA_DIR);
#else
  // Relative, so this last resort depends on the working directory.
  return fs::path("data");
#endif
}

}  // namespace ts
