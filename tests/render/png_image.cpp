/*
 * Decodes a PNG into packed RGB bytes once, in the constructor, and answers pixel questions for
 * tests. Single lookups and rectangle counts all end in At, which takes rows from the top.
 */
#include "tests/render/png_image.h"

#include <algorithm>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace ts::testing {

PngImage::PngImage(const std::string& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!data) {
    error_ = "cannot read " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return;
  }
  // The pixels are copied before the decoder's buffer is freed. The size is set only on this path,
  // so ok() stays false after a failed read.
  rgb_.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  stbi_image_free(data);
  width_ = w;
  height_ = h;
}

Rgb PngImage::At(int x, int y) const {
  // Coordinates outside the image read the nearest edge pixel, so a rectangle past the border
  // counts edge pixels again.
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

int PngImage::CountInRect(int x, int y, int w, int h, const std::function<bool(Rgb)>& pred) const {
  int n = 0;
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) n += pred(AtBottomLeft(xx, yy)) ? 1 : 0;
  return n;
}

int PngImage::DiffInRect(const PngImage& o, int x, int y, int w, int h, int tol) const {
  int n = 0;
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) {
      Rgb a = AtBottomLeft(xx, yy), b = o.AtBottomLeft(xx, yy);
      n += (std::abs(a.r - b.r) > tol || std::abs(a.g - b.g) > tol || std::abs(a.b - b.b) > tol) ? 1 : 0;
    }
  return n;
}

}  // namespace ts::testing
