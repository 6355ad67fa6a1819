#pragma once
// A material shared by any number of renderers: changing it changes them all (the game
// flashes every part of a tank by writing one material). The built-in mesh shader reads
// three float properties (kShaderSegments, kShaderVisibility, kShaderPattern); the game
// may drive them through properties of its own names (SetMaterialAliases).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/vector.h"

namespace ts {

/// Dark ticks divide the surface into this many equal segments along its local x
/// (<= 1: none). [Limit: 0..100]
inline constexpr std::string_view kShaderSegments = "segments";
/// Dithered fade, so opaque parts fade too: 1 fully shown (default) .. 0 invisible.
inline constexpr std::string_view kShaderVisibility = "visibility";
/// Scrolls the "stripes" texture along the surface (1 = one stripe period).
inline constexpr std::string_view kShaderPattern = "pattern";

class Material {
 public:
  explicit Material(std::string name = "Default", Color color = Color::white()) : name(std::move(name)), color(color) {}

  std::string name;
  Color color;
  /// Named procedural texture ("" none, "stripes", "checker", "noise").
  std::string texture;
  bool unlit = false;        // ignores the light (effects, markers)
  bool transparent = false;  // drawn after opaque objects, blended, casts no shadow
  /// Drawn after the whole scene and its effects, over whatever stands in front of it
  /// (bars and markers that scenery must never hide); casts no shadow.
  bool overlay = false;

  void SetInt(const std::string& property, int value) { ints_[property] = value; ++version_; }
  int GetInt(const std::string& property, int fallback = 0) const;
  bool HasInt(const std::string& property) const { return ints_.count(property) != 0; }
  void SetFloat(const std::string& property, float value) { floats_[property] = value; ++version_; }
  float GetFloat(const std::string& property, float fallback = 0) const;
  bool HasFloat(std::string_view property) const { return floats_.find(property) != floats_.end(); }
  void SetColor(const std::string& property, Color value);
  Color GetColor(const std::string& property) const;
  void SetTextureOffset(const std::string& property, Vector2 offset) { offsets_[property] = offset; ++version_; }
  Vector2 GetTextureOffset(const std::string& property) const;
  bool HasTextureOffset(std::string_view property) const { return offsets_.find(property) != offsets_.end(); }
  /// The value the shader uses for one of its inputs: the material's own float of that
  /// name, else an alias the material has a value for, else `fallback`.
  float ShaderInput(std::string_view input, float fallback) const;

  /// Changes on every write, so a backend can cache what it derives from the material.
  uint64_t version() const { return version_; }

 private:
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, Vector2, std::less<>> offsets_;
  uint64_t version_ = 1;
};

/// A property of the game's own naming that drives a shader input:
/// input = value × scale + bias, where value is the property's int, float, or texture
/// offset x or y.
struct MaterialAlias {
  enum class From { Int, Float, OffsetX, OffsetY };
  std::string property;
  From from = From::Float;
  std::string input;  // kShaderSegments, kShaderVisibility or kShaderPattern
  float scale = 1, bias = 0;
};
/// Replaces the aliases of every material (the game sets them once at start).
void SetMaterialAliases(std::vector<MaterialAlias> aliases);
const std::vector<MaterialAlias>& MaterialAliases();

}  // namespace ts
