#pragma once
// Reading authored JSON into typed records. Every problem is a ContentError naming the
// file, the JSON path (as a JSON pointer, "/tanks/3/health") and what was expected, so
// a content author can go straight to the mistake.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/vector.h"

namespace ts {

/// `text` fit for a message: control characters and bytes that are not well-formed UTF-8
/// become \xHH, so bad input never reaches a terminal or a log raw.
std::string EscapeForMessage(std::string_view text);

/// what() is "file: at path: expected ...", escaped as above; the parts keep their bytes.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string path, std::string expected);
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& expected() const { return expected_; }

 private:
  std::string file_, path_, expected_;
};

/// A position in a loaded JSON document. Cheap to copy.
class JsonNode {
 public:
  JsonNode(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node, std::shared_ptr<const std::string> file,
           std::string path);

  const std::string& file() const { return *file_; }
  const std::string& path() const { return path_; }
  const nlohmann::json& raw() const { return *node_; }

  bool isObject() const { return node_->is_object(); }
  bool isArray() const { return node_->is_array(); }
  bool isNull() const { return node_->is_null(); }
  bool Has(const std::string& key) const;

  /// Required member (the node must be an object).
  JsonNode operator[](const std::string& key) const;
  /// The member, or nothing when it is absent (a member set to null is present).
  std::optional<JsonNode> Optional(const std::string& key) const;
  /// Array elements (the node must be an array).
  std::vector<JsonNode> Items() const;
  /// Object members in document order.
  std::vector<std::pair<std::string, JsonNode>> Members() const;
  size_t size() const;

  int Int() const;
  int Int(int min, int max) const;
  float Float() const;
  float Float(float min, float max) const;
  bool Bool() const;
  std::string String() const;
  /// Non-empty string.
  std::string Name() const;
  /// [x, y, z]
  Vector3 Vec3() const;
  /// [x, y]
  Vector2 Vec2() const;
  /// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
  Color ColorValue() const;

  // Members with defaults when absent (null is no number, string or boolean: an error).
  int Int(const std::string& key, int def) const;
  float Float(const std::string& key, float def) const;
  bool Bool(const std::string& key, bool def) const;
  std::string String(const std::string& key, const std::string& def) const;

  /// Fails on any member not in `allowed` (catches misspelt keys), naming the member and
  /// the known ones (of `what`, when given: "a SniperTankEnemy template").
  void AllowOnly(std::initializer_list<const char*> allowed) const;
  void AllowOnly(const std::vector<std::string>& allowed, const std::string& what = "") const;
  /// Fails on a missing member of `required` and on any member in neither list. Loaders
  /// name their optional keys here, next to the defaults they fall back on.
  void Keys(std::initializer_list<const char*> required, std::initializer_list<const char*> optional) const;
  /// Throws a ContentError at this node.
  [[noreturn]] void Fail(const std::string& expected) const;

 private:
  std::shared_ptr<const nlohmann::json> root_;
  const nlohmann::json* node_;
  std::shared_ptr<const std::string> file_;
  std::string path_;
};

/// "a, b, c": names for a message listing the accepted values.
std::string Join(const std::vector<std::string>& names, const std::string& separator = ", ");

/// Caps of an authored file, checked before and while it is parsed.
inline constexpr size_t kMaxContentFileBytes = 64u << 20;
inline constexpr size_t kMaxContentDepth = 64;

/// A key as one segment of a JSON pointer ("a/b" -> "a~1b", "~" -> "~0").
std::string EscapePointer(const std::string& key);

/// Parses a file; syntax errors and missing files are ContentErrors. `displayName` is
/// the name used in messages (default: the path as given).
JsonNode LoadJsonFile(const std::filesystem::path& path, const std::string& displayName = "");
JsonNode ParseJson(const std::string& text, const std::string& displayName);

/// The folder of authored content: $TREADSTORM_CONTENT_DIR, else "data" beside or above
/// the executable, else the source tree's data folder.
std::filesystem::path ContentDir();

}  // namespace ts
