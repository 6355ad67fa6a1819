#include "platform/render/material.h"

namespace ts {

int Material::GetInt(const std::string& property, int fallback) const {
  auto it = ints_.find(property);
  return it == ints_.end() ? fallback : it->second;
}

float Material::GetFloat(const std::string& property, float fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : it->second;
}

void Material::SetColor(const std::string& property, Color value) {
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
