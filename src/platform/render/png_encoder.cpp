/*
 * Gathers the PNG bytes that stb_image_write passes to a callback into one string, touching no
 * file.
 */
#include "platform/render/png_encoder.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace ts {

std::string EncodePng(int width, int height, const unsigned char* rgba) {
  std::string out;
  auto sink = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  // The stride of width * 4 bytes requires rows packed without padding.
  if (!stbi_write_png_to_func(sink, &out, width, height, 4, rgba, width * 4)) return {};
  return out;
}

}  // namespace ts
