#pragma once
// A decoded PNG for pixel checks in tests.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ts::testing {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class PngImage {
 public:
  explicit PngImage(const std::string& path);
  bool ok() const { return width_ > 0; }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }
  /// Pixel with y counted from the top row.
  Rgb At(int x, int y) const;
  /// Pixel with y counted from the bottom row (the draw list's convention).
  Rgb AtBottomLeft(int x, int y) const { return At(x, height_ - 1 - y); }
  /// Pixels of a rect (bottom-left origin) for which `pred` holds.
  int CountInRect(int x, int y, int w, int h, const std::function<bool(Rgb)>& pred) const;
  /// Pixels that differ by more than `tolerance` on any channel in the rect.
  int DiffInRect(const PngImage& other, int x, int y, int w, int h, int tolerance = 24) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> rgb_;
  std::string error_;
};

}  // namespace ts::testing
