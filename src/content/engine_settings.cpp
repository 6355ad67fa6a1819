/*
 * Reads layers, collision matrix, gravity and tags from one JSON document and checks them as it
 * goes. Layer names are stored first, because the collision lists refer to layers by name and are
 * resolved to indices through them. LoadEngineSettings runs both loaders on the same file, so it
 * is read and parsed twice, and the first problem throws.
 */
#include "content/engine_settings.h"

#include <cmath>
#include <string>

#include "content/json_reader.h"

namespace ts {

PhysicsSettings LoadPhysicsSettings(const std::filesystem::path& file, const std::string& displayName) {
  JsonNode root = LoadJsonFile(file, displayName);
  // "tags" is accepted here though LoadTags reads it, since both share the file.
  root.AllowOnly({"layers", "doNotCollide", "gravity", "tags"});
  PhysicsSettings s;
  s.collides.fill(kAllLayers);
  JsonNode layers = root["layers"];
  auto setLayer = [&](int index, const JsonNode& nameNode) {
    std::string name = nameNode.String();
    // An empty name leaves the slot as it is, so ["Default", "", "Water"] puts Water at index 2.
    if (name.empty()) return;
    if (s.Find(name) >= 0)
      nameNode.Fail("a layer name used once (\"" + name + "\" is already layer " + std::to_string(s.Find(name)) + ")");
    s.layers[static_cast<size_t>(index)] = name;
  };
  if (layers.isArray()) {
    auto items = layers.Items();
    if (items.size() > kLayerCount) layers.Fail("at most 32 layers");
    for (size_t i = 0; i < items.size(); ++i) setLayer(static_cast<int>(i), items[i]);
  } else if (layers.isObject()) {
    for (auto& [key, node] : layers.Members()) {
      int index = -1;
      try {
        size_t used = 0;
        index = std::stoi(key, &used);
        // std::stoi stops at the first character that is no digit: "3x" yields 3 with one
        // character used, and is refused here.
        if (used != key.size()) index = -1;
      } catch (const std::exception&) {
        index = -1;
      }
      if (index < 0 || index >= kLayerCount) node.Fail("a layer index 0..31 as the key (got \"" + key + "\")");
      setLayer(index, node);
    }
  } else {
    layers.Fail("an array of layer names or an object of index -> name");
  }
  if (s.layers[0] != "Default") layers.Fail("layer 0 named \"Default\"");

  if (auto dnc = root.Optional("doNotCollide")) {
    if (!dnc->isObject()) dnc->Fail("an object of layer name -> array of layer names");
    for (auto& [key, list] : dnc->Members()) {
      int a = s.Find(key);
      if (a < 0) list.Fail("a known layer name as the key (got \"" + key + "\")");
      for (const JsonNode& other : list.Items()) {
        int b = s.Find(other.String());
        if (b < 0) other.Fail("a known layer name");
        // Both rows are cleared to keep the matrix symmetric, so a pair need be listed under one
        // layer only: for layers 2 and 5, row 2 loses bit 5 and row 5 loses bit 2.
        s.collides[static_cast<size_t>(a)] &= ~(1u << b);
        s.collides[static_cast<size_t>(b)] &= ~(1u << a);
      }
    }
  }
  s.gravityY = root.Float("gravity", s.gravityY);
  // Float() checks the double, so a value such as 1e39 passes there and can turn infinite when
  // narrowed.
  if (!std::isfinite(s.gravityY)) root["gravity"].Fail("a finite number");
  return s;
}

std::vector<std::string> LoadTags(const std::filesystem::path& file, const std::string& displayName) {
  JsonNode root = LoadJsonFile(file, displayName);
  std::vector<std::string> tags;
  JsonNode list = root["tags"];
  if (!list.isArray()) list.Fail("an array of tag names");
  for (const JsonNode& t : list.Items()) {
    std::string name = t.String();
    if (name.empty()) t.Fail("a tag name that is not empty");
    for (const std::string& seen : tags)
      if (seen == name) t.Fail("a tag name used once (\"" + name + "\" is listed twice)");
    tags.push_back(std::move(name));
  }
  if (tags.empty() || tags.front() != "Untagged") list.Fail("\"Untagged\" as the first tag");
  return tags;
}

EngineSettings LoadEngineSettings(const std::filesystem::path& contentDir) {
  const std::filesystem::path file = contentDir / "physics.json";
  return {LoadPhysicsSettings(file, "physics.json"), LoadTags(file, "physics.json")};
}

}  // namespace ts
