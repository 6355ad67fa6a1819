// The sim chart: two panels over the levels, win rate with its 95 % interval on top and
// the median battle time below, one colour per tank. Drawn on the CPU into an RGBA
// buffer so it needs no window or GL.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <map>
#include <sstream>
#include <vector>

#include "app/sim_runner.h"
#include "platform/render/font.h"
#include "platform/render/png_encoder.h"

namespace ts {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kPalette[] = {{31, 119, 180}, {214, 39, 40}, {44, 160, 44}, {255, 127, 14}, {148, 103, 189}, {140, 86, 75}};

// An image held as rows from the top, four bytes a pixel. The shapes and the text all draw through
// Blend, which drops pixels outside the image, so callers may run past the edges.
class Canvas {
 public:
  // Filling all four bytes with 255 starts the image opaque white. The cast comes first so that
  // the product is computed in size_t rather than int.
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 255) {}
  int width() const { return w_; }
  int height() const { return h_; }
  const unsigned char* data() const { return px_.data(); }

  // (x, y) from the top-left; `a` blends over what is there.
  void Blend(int x, int y, Rgb c, float a = 1) {
    // Dropping a <= 0 matters to Dot, whose coverage goes negative beyond its rim.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
    unsigned char* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    a = std::min(a, 1.0f);
    // Moves each channel the fraction `a` of the way to the colour: 255 towards 40 at 0.5 is
    // 147.5, stored as 147. The fourth byte is left alone, so the image stays opaque.
    p[0] = static_cast<unsigned char>(p[0] + (c.r - p[0]) * a);
    p[1] = static_cast<unsigned char>(p[1] + (c.g - p[1]) * a);
    p[2] = static_cast<unsigned char>(p[2] + (c.b - p[2]) * a);
  }
  // Both corners are included and may come in either order.
  void Fill(int x0, int y0, int x1, int y1, Rgb c, float a = 1) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Blend(x, y, c, a);
  }
  void Line(float x0, float y0, float x1, float y1, Rgb c, float thick = 1) {
    const float len = std::hypot(x1 - x0, y1 - y0);
    // Two samples per pixel of length leave no gaps, and the minimum of 1 keeps the division by
    // `steps` valid for a line of zero length.
    const int steps = std::max(1, static_cast<int>(len * 2));
    const int r = static_cast<int>(std::ceil(thick / 2));
    for (int i = 0; i <= steps; ++i) {
      const float t = static_cast<float>(i) / steps;
      const float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
      // Stamps a small disc at each sample; thick 2 gives r = 1, a plus of five pixels.
      // Neighbouring stamps overlap, which shows no seams because they are drawn opaque.
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
          if (dx * dx + dy * dy <= r * r || r == 0) Blend(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy, c);
    }
  }
  void Dot(float cx, float cy, float radius, Rgb c) {
    for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; ++y)
      for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; ++x) {
        const float d = std::hypot(x - cx, y - cy);
        // Coverage falls from 1 to 0 across one pixel at the rim, which smooths it: for radius 4,
        // a distance of 3.5 is full, 4 is half and 4.5 is nothing.
        Blend(x, y, c, radius + 0.5f - d);
      }
  }
  // Text from the baked atlas, sampled nearest; (x, y) is the anchor from the top-left.
  void Text(const Font* font, std::string_view s, float size, float x, float y, UiTextAlign align, Rgb c) {
    // Without a font the chart is still drawn, just without labels.
    if (!font || !font->loaded()) return;
    std::vector<GlyphQuad> quads;
    // The layout's origin is the bottom-left; a zero-size rect at the anchor.
    font->Layout(s, size, UiRect{x, static_cast<float>(h_) - y, 0, 0}, align, quads);
    const std::vector<uint8_t>& atlas = font->atlas();
    for (const GlyphQuad& q : quads) {
      for (int py = static_cast<int>(std::floor(q.y0)); py < static_cast<int>(std::ceil(q.y1)); ++py)
        for (int pxx = static_cast<int>(std::floor(q.x0)); pxx < static_cast<int>(std::ceil(q.x1)); ++pxx) {
          // Takes the pixel's centre as a fraction of the quad and carries it over to the atlas
          // rectangle. Rounding the quad outwards can put a centre slightly outside it, hence the
          // clamps below.
          const float fu = (pxx + 0.5f - q.x0) / (q.x1 - q.x0), fv = (py + 0.5f - q.y0) / (q.y1 - q.y0);
          const float u = q.u0 + (q.u1 - q.u0) * fu, v = q.v0 + (q.v1 - q.v0) * fv;
          const int ax = std::clamp(static_cast<int>(u * Font::kAtlasSize), 0, Font::kAtlasSize - 1);
          const int ay = std::clamp(static_cast<int>(v * Font::kAtlasSize), 0, Font::kAtlasSize - 1);
          // Quads count y upwards, so py 0 is the bottom row, h_ - 1. The atlas byte serves as the
          // glyph's opacity.
          Blend(pxx, h_ - 1 - py, c, atlas[static_cast<size_t>(ay) * Font::kAtlasSize + ax] / 255.0f);
        }
    }
  }

 private:
  int w_, h_;
  std::vector<unsigned char> px_;
};

