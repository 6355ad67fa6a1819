#pragma once
// A material shared by any number of renderers: changing it changes them all (the game
// flashes every part of a tank by writing one material). Named properties are read by
// the shaders that know them: "_hp" (an integer the damage tint reads, 0 = none) and
// the texture offset "_Alpha" (x scrolls the stripe pattern, y is the opacity cut).
#include <map>
#include <memory>
#include <string>

#include "platform/color.h"
#include "platform/vector.h"

namespace ts {

class Material {
 public:
  explicit Material(std::string name = "Default", Color color = Color::white()) : name(std::move(name)), color(color) {}

  std::string name;
  Color color;
  /// Named procedural texture ("" none, "stripes", "checker", "noise").
  std::string texture;
  bool unlit = false;        // ignores the light (effects, markers)
  bool transparent = false;  // drawn after opaque objects, blended, casts no shadow

  void SetInt(const std::string& property, int value) { ints_[property] = value; ++version_; }
  int GetInt(const std::string& property, int fallback = 0) const;
  bool HasInt(const std::string& property) const { return ints_.count(property) != 0; }
  void SetFloat(const std::string& property, float value) { floats_[property] = value; ++version_; }
  float GetFloat(const std::string& property, float fallback = 0) const;
  void SetColor(const std::string& property, Color value);
  Color GetColor(const std::string& property) const;
  void SetTextureOffset(const std::string& property, Vector2 offset) { offsets_[property] = offset; ++version_; }
  Vector2 GetTextureOffset(const std::string& property) const;

  /// Changes on every write, so a backend can cache what it derives from the material.
  uint64_t version() const { return version_; }

 private:
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
  std::map<std::string, Vector2> offsets_;
  uint64_t version_ = 1;
};

}  // namespace ts
