#pragma once
// A TrueType font baked into one greyscale atlas (stb_truetype), and text layout into
// glyph quads in pixels. CPU only: the GL backend uploads the atlas; tests can measure.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.h"

namespace ts {

struct GlyphQuad {
  float x0, y0, x1, y1;  // pixels, origin bottom-left
  float u0, v0, u1, v1;  // atlas coordinates (v down the atlas)
};

class Font {
 public:
  static constexpr int kAtlasSize = 1024;
  static constexpr float kBakeSize = 48;  // pixel height the atlas is baked at
  static constexpr int kFirst = 32, kCount = 224;  // Latin-1: U+0020..U+00FF

  /// Bakes the font file; false (with `error`) when it cannot be read or parsed.
  bool Load(const std::filesystem::path& ttf, std::string* error);
  bool loaded() const { return !atlas_.empty(); }
  const std::vector<uint8_t>& atlas() const { return atlas_; }

  /// Width in pixels of one line at `size` pixels.
  float Measure(std::string_view utf8, float size) const;
  /// Lays `utf8` out in `rect` (lines split at '\n'), aligned; characters outside the
  /// atlas show as '?'.
  void Layout(std::string_view utf8, float size, const UiRect& rect, UiTextAlign align, std::vector<GlyphQuad>& out) const;

 private:
  struct Baked {
    uint16_t x0, y0, x1, y1;
    float xoff, yoff, xadvance;
  };
  std::vector<uint8_t> atlas_;
  std::vector<Baked> glyphs_;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // at kBakeSize
};

/// Decodes UTF-8 (invalid bytes become U+FFFD).
std::vector<uint32_t> DecodeUtf8(std::string_view s);

}  // namespace ts
