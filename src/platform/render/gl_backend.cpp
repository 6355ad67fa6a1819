/*
 * Creates the GL objects once and then draws each frame as a fixed series of passes. Init links
 * three programs, records the vertex layouts and uploads the font atlas, and it has to succeed
 * before DrawFrame is called. DrawFrame goes from meshes through shadows, ground sprites and
 * effects to overlays and the interface, and each pass relies on the depth, blend and stencil
 * state set before it, so their order matters. Capture draws the frame again, reads the pixels
 * back and writes them as a PNG.
 */
#include "platform/render/gl_backend.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/render/font.h"
#include "platform/render/gl_internal.h"
#include "platform/render/png_encoder.h"


namespace ts {

using namespace gl;  // the shaders and GPU records of gl_internal.h


// Makes no GL calls; the GPU objects are created in Init.
GlRenderBackend::GlRenderBackend(const Font* font) : impl_(std::make_unique<Impl>()) { impl_->font = font; }

GlRenderBackend::~GlRenderBackend() {
  // The context may already be gone at shutdown; GL objects die with it.
}

bool GlRenderBackend::Init(std::string* error) {
  Impl& I = *impl_;
  I.meshProg = Link(kMeshVs, kMeshFs, error);
  // Each link runs only if the one before succeeded, so error describes the first failure and
  // testing effectProg covers all three.
  I.spriteProg = I.meshProg ? Link(kSpriteVs, kSpriteFs, error) : 0;
  I.effectProg = I.spriteProg ? Link(kEffectVs, kEffectFs, error) : 0;
  if (!I.effectProg) return false;
  // A name the linked program does not use gives -1, which glUniform calls silently ignore.
  auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  I.uViewProj = loc(I.meshProg, "uViewProj");
  I.uLightDir = loc(I.meshProg, "uLightDir");
  I.uShadow = loc(I.meshProg, "uShadow");
  I.uColor = loc(I.meshProg, "uColor");
  I.uLightColor = loc(I.meshProg, "uLightColor");
  I.uAmbient = loc(I.meshProg, "uAmbient");
  I.uUnlit = loc(I.meshProg, "uUnlit");
  I.uTexture = loc(I.meshProg, "uTexture");
  I.uSegments = loc(I.meshProg, "uSegments");
  I.uPatternShown = loc(I.meshProg, "uPatternShown");
  I.uShadowStrength = loc(I.meshProg, "uShadowStrength");
  I.uSpriteMatrix = loc(I.spriteProg, "uMatrix");
  I.uAtlas = loc(I.spriteProg, "uAtlas");
  I.uEffectViewProj = loc(I.effectProg, "uViewProj");

  glGenBuffers(1, &I.instanceVbo);
  glGenVertexArrays(1, &I.spriteVao);
  glGenBuffers(1, &I.spriteVbo);
  // The vertex array records each attribute together with the buffer bound at that moment, so both
  // binds must come before the pointers.
  glBindVertexArray(I.spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, I.spriteVbo);
  // Attributes 0 to 5 follow the fields of SpriteVertex. The offsets adapt to a change in the
  // struct, but the component counts here must be edited by hand.
  const GLsizei ss = sizeof(SpriteVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, params)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, atlas)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, size)));

  glGenVertexArrays(1, &I.effectVao);
  glGenBuffers(1, &I.effectVbo);
  glBindVertexArray(I.effectVao);
  glBindBuffer(GL_ARRAY_BUFFER, I.effectVbo);
  const GLsizei es = sizeof(EffectVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, es, reinterpret_cast<void*>(offsetof(EffectVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, es, reinterpret_cast<void*>(offsetof(EffectVertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, es, reinterpret_cast<void*>(offsetof(EffectVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, es, reinterpret_cast<void*>(offsetof(EffectVertex, disc)));
  // Unbinding keeps later attribute or index buffer changes out of effectVao.
  glBindVertexArray(0);

  glGenTextures(1, &I.atlasTex);
  glBindTexture(GL_TEXTURE_2D, I.atlasTex);
  // Atlas rows are tightly packed bytes, so GL must not expect padding between them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (I.font && I.font->loaded()) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 I.font->atlas().data());
  } else {
    // Without a font, a single white texel stands in, so sampling the atlas reads 1 everywhere.
    const unsigned char white = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
  }
  // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
  // texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // GL keeps an error until it is read, so this one check covers the calls above, and it also
  // reports an error left over from before Init.
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    if (error) *error = "GL error " + std::to_string(err) + " while setting up the renderer";
    return false;
  }
  return true;
}

void GlRenderBackend::DrawFrame(const RenderFrame& f) {
  Impl& I = *impl_;
  glViewport(0, 0, f.width, f.height);
  const Color& bg = f.camera.background;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClearStencil(0);
  // glClear obeys the depth mask, so writing has to be on for the depth buffer to be cleared.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // A zero height falls back to an aspect of 1 instead of dividing by zero.
  float aspect = f.height > 0 ? static_cast<float>(f.width) / static_cast<float>(f.height) : 1;
  Matrix4 vp = f.camera.ViewProjection(aspect);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  I.DrawMeshes(f, vp, false);
  if (f.light.shadows) {
    // Each ground pixel is darkened once however many shadows overlap it.
    glEnable(GL_STENCIL_TEST);
    // The first shadow fragment at a pixel finds 0, passes and raises it to 1; a second one finds
    // 1 and is rejected. This depends on the stencil having been cleared to 0 above.
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The negative offset pulls shadows slightly towards the viewer, so they win the depth test
    // against the surface they lie on.
    glPolygonOffset(-1, -1);
    I.DrawMeshes(f, vp, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_STENCIL_TEST);
  }
  // Ground sprites and effects are still hidden by nearer meshes, but they write no depth and so
  // do not cut holes in each other.
  glDepthMask(GL_FALSE);
  I.DrawGroundSprites(f, vp);
  I.DrawEffects(f, vp);
  // Overlays over the finished scene: a fresh depth buffer, so they still hide each other
  // in the right order but nothing of the scene hides them.
  if (std::any_of(f.meshes.begin(), f.meshes.end(), [](const MeshItem& m) { return m.material->overlay; })) {
    // Writing must be turned on before the clear, or the scene's depth would stay and hide the
    // overlays.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    I.DrawMeshes(f, vp, false, true);
    glDepthMask(GL_FALSE);
  }
  // With no depth test, later interface drawing covers earlier drawing.
  glDisable(GL_DEPTH_TEST);
  I.DrawUi(f);
  glDepthMask(GL_TRUE);
}

void GlRenderBackend::Finish() { glFinish(); }


bool GlRenderBackend::Capture(const RenderFrame& frame, const std::string& pngPath) {
  // The back buffer is undefined after a swap, so the frame is drawn again first.
  DrawFrame(frame);
  const int w = frame.width, h = frame.height;
  if (w <= 0 || h <= 0) return false;
  std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  std::vector<unsigned char> flipped(px.size());
  const size_t row = static_cast<size_t>(w) * 4;
  // GL returns the bottom row first and a PNG starts at the top: with h = 3, output row 0 comes
  // from source row 2.
  for (int y = 0; y < h; ++y)
    std::copy_n(px.data() + static_cast<size_t>(h - 1 - y) * row, row, flipped.data() + static_cast<size_t>(y) * row);
  // Blending changes the framebuffer's alpha as well, so it is forced to opaque to keep the image
  // from showing through.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  // Encoding finishes in memory before the file is touched, so a failure here leaves an existing
  // file as it was.
  std::string png = EncodePng(w, h, flipped.data());
  if (png.empty()) {
    Log::Error("screenshot: PNG encoding failed for " + pngPath);
    return false;
  }
  FileResult r = WriteFileAtomic(pngPath, png);
  if (!r) {
    Log::Error("screenshot: " + r.error);
    return false;
  }
  Log::Info("screenshot written: " + pngPath);
  return true;
}

}  // namespace ts
