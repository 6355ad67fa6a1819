#pragma once
// The persistent key-value preferences (ints, floats, strings). Stored as JSON in
// "prefs.json" of the data folder; every change is written at once, atomically.
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace ts {

class Prefs {
 public:
  /// Loads `file` if it exists. A damaged file is set aside as "<file>.bad" and logged;
  /// the store then starts empty.
  explicit Prefs(std::filesystem::path file);

  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  /// Writes the store; false (and an error logged) when the write failed.
  bool Save();

  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = std::variant<int, float, std::string>;
  void Changed();
  std::filesystem::path file_;
  std::map<std::string, Value> values_;
};

}  // namespace ts