std::string Fmt(double v, int decimals) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(decimals) << v;
  return o.str();
}

// A round step that gives about five grid lines up to `top`.
double NiceStep(double top) {
  // For top = 130, raw is 26 and mag is 10; 20 is too small, so the step is 50. Raising top to at
  // least 1 keeps the logarithm defined and the step positive when the times are all zero.
  const double raw = std::max(top, 1.0) / 5, mag = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * mag) return m * mag;
  // Reached when rounding in the logarithm leaves raw just above 10 * mag.
  return 10 * mag;
}

}  // namespace

// Scans the stats for tanks, level range and longest time, fixes the scales from these, then draws
// from back to front: grid and labels, data, axes. Returns the encoded PNG bytes.
std::string SimChartPng(const std::vector<SimLevelStats>& stats, const std::string& fontFile) {
  Font fontStore;
  std::string ignored;
  const Font* font = fontStore.Load(fontFile, &ignored) ? &fontStore : nullptr;
  const Rgb ink{40, 40, 40}, grid{225, 225, 225};

  std::vector<std::string> tanks;
  int firstLevel = 1 << 30, lastLevel = 0;
  double maxTime = 0;
  for (const SimLevelStats& s : stats) {
    // Order of first appearance gives each tank its index, which picks its colour and its place
    // within a level.
    if (std::find(tanks.begin(), tanks.end(), s.tank) == tanks.end()) tanks.push_back(s.tank);
    firstLevel = std::min(firstLevel, s.level);
    lastLevel = std::max(lastLevel, s.level);
    maxTime = std::max(maxTime, s.medianSeconds);
  }
  // With no rows the start values would give a negative level count; one empty level is drawn
  // instead.
  if (stats.empty()) firstLevel = lastLevel = 1;
  const int levels = lastLevel - firstLevel + 1;

  // Ten levels would need 600 pixels and get the minimum of 720; twenty get 1080.
  Canvas c(std::max(720, 120 + levels * 48), 720);
  const int left = 80, right = c.width() - 24;
  const int top1 = 60, bottom1 = 340, top2 = 410, bottom2 = 660;
  const float slot = static_cast<float>(right - left) / levels;
  // The half puts a level in the middle of its slot: with ten levels a slot is 61.6 wide and the
  // first centre is at 110.8.
  auto xOf = [&](int level) { return left + slot * (level - firstLevel + 0.5f); };

  c.Text(font, "Win rate per level (95 % interval)", 18, left, 36, UiTextAlign::LowerLeft, ink);
  c.Text(font, "Median battle time per level (game seconds)", 18, left, top2 - 20, UiTextAlign::LowerLeft, ink);
  // Legend, top right.
  float lx = right;
  // Laid out from the right edge leftwards, so the last tank goes first and the names still read
  // in order.
  for (size_t t = tanks.size(); t-- > 0;) {
    // Colours repeat after the palette's last entry; the bars and lines below use the same index,
    // so they match the legend.
    const Rgb col = kPalette[t % std::size(kPalette)];
    const float w = font ? font->Measure(tanks[t], 14) : 40;
    lx -= w;
    c.Text(font, tanks[t], 14, lx, 36, UiTextAlign::LowerLeft, ink);
    c.Fill(static_cast<int>(lx) - 18, 26, static_cast<int>(lx) - 6, 34, col);
    lx -= 30;
  }

  // Win rate panel.
  for (int p = 0; p <= 100; p += 25) {
    // y grows downwards, so 0 % is at 340, 50 % at 200 and 100 % at 60.
    const float y = bottom1 - (bottom1 - top1) * p / 100.0f;
    c.Line(left, y, right, y, grid);
    c.Text(font, std::to_string(p) + " %", 13, left - 8, y, UiTextAlign::MiddleRight, ink);
  }
  // Time panel.
  const double step = NiceStep(maxTime), timeTop = std::max(step, std::ceil(maxTime / step) * step);
  // timeTop is a whole number of steps, so the last line lies on the panel's top edge: 130 s gives
  // 0, 50, 100 and 150. The small margin keeps that line when the repeated additions overshoot
  // slightly.
  for (double v = 0; v <= timeTop + 1e-9; v += step) {
    const float y = static_cast<float>(bottom2 - (bottom2 - top2) * v / timeTop);
    c.Line(left, y, right, y, grid);
    c.Text(font, Fmt(v, step < 1 ? 1 : 0) + " s", 13, left - 8, y, UiTextAlign::MiddleRight, ink);
  }
  for (int level = firstLevel; level <= lastLevel; ++level) {
    const float x = xOf(level);
    c.Text(font, std::to_string(level), 13, x, bottom1 + 6, UiTextAlign::UpperCenter, ink);
    c.Text(font, std::to_string(level), 13, x, bottom2 + 6, UiTextAlign::UpperCenter, ink);
  }
  c.Text(font, "level", 14, (left + right) / 2.0f, bottom2 + 28, UiTextAlign::UpperCenter, ink);

  // The tanks share 80 % of a slot: two tanks in a 61.6 slot get 24.64 each. Bars never go below 2
  // pixels.
  const float barW = std::max(2.0f, slot * 0.8f / std::max<size_t>(1, tanks.size()));
  for (size_t t = 0; t < tanks.size(); ++t) {
    const Rgb col = kPalette[t % std::size(kPalette)];
    // Spreads the tanks' points around the level's centre so their intervals don't hide each
    // other; two tanks with wide bars sit at -5 and +5.
    const float offset = (static_cast<float>(t) - (tanks.size() - 1) / 2.0f) * std::min(barW, 10.0f);
    bool havePrev = false;
    float px = 0, py = 0;
    for (const SimLevelStats& s : stats) {
      // Levels without battles are passed over and the line joins the points on either side.
      // Points are joined in the order of `stats`.
      if (s.tank != tanks[t] || s.battles == 0) continue;
      const float x = xOf(s.level) + offset;
      auto yOf = [&](double rate) { return static_cast<float>(bottom1 - (bottom1 - top1) * rate); };
      c.Line(x, yOf(s.interval.low), x, yOf(s.interval.high), col);
      c.Line(x - 4, yOf(s.interval.low), x + 4, yOf(s.interval.low), col);
      c.Line(x - 4, yOf(s.interval.high), x + 4, yOf(s.interval.high), col);
      if (havePrev) c.Line(px, py, x, yOf(s.winRate), col, 2);
      c.Dot(x, yOf(s.winRate), 4, col);
      px = x, py = yOf(s.winRate), havePrev = true;

      const float bx = xOf(s.level) - slot * 0.4f + barW * t;
      const float by = static_cast<float>(bottom2 - (bottom2 - top2) * s.medianSeconds / timeTop);
      // The pixel taken off each side separates neighbouring bars, and the opacity of 0.85 lets
      // the grid show through.
      c.Fill(static_cast<int>(bx) + 1, static_cast<int>(by), static_cast<int>(bx + barW) - 1, bottom2, col, 0.85f);
    }
  }
  // Axes come last so that grid lines and bars don't cover them.
  c.Line(left, top1, left, bottom1, ink);
  c.Line(left, bottom1, right, bottom1, ink);
  c.Line(left, top2, left, bottom2, ink);
  c.Line(left, bottom2, right, bottom2, ink);
  return EncodePng(c.width(), c.height(), c.data());
}

}  // namespace ts
