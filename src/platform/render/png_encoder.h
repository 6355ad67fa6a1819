#pragma once
// PNG encoding of captured frames (no GL here: screenshots of any backend use it).
#include <string>

namespace ts {

/// Encodes RGBA rows (top row first) as PNG bytes; empty on failure.
std::string EncodePng(int width, int height, const unsigned char* rgba);

}  // namespace ts
