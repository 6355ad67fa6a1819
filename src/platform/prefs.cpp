/*
 * Keeps typed preferences in a map and mirrors them to a JSON file. The constructor loads the
 * file, getters read only the map, and each change rewrites the whole file through Changed and
 * Save. Each entry is an object with a type tag "t" and a value "v", so an int and a float remain
 * distinct after a reload.
 */
#include "platform/prefs.h"

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace ts {

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  auto text = ReadFile(file_, 1u << 20);
  // A file that cannot be read just leaves the store empty, without a log entry.
  if (!text) return;
  try {
    auto j = nlohmann::json::parse(*text);
    if (!j.is_object()) throw std::runtime_error("not an object");
    for (auto& [k, v] : j.items()) {
      if (!v.is_object() || !v.contains("t") || !v.contains("v")) throw std::runtime_error("bad entry " + k);
      std::string t = v["t"].get<std::string>();
      if (t == "i") values_[k] = v["v"].get<int>();
      else if (t == "f") values_[k] = v["v"].get<float>();
      else if (t == "s") values_[k] = v["v"].get<std::string>();
      else throw std::runtime_error("bad type of " + k);
    }
  } catch (const std::exception& e) {
    // Loading is all or nothing: entries read before the bad one are dropped too.
    values_.clear();
    std::error_code ec;
    auto bad = file_;
    bad += ".bad";
    // The error_code overload keeps a failed rename from throwing out of the constructor.
    std::filesystem::rename(file_, bad, ec);
    Log::Error("preferences file " + file_.string() + " is damaged (" + e.what() + "); set aside as " +
               bad.string() + ", starting with defaults");
  }
}

// The stored type must match exactly: after SetFloat("a", 2), GetInt("a", 7) returns 7, although
// HasKey("a") is true.
int Prefs::GetInt(const std::string& key, int d) const {
  auto it = values_.find(key);
  if (it == values_.end()) return d;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return d;
}

float Prefs::GetFloat(const std::string& key, float d) const {
  auto it = values_.find(key);
  if (it == values_.end()) return d;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return d;
}

std::string Prefs::GetString(const std::string& key, const std::string& d) const {
  auto it = values_.find(key);
  if (it == values_.end()) return d;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return d;
}

void Prefs::SetInt(const std::string& key, int value) { values_[key] = value; Changed(); }
void Prefs::SetFloat(const std::string& key, float value) { values_[key] = value; Changed(); }
void Prefs::SetString(const std::string& key, const std::string& value) { values_[key] = value; Changed(); }
bool Prefs::HasKey(const std::string& key) const { return values_.count(key) != 0; }
void Prefs::DeleteKey(const std::string& key) {
  // Deleting an absent key writes nothing.
  if (values_.erase(key)) Changed();
}
void Prefs::DeleteAll() { values_.clear(); Changed(); }

// The result is dropped, so after a failed write the change lives in memory until a later save
// succeeds.
void Prefs::Changed() { Save(); }

bool Prefs::Save() {
  if (file_.empty()) return true;  // an engine without a data folder keeps them in memory
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : values_) {
    if (auto* i = std::get_if<int>(&v)) j[k] = {{"t", "i"}, {"v", *i}};
    else if (auto* f = std::get_if<float>(&v)) j[k] = {{"t", "f"}, {"v", *f}};
    else j[k] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
  }
  auto r = WriteFileAtomic(file_, j.dump(1));
  if (!r) Log::Error("cannot save preferences: " + r.error);
  return r.ok;
}

}  // namespace ts
