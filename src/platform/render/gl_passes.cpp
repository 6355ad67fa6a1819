// The GL backend's passes over one frame.
#include <algorithm>
#include <cmath>

#include "platform/render/gl_internal.h"

namespace ts {

// Draws one pass in instanced batches: flattened shadows, the ordinary scene or the overlays. A
// shadow pass ignores `overlays`, since its filter already drops overlay materials. `order` holds
// pointers into `f.meshes`, so the frame must not change while the pass runs.
void GlRenderBackend::Impl::DrawMeshes(const RenderFrame& f, const Matrix4& vp, bool shadows, bool overlays) {
  glUseProgram(meshProg);
  glUniformMatrix4fv(uViewProj, 1, GL_FALSE, vp.m);
  // Normalized because the shaders use it both for the diffuse dot product and as the unit step
  // that slides shadow vertices along the light.
  Vector3 L = f.light.direction.normalized();
  glUniform3f(uLightDir, L.x, L.y, L.z);
  glUniform3f(uLightColor, f.light.color.r * f.light.intensity, f.light.color.g * f.light.intensity,
              f.light.color.b * f.light.intensity);
  glUniform3f(uAmbient, f.light.ambient.r, f.light.ambient.g, f.light.ambient.b);
  glUniform1f(uShadow, shadows ? 1.0f : 0.0f);
  glUniform1f(uShadowStrength, f.light.shadowStrength);
  order.clear();
  // Overlays have a pass of their own and cast no shadow.
  for (const MeshItem& m : f.meshes)
    if ((!shadows || (m.castShadows && !m.material->overlay)) && m.material->overlay == (overlays && !shadows))
      order.push_back(&m);
  if (order.empty()) return;
  // Opaque first, then transparent; runs of one mesh and one material (a shadow
  // needs only the mesh).
  std::stable_sort(order.begin(), order.end(), [shadows](const MeshItem* a, const MeshItem* b) {
    if (a->material->transparent != b->material->transparent) return !a->material->transparent;
    if (a->mesh.get() != b->mesh.get()) return a->mesh.get() < b->mesh.get();
    return !shadows && a->material.get() < b->material.get();
  });
  // All matrices go up in one upload, 16 floats per mesh in sorted order, so each run below is a
  // contiguous slice of the buffer.
  instances.resize(order.size() * 16);
  for (size_t i = 0; i < order.size(); ++i) std::copy_n(order[i]->world.m, 16, instances.data() + i * 16);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
               GL_STREAM_DRAW);
  for (size_t start = 0; start < order.size();) {
    const MeshItem& first = *order[start];
    size_t end = start + 1;
    // Transparency is compared separately because a shadow run may mix materials, and an opaque
    // run must not swallow transparent items.
    while (end < order.size() && order[end]->mesh == first.mesh &&
           (shadows || order[end]->material == first.material) &&
           order[end]->material->transparent == first.material->transparent)
      ++end;
    // The sort puts transparent items last, so the first such run ends the shadow pass;
    // transparent materials cast nothing.
    if (shadows && first.material->transparent) break;
    GpuMesh& g = Upload(first.mesh);
    if (!shadows) {
      const Material& mat = *first.material;
      glUniform4f(uColor, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
      glUniform1i(uUnlit, mat.unlit ? 1 : 0);
      glUniform1i(uTexture, TextureKind(mat.texture));
      glUniform1f(uSegments, std::clamp(mat.ShaderInput(kShaderSegments, 0), 0.0f, 100.0f));
      glUniform2f(uPatternShown, mat.ShaderInput(kShaderPattern, 0), mat.ShaderInput(kShaderVisibility, 1));
    }
    glBindVertexArray(g.vao);
    // glVertexAttribPointer records whichever buffer is bound now, so the instance buffer has to
    // be bound again after Upload and the vertex array switch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int c = 0; c < 4; ++c) {
      // A mat4 attribute fills four vec4 locations, 2 to 5. The byte offset moves to this run's
      // first matrix: start 3, column 2 gives (48 + 8) * 4 = 224.
      const auto offset = (start * 16 + static_cast<size_t>(c) * 4) * sizeof(float);
      glEnableVertexAttribArray(static_cast<GLuint>(2 + c));
      glVertexAttribPointer(static_cast<GLuint>(2 + c), 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                            reinterpret_cast<void*>(offset));
      glVertexAttribDivisor(static_cast<GLuint>(2 + c), 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - start));
    start = end;
  }
  glBindVertexArray(0);
}

