/*
 * Holds the state that the GL passes share, chiefly a cache of uploaded meshes and a queue of
 * sprite vertices. Upload fills GPU buffers the first time a mesh is seen and returns the cached
 * record after that, while PruneMeshes frees records whose mesh has died. PushSprite only queues
 * vertices; FlushSprites draws the queue with one matrix and empties it, so sprites needing
 * different matrices must be flushed separately. The functions that touch GL need the context to
 * be current.
 */
#pragma once
// Inside the GL backend: the shader sources, the GPU-side records and the backend's state.
// The backend's passes (meshes, ground sprites, effects, the interface) are in
// gl_passes.cpp; set-up and capture in gl_backend.cpp.
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/mesh.h"

namespace ts::gl {

extern const char* const kMeshVs;
extern const char* const kMeshFs;
extern const char* const kSpriteVs;
extern const char* const kSpriteFs;
extern const char* const kEffectVs;
extern const char* const kEffectFs;

/// A linked program, or 0 with `error` set.
GLuint Link(const char* vs, const char* fs, std::string* error);
/// Shape index of a named interface sprite; procedural texture index of a material's texture.
int SpriteKind(const std::string& name);
int TextureKind(const std::string& name);

// Seventeen floats, 68 bytes, copied to the vertex buffer as they stand. The attribute set-up in
// GlRenderBackend::Init has to match the field sizes.
struct SpriteVertex {
  float pos[3];
  float uv[2];
  float color[4];
  float params[4];
  float atlas[2];
  float size[2];
};

// The weak pointer lets a mesh die while it is cached. A record does not free its GL objects when
// destroyed, so they must be deleted before it is erased.
struct GpuMesh {
  std::weak_ptr<const Mesh> source;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
};

}  // namespace ts::gl

namespace ts {

using gl::GpuMesh;
using gl::SpriteVertex;
using gl::TextureKind;
using gl::SpriteKind;

struct GlRenderBackend::Impl {
  const Font* font = nullptr;
  GLuint meshProg = 0, spriteProg = 0, effectProg = 0;
  GLuint spriteVao = 0, spriteVbo = 0, effectVao = 0, effectVbo = 0;
  GLuint atlasTex = 0;
  GLuint instanceVbo = 0;
  std::vector<const MeshItem*> order;
  std::vector<float> instances;
  // Keyed by address, which a new mesh may reuse after an old one dies; GpuMesh::source tells the
  // two apart.
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::vector<SpriteVertex> sprites;
  std::vector<GlyphQuad> glyphs;
  // mesh program uniforms
  GLint uViewProj = -1, uLightDir = -1, uShadow = -1, uColor = -1, uLightColor = -1, uAmbient = -1,
        uUnlit = -1, uTexture = -1, uSegments = -1, uPatternShown = -1, uShadowStrength = -1;
  GLint uSpriteMatrix = -1, uAtlas = -1, uEffectViewProj = -1;

  // Buffers of meshes nobody holds any more are freed once the cache has doubled.
  size_t pruneAt = 64;
  void PruneMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.source.expired()) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    // With 100 survivors the next prune waits for 200 entries; with 10 it stays at 64, so small
    // caches are not scanned repeatedly.
    pruneAt = std::max<size_t>(64, meshes.size() * 2);
  }

  GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh) {
    // Pruning happens only when a new entry is about to be added, and before the reference below
    // is taken, so it cannot erase the record being returned.
    if (meshes.size() >= pruneAt && !meshes.count(mesh.get())) PruneMeshes();
    GpuMesh& g = meshes[mesh.get()];
    // A live source means the buffers are current, so later edits to the same mesh are not
    // uploaded. An expired one means the address was reused, and the existing GL names are
    // refilled below.
    if (g.vao && !g.source.expired()) return g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    g.source = mesh;
    std::vector<float> data;
    data.reserve(mesh->positions.size() * 6);
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
      const Vector3& p = mesh->positions[i];
      // Vertices without a normal of their own get one pointing up, so a short or empty normals
      // list is never read past its end.
      Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vector3::up();
      data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // The index buffer binding is stored in the vertex array, so it has to be made while g.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Position and normal are interleaved: 24 bytes per vertex, with the normal starting at byte
    // 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(mesh->indices.size());
    return g;
  }

  // Queues one rectangle as six vertices. Colour, params and size are the same on all six, while
  // uv runs from (0, 0) at x0, y0 to (1, 1) at x1, y1.
  void PushSprite(float x0, float y0, float x1, float y1, float z, const Color& c, int kind, int fill, float amount,
                  float origin, float sw, float sh) {
    float params[4] = {static_cast<float>(kind), static_cast<float>(fill), amount, static_cast<float>(origin)};
    auto v = [&](float x, float y, float u, float vv) {
      SpriteVertex s{{x, y, z}, {u, vv}, {c.r, c.g, c.b, c.a}, {params[0], params[1], params[2], params[3]}, {0, 0}, {sw, sh}};
      sprites.push_back(s);
    };
    // Two triangles that share the diagonal from x0, y0 to x1, y1.
    v(x0, y0, 0, 0);
    v(x1, y0, 1, 0);
    v(x1, y1, 1, 1);
    v(x0, y0, 0, 0);
    v(x1, y1, 1, 1);
    v(x0, y1, 0, 1);
  }

  void FlushSprites(const float* matrix) {
    if (sprites.empty()) return;
    glUseProgram(spriteProg);
    glUniformMatrix4fv(uSpriteMatrix, 1, GL_FALSE, matrix);
    // Sampler value 0 refers to the texture unit activated on the next line.
    glUniform1i(uAtlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    // The whole store is replaced on each flush, so the buffer grows and shrinks with the batch.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprites.size() * sizeof(SpriteVertex)), sprites.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sprites.size()));
    glBindVertexArray(0);
    // Without this the next flush would draw these sprites again, possibly with another matrix.
    sprites.clear();
  }

  // Items sharing a mesh and a material are drawn as one instanced call.
  void DrawMeshes(const RenderFrame& f, const Matrix4& vp, bool shadows, bool overlays = false);

  void DrawUi(const RenderFrame& f);

  void DrawGroundSprites(const RenderFrame& f, const Matrix4& vp);

  void DrawEffects(const RenderFrame& f, const Matrix4& vp);
};

}  // namespace ts
