#pragma once
// The OpenGL ES 3.0 backend. Needs a current GL context (the SDL window makes one);
// shaders are "#version 300 es" only so the same code runs on phones.
#include <memory>
#include <string>

#include "platform/render/png_encoder.h"
#include "platform/render/render_frame.h"

namespace ts {

class Font;

class GlRenderBackend final : public RenderBackend {
 public:
  /// `font` may be null (text is then not drawn). The font must outlive the backend.
  explicit GlRenderBackend(const Font* font);
  ~GlRenderBackend() override;
  /// Compiles the shaders; false (with `error`) when the context cannot run them.
  bool Init(std::string* error);
  void DrawFrame(const RenderFrame& frame) override;
  bool Capture(const RenderFrame& frame, const std::string& pngPath) override;
  bool headless() const override { return false; }
  /// Waits for the GPU (for timing the frame's GL cost).
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};



}  // namespace ts
