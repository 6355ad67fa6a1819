/*
 * Bakes a TrueType font into a single atlas and turns UTF-8 text into textured quads. Load reads
 * the file, bakes the glyphs at kBakeSize and stores their boxes and the line metrics. Measure and
 * Layout decode the text, map each code point to a baked glyph through Slot and scale by size /
 * kBakeSize. Both do nothing useful until a Load has succeeded: Measure returns 0 and Layout adds
 * no quads.
 */
#include "platform/render/font.h"

#include "platform/files.h"

#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace ts {

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes, with 99 for a byte that cannot start a sequence. For
    // C3 A9, n is 1, the lead contributes 3 and the next byte 0x29, giving U+00E9.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    uint32_t cp = n == 0 ? c : (c & (0x3Fu >> n));
    bool ok = n != 99 && i + n < s.size();
    for (size_t k = 1; ok && k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so valid text right after a broken sequence is still decoded.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

bool Font::Load(const std::filesystem::path& ttf, std::string* error) {
  std::string why;
  std::optional<std::string> bytes = ReadFileCapped(ttf, 64u << 20, &why);
  if (!bytes) {
    if (error) *error = "cannot open font " + ttf.string() + ": " + why;
    return false;
  }
  std::vector<unsigned char> data(bytes->begin(), bytes->end());
  stbtt_fontinfo info;
  // The length is tested first because stb_truetype reads the buffer without being told its size.
  if (data.size() < 12 || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    if (error) *error = "not a TrueType font: " + ttf.string();
    return false;
  }
  std::vector<stbtt_bakedchar> baked(kCount);
  std::vector<uint8_t> atlas(static_cast<size_t>(kAtlasSize) * kAtlasSize);
  int r = stbtt_BakeFontBitmap(data.data(), 0, kBakeSize, atlas.data(), kAtlasSize, kAtlasSize, kFirst, kCount,
                               baked.data());
  if (r == 0) {
    if (error) *error = "font does not fit its atlas: " + ttf.string();
    return false;
  }
  int a, d, g;
  stbtt_GetFontVMetrics(&info, &a, &d, &g);
  float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  // Font units become pixels at the bake size. The descent is normally negative, as it lies below
  // the baseline.
  ascent_ = static_cast<float>(a) * scale;
  descent_ = static_cast<float>(d) * scale;
  lineGap_ = static_cast<float>(g) * scale;
  // Members change only after every check has passed, so a failed Load leaves an earlier font
  // usable.
  glyphs_.clear();
  for (const auto& b : baked) glyphs_.push_back({b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance});
  atlas_ = std::move(atlas);
  return true;
}

namespace {
// Maps a code point to an index into glyphs_: 'A' (65) gives 33, and U+20AC falls outside the
// range and gives 31, the slot of '?'.
uint32_t Slot(uint32_t cp) {
  if (cp >= static_cast<uint32_t>(Font::kFirst) && cp < static_cast<uint32_t>(Font::kFirst + Font::kCount))
    return cp - Font::kFirst;
  return '?' - Font::kFirst;
}
}  // namespace

float Font::Measure(std::string_view utf8, float size) const {
  if (!loaded()) return 0;
  float k = size / kBakeSize, w = 0;
  for (uint32_t cp : DecodeUtf8(utf8)) {
    if (cp == '\n') break;
    w += glyphs_[Slot(cp)].xadvance * k;
  }
  return w;
}

void Font::Layout(std::string_view utf8, float size, const UiRect& rect, UiTextAlign align,
                  std::vector<GlyphQuad>& out) const {
  if (!loaded() || size <= 0) return;
  std::vector<std::string_view> lines;
  size_t start = 0;
  // The end of the text closes a line too, so "a\n" makes two lines and empty text makes one empty
  // line.
  for (size_t i = 0; i <= utf8.size(); ++i)
    if (i == utf8.size() || utf8[i] == '\n') {
      lines.push_back(utf8.substr(start, i - start));
      start = i + 1;
    }
  const float k = size / kBakeSize;
  const float lineH = (ascent_ - descent_ + lineGap_) * k;
  // The gap after the last line is left out, so that it does not shift centred or bottom-aligned
  // text.
  const float blockH = lineH * static_cast<float>(lines.size()) - lineGap_ * k;
  // The alignment values form a 3 by 3 grid: 5 gives column 2 (right) and row 1 (middle).
  const int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;  // row 0 upper
  float top;  // y of the first line's top, origin bottom-left
  // For a rect from y 0 to 100 and a block 40 high, top is 100, 70 or 40.
  if (row == 0) top = rect.y + rect.height;
  else if (row == 1) top = rect.y + (rect.height + blockH) * 0.5f;
  else top = rect.y + blockH;
  const float inv = 1.0f / kAtlasSize;
  for (size_t li = 0; li < lines.size(); ++li) {
    float w = Measure(lines[li], size);
    float x = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - w) * 0.5f : rect.x + rect.width - w;
    float baseline = top - ascent_ * k - lineH * static_cast<float>(li);
    for (uint32_t cp : DecodeUtf8(lines[li])) {
      const Baked& g = glyphs_[Slot(cp)];
      // The baked yoff counts downwards while the output's y grows upwards, hence the subtraction.
      float gx0 = x + g.xoff * k, gy0 = baseline - g.yoff * k;  // glyph top edge
      float gx1 = gx0 + static_cast<float>(g.x1 - g.x0) * k, gy1 = gy0 - static_cast<float>(g.y1 - g.y0) * k;
      // A glyph without a box, such as a space, adds no quad but still advances x.
      if (g.x1 > g.x0) out.push_back({gx0, gy1, gx1, gy0, g.x0 * inv, g.y1 * inv, g.x1 * inv, g.y0 * inv});
      x += g.xadvance * k;
    }
  }
}

}  // namespace ts
