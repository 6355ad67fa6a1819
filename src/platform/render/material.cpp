/*
 * Stores material properties by name and resolves the inputs the mesh shader needs from them. The
 * alias list belongs to the running engine, not to a material, so replacing it affects the next
 * ShaderInput call on every material.
 */
#include "platform/render/material.h"

#include "platform/engine.h"

namespace ts {
namespace {
// The running engine's aliases; none with no engine running.
struct AliasList {
  std::vector<MaterialAlias> list;
};
const std::vector<MaterialAlias>& Aliases() {
  // Gives callers a valid reference to an empty list when there is no engine or no alias state.
  static const std::vector<MaterialAlias> none;
  const Engine* e = Engine::Current();
  const AliasList* a = e ? e->FindState<AliasList>() : nullptr;
  return a ? a->list : none;
}
}  // namespace

void SetMaterialAliases(std::vector<MaterialAlias> aliases) { Engine::Get().State<AliasList>().list = std::move(aliases); }
const std::vector<MaterialAlias>& MaterialAliases() { return Aliases(); }

// The material's own float wins and is returned unscaled. Otherwise the first alias in list order
// whose property is set decides; `continue` inside the switch moves on to the next alias. An int
// of 4 with scale 0.5 and bias 1 yields 3.
float Material::ShaderInput(std::string_view input, float fallback) const {
  if (auto it = floats_.find(input); it != floats_.end()) return it->second;
  for (const MaterialAlias& a : Aliases()) {
    if (a.input != input) continue;
    float v;
    switch (a.from) {
      case MaterialAlias::From::Int: {
        auto it = ints_.find(a.property);
        if (it == ints_.end()) continue;
        v = static_cast<float>(it->second);
        break;
      }
      case MaterialAlias::From::Float: {
        auto it = floats_.find(a.property);
        if (it == floats_.end()) continue;
        v = it->second;
        break;
      }
      default: {
        auto it = offsets_.find(a.property);
        if (it == offsets_.end()) continue;
        v = a.from == MaterialAlias::From::OffsetX ? it->second.x : it->second.y;
        break;
      }
    }
    return v * a.scale + a.bias;
  }
  return fallback;
}

int Material::GetInt(const std::string& property, int fallback) const {
  auto it = ints_.find(property);
  return it == ints_.end() ? fallback : it->second;
}

float Material::GetFloat(const std::string& property, float fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : it->second;
}

void Material::SetColor(const std::string& property, Color value) {
  // "_Color" is kept in the public `color` field that DrawMeshes reads, so it must never land in
  // the map.
  if (property == "_Color") color = value;
  else colors_[property] = value;
  ++version_;
}

Color Material::GetColor(const std::string& property) const {
  if (property == "_Color") return color;
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::white() : it->second;
}

Vector2 Material::GetTextureOffset(const std::string& property) const {
  auto it = offsets_.find(property);
  return it == offsets_.end() ? Vector2::zero() : it->second;
}

}  // namespace ts
