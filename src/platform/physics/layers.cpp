#include "platform/physics/layers.h"

#include <string>

#include "content/json_reader.h"
#include "platform/log.h"
#include "platform/physics/physics_world.h"

namespace ts {

PhysicsSettings PhysicsSettings::Builtin() {
  PhysicsSettings s;
  s.layers[0] = "Default";
  s.layers[1] = "TransparentFX";
  s.layers[2] = "Ignore Raycast";
  s.layers[4] = "Water";
  s.layers[5] = "UI";
  s.collides.fill(kAllLayers);
  return s;
}

int PhysicsSettings::Find(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (layers[static_cast<size_t>(i)] == name) return i;
  return -1;
}

PhysicsSettings LoadPhysicsSettings(const std::filesystem::path& file, const std::string& displayName) {
  JsonNode root = LoadJsonFile(file, displayName);
  root.AllowOnly({"layers", "doNotCollide", "gravity"});
  PhysicsSettings s;
  s.collides.fill(kAllLayers);
  JsonNode layers = root["layers"];
  auto setLayer = [&](int index, const JsonNode& nameNode) {
    std::string name = nameNode.String();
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
        s.collides[static_cast<size_t>(a)] &= ~(1u << b);
        s.collides[static_cast<size_t>(b)] &= ~(1u << a);
      }
    }
  }
  s.gravityY = root.Float("gravity", s.gravityY);
  if (!std::isfinite(s.gravityY)) root["gravity"].Fail("a finite number");
  return s;
}

namespace {
const PhysicsSettings& CurrentSettings() {
  static const PhysicsSettings builtin = PhysicsSettings::Builtin();
  PhysicsWorld* w = CurrentPhysics();
  return w ? w->settings() : builtin;
}
}  // namespace

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  const PhysicsSettings& s = CurrentSettings();
  uint32_t mask = 0;
  for (std::string_view n : names) {
    int i = s.Find(n);
    if (i < 0) {
      Log::Error("LayerMask.GetMask: unknown layer \"" + std::string(n) + "\" (not in physics.json); ignored");
      continue;
    }
    mask |= 1u << i;
  }
  return LayerMask(mask);
}

int LayerMask::NameToLayer(std::string_view name) {
  int i = CurrentSettings().Find(name);
  if (i < 0) Log::Error("LayerMask.NameToLayer: unknown layer \"" + std::string(name) + "\" (not in physics.json)");
  return i;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return "";
  return CurrentSettings().layers[static_cast<size_t>(layer)];
}

}  // namespace ts