// Maps pixels with the origin at the bottom left to clip space: at width 800, x = 400 becomes 400
// * 2 / 800 - 1 = 0. Sizes are held to at least 1 so an empty frame does not divide by zero.
// Commands are batched in order for as long as their clip stays the same.
void GlRenderBackend::Impl::DrawUi(const RenderFrame& f) {
  float w = static_cast<float>(std::max(f.width, 1)), h = static_cast<float>(std::max(f.height, 1));
  Matrix4 m;
  m.m[0] = 2 / w;
  m.m[5] = 2 / h;
  m.m[12] = -1;
  m.m[13] = -1;
  std::optional<UiRect> clip;
  auto applyClip = [&](const std::optional<UiRect>& c) {
    if (c) {
      glEnable(GL_SCISSOR_TEST);
      // GL rejects a negative scissor size and would keep the previous box, hence the floor at 0.
      glScissor(static_cast<GLint>(std::floor(c->x)), static_cast<GLint>(std::floor(c->y)),
                static_cast<GLsizei>(std::max(0.0f, std::ceil(c->width))),
                static_cast<GLsizei>(std::max(0.0f, std::ceil(c->height))));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
  };
  applyClip(clip);
  for (const UiDrawCmd& c : f.ui.cmds) {
    bool sameClip = (!c.clip && !clip) || (c.clip && clip && c.clip->x == clip->x && c.clip->y == clip->y &&
                                            c.clip->width == clip->width && c.clip->height == clip->height);
    if (!sameClip) {
      // Queued sprites belong to the old clip, so they are drawn before the scissor changes.
      FlushSprites(m.m);
      clip = c.clip;
      applyClip(clip);
    }
    const UiRect& r = c.rect;
    if (c.kind == UiDrawCmd::Quad) {
      PushSprite(r.x, r.y, r.x + r.width, r.y + r.height, 0, c.color, SpriteKind(c.sprite), static_cast<int>(c.fill),
                 c.fillAmount, static_cast<float>(c.fillOrigin), r.width, r.height);
    } else if (font && font->loaded()) {
      glyphs.clear();
      font->Layout(c.text, c.fontSize, r, c.align, glyphs);
      for (const GlyphQuad& g : glyphs) {
        // Kind 5 makes the sprite shader read coverage from the font atlas instead of computing a
        // shape.
        PushSprite(g.x0, g.y0, g.x1, g.y1, 0, c.color, 5, 0, 1, 0, 1, 1);
        // Patches the six vertices just appended; the order of the atlas coordinates has to follow
        // PushSprite's corner order.
        SpriteVertex* v = &sprites[sprites.size() - 6];
        const float au[6] = {g.u0, g.u1, g.u1, g.u0, g.u1, g.u0}, av[6] = {g.v0, g.v0, g.v1, g.v0, g.v1, g.v1};
        for (int i = 0; i < 6; ++i) {
          v[i].atlas[0] = au[i];
          v[i].atlas[1] = av[i];
        }
      }
    }
  }
  FlushSprites(m.m);
  glDisable(GL_SCISSOR_TEST);
}

// Builds each sprite as two world-space triangles in the same `sprites` batch DrawUi uses, then
// flushes them with the view-projection matrix before pixel-space quads can join them.
void GlRenderBackend::Impl::DrawGroundSprites(const RenderFrame& f, const Matrix4& vp) {
  for (const SpriteItem& s : f.sprites) {
    // The unit quad's corners through the sprite's matrix; uv v runs along +z.
    Vector3 c[4] = {s.world.MultiplyPoint({-0.5f, 0, -0.5f}), s.world.MultiplyPoint({0.5f, 0, -0.5f}),
                    s.world.MultiplyPoint({0.5f, 0, 0.5f}), s.world.MultiplyPoint({-0.5f, 0, 0.5f})};
    int kind = SpriteKind(s.sprite);
    // A partly filled sprite uses the radial fill, clockwise from its local +z side; a full one
    // skips the test.
    int fill = s.fillAmount < 1 ? 3 : 0;
    float params[4] = {static_cast<float>(kind), static_cast<float>(fill), s.fillAmount, 0};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int idx : {0, 1, 2, 0, 2, 3}) {
      // The fixed 64 by 64 size only sets edge softness: 3 / 64, about 0.047 of the shader's -1..1
      // box.
      SpriteVertex v{{c[idx].x, c[idx].y, c[idx].z}, {uvs[idx][0], uvs[idx][1]}, {s.color.r, s.color.g, s.color.b, s.color.a},
                     {params[0], params[1], params[2], params[3]}, {0, 0}, {64, 64}};
      sprites.push_back(v);
    }
  }
  FlushSprites(vp.m);
}

// Effect vertices are already triangles in world space, three per triangle without indices, so the
// array is uploaded as it stands and drawn in one call.
void GlRenderBackend::Impl::DrawEffects(const RenderFrame& f, const Matrix4& vp) {
  if (f.effects.empty()) return;
  glUseProgram(effectProg);
  glUniformMatrix4fv(uEffectViewProj, 1, GL_FALSE, vp.m);
  glBindVertexArray(effectVao);
  glBindBuffer(GL_ARRAY_BUFFER, effectVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.effects.size() * sizeof(EffectVertex)), f.effects.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(f.effects.size()));
  glBindVertexArray(0);
}

}  // namespace ts
