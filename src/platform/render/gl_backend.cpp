#include "platform/render/gl_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/render/font.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace ts {

namespace {

const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;  // per instance (locations 2..5)
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform float uShadow;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vWorld;
void main() {
  vec4 w = aModel * vec4(aPos, 1.0);
  if (uShadow > 0.5) {
    // Flatten onto the ground along the light.
    float t = max((w.y - 0.015) / max(-uLightDir.y, 0.05), 0.0);
    w.xyz += uLightDir * t;
  }
  vNormal = transpose(inverse(mat3(aModel))) * aNormal;  // right under non-uniform scale
  vLocal = aPos;
  vWorld = w.xyz;
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vLocal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uUnlit;
uniform int uTexture;
uniform float uSegments;
uniform vec2 uPatternShown;
uniform float uShadow;
uniform float uShadowStrength;
out vec4 frag;
float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
void main() {
  if (uShadow > 0.5) { frag = vec4(0.0, 0.0, 0.0, uShadowStrength); return; }
  // Visibility 0 invisible .. 1 fully shown (a dithered fade, so opaque parts fade too).
  float shown = clamp(uPatternShown.y, 0.0, 1.0);
  if (shown < 1.0 && hash(floor(gl_FragCoord.xy * 0.5)) >= shown) discard;
  vec3 base = uColor.rgb;
  float pattern = 1.0;
  if (uTexture == 1) pattern = 0.78 + 0.22 * step(0.5, fract((vLocal.x + vLocal.z) * 4.0 + uPatternShown.x));
  else if (uTexture == 2) pattern = 0.86 + 0.14 * mod(floor(vWorld.x * 0.5) + floor(vWorld.z * 0.5), 2.0);
  else if (uTexture == 3) pattern = 0.9 + 0.1 * hash(floor(vWorld.xz * 2.0));
  base *= pattern;
  // Segments divided by dark ticks along local x.
  float segs = uSegments;
  if (segs > 1.0) {
    float x = (vLocal.x + 0.5) * segs;
    float d = min(fract(x), 1.0 - fract(x)) / segs;
    if (d < 0.006) base *= 0.25;
  }
  vec3 c = base;
  if (uUnlit == 0) {
    float d = max(dot(normalize(vNormal), -uLightDir), 0.0);
    c = base * (uAmbient + uLightColor * d);
  }
  frag = vec4(c, uColor.a);
}
)";

const char* kSpriteVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
layout(location = 4) in vec2 aAtlas;
layout(location = 5) in vec2 aSize;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vParams;
out vec2 vAtlas;
flat out vec2 vSize;
void main() {
  vUv = aUv;
  vColor = aColor;
  vParams = aParams;
  vAtlas = aAtlas;
  vSize = aSize;
  gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

const char* kSpriteFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vParams;
in vec2 vAtlas;
flat in vec2 vSize;
uniform sampler2D uAtlas;
out vec4 frag;
float shape(int kind, vec2 uv, vec2 size) {
  vec2 p = uv * 2.0 - 1.0;
  float aa = 3.0 / max(min(size.x, size.y), 1.0);
  if (kind == 1) return 1.0 - smoothstep(1.0 - aa, 1.0, length(p));
  if (kind == 2) { float d = length(p); return (1.0 - smoothstep(1.0 - aa, 1.0, d)) * smoothstep(0.7 - aa, 0.7, d); }
  if (kind == 3) {
    float r = min(size.x, size.y) * 0.25;
    vec2 q = abs(uv * size - size * 0.5) - (size * 0.5 - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    return 1.0 - smoothstep(-1.0, 0.5, d);
  }
  if (kind == 4) {
    float head = step(0.55, uv.y) * step(abs(p.x), (1.0 - uv.y) / 0.45);
    float shaft = step(uv.y, 0.6) * step(abs(p.x), 0.3);
    return max(head, shaft);
  }
  if (kind == 6) return 1.0 - smoothstep(1.0 - aa, 1.0, abs(p.x) + abs(p.y));
  return 1.0;
}
void main() {
  int kind = int(vParams.x + 0.5);
  int fill = int(vParams.y + 0.5);
  float amount = vParams.z;
  float origin = vParams.w;
  if (fill == 1) { float u = origin > 0.5 ? 1.0 - vUv.x : vUv.x; if (u > amount) discard; }
  else if (fill == 2) { float v = origin > 0.5 ? 1.0 - vUv.y : vUv.y; if (v > amount) discard; }
  else if (fill == 3) {
    vec2 p = vUv - 0.5;
    float f = atan(p.x, p.y) / 6.2831853 - origin * 0.25;  // from the top, clockwise
    f = fract(f + 1.0);
    if (f > amount) discard;
  }
  float a = kind == 5 ? texture(uAtlas, vAtlas).r : shape(kind, vUv, vSize);
  frag = vec4(vColor.rgb, vColor.a * a);
  if (frag.a <= 0.003) discard;
}
)";

const char* kEffectVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aDisc;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
out float vDisc;
void main() {
  vColor = aColor;
  vUv = aUv;
  vDisc = aDisc;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kEffectFs = R"(#version 300 es
precision highp float;
in vec4 vColor;
in vec2 vUv;
in float vDisc;
out vec4 frag;
void main() {
  float a = vDisc > 0.5 ? 1.0 - smoothstep(0.35, 1.0, length(vUv)) : 1.0;
  frag = vec4(vColor.rgb, vColor.a * a);
  if (frag.a <= 0.003) discard;
}
)";

GLuint Compile(GLenum type, const char* src, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader compile failed: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string* error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("shader link failed: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

int SpriteKind(const std::string& name) {
  if (name == "circle" || name == "knob" || name == "dot") return 1;
  if (name == "ring") return 2;
  if (name == "rounded" || name == "panel" || name == "button") return 3;
  if (name == "arrow") return 4;
  if (name == "marker") return 6;
  return 0;
}

int TextureKind(const std::string& name) {
  if (name == "stripes") return 1;
  if (name == "checker") return 2;
  if (name == "noise") return 3;
  return 0;
}

struct SpriteVertex {
  float pos[3];
  float uv[2];
  float color[4];
  float params[4];
  float atlas[2];
  float size[2];
};

struct GpuMesh {
  std::weak_ptr<const Mesh> source;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
};

}  // namespace

struct GlRenderBackend::Impl {
  const Font* font = nullptr;
  GLuint meshProg = 0, spriteProg = 0, effectProg = 0;
  GLuint spriteVao = 0, spriteVbo = 0, effectVao = 0, effectVbo = 0;
  GLuint atlasTex = 0;
  GLuint instanceVbo = 0;
  std::vector<const MeshItem*> order;
  std::vector<float> instances;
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
    pruneAt = std::max<size_t>(64, meshes.size() * 2);
  }

  GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh) {
    if (meshes.size() >= pruneAt && !meshes.count(mesh.get())) PruneMeshes();
    GpuMesh& g = meshes[mesh.get()];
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
      Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vector3::up();
      data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(mesh->indices.size());
    return g;
  }

  void PushSprite(float x0, float y0, float x1, float y1, float z, const Color& c, int kind, int fill, float amount,
                  float origin, float sw, float sh) {
    float params[4] = {static_cast<float>(kind), static_cast<float>(fill), amount, static_cast<float>(origin)};
    auto v = [&](float x, float y, float u, float vv) {
      SpriteVertex s{{x, y, z}, {u, vv}, {c.r, c.g, c.b, c.a}, {params[0], params[1], params[2], params[3]}, {0, 0}, {sw, sh}};
      sprites.push_back(s);
    };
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
    glUniform1i(uAtlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprites.size() * sizeof(SpriteVertex)), sprites.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sprites.size()));
    glBindVertexArray(0);
    sprites.clear();
  }

  // Items sharing a mesh and a material are drawn as one instanced call.
  void DrawMeshes(const RenderFrame& f, const Matrix4& vp, bool shadows) {
    glUseProgram(meshProg);
    glUniformMatrix4fv(uViewProj, 1, GL_FALSE, vp.m);
    Vector3 L = f.light.direction.normalized();
    glUniform3f(uLightDir, L.x, L.y, L.z);
    glUniform3f(uLightColor, f.light.color.r * f.light.intensity, f.light.color.g * f.light.intensity,
                f.light.color.b * f.light.intensity);
    glUniform3f(uAmbient, f.light.ambient.r, f.light.ambient.g, f.light.ambient.b);
    glUniform1f(uShadow, shadows ? 1.0f : 0.0f);
    glUniform1f(uShadowStrength, f.light.shadowStrength);
    order.clear();
    for (const MeshItem& m : f.meshes)
      if (!shadows || m.castShadows) order.push_back(&m);
    // Opaque first, then transparent; runs of one mesh and one material (a shadow
    // needs only the mesh).
    std::stable_sort(order.begin(), order.end(), [shadows](const MeshItem* a, const MeshItem* b) {
      if (a->material->transparent != b->material->transparent) return !a->material->transparent;
      if (a->mesh.get() != b->mesh.get()) return a->mesh.get() < b->mesh.get();
      return !shadows && a->material.get() < b->material.get();
    });
    instances.resize(order.size() * 16);
    for (size_t i = 0; i < order.size(); ++i) std::copy_n(order[i]->world.m, 16, instances.data() + i * 16);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
                 GL_STREAM_DRAW);
    for (size_t start = 0; start < order.size();) {
      const MeshItem& first = *order[start];
      size_t end = start + 1;
      while (end < order.size() && order[end]->mesh == first.mesh &&
             (shadows || order[end]->material == first.material) &&
             order[end]->material->transparent == first.material->transparent)
        ++end;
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
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      for (int c = 0; c < 4; ++c) {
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

  void DrawUi(const RenderFrame& f) {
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
          PushSprite(g.x0, g.y0, g.x1, g.y1, 0, c.color, 5, 0, 1, 0, 1, 1);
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

  void DrawGroundSprites(const RenderFrame& f, const Matrix4& vp) {
    for (const SpriteItem& s : f.sprites) {
      // The unit quad's corners through the sprite's matrix; uv v runs along +z.
      Vector3 c[4] = {s.world.MultiplyPoint({-0.5f, 0, -0.5f}), s.world.MultiplyPoint({0.5f, 0, -0.5f}),
                      s.world.MultiplyPoint({0.5f, 0, 0.5f}), s.world.MultiplyPoint({-0.5f, 0, 0.5f})};
      int kind = SpriteKind(s.sprite);
      int fill = s.fillAmount < 1 ? 3 : 0;
      float params[4] = {static_cast<float>(kind), static_cast<float>(fill), s.fillAmount, 0};
      const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int idx : {0, 1, 2, 0, 2, 3}) {
        SpriteVertex v{{c[idx].x, c[idx].y, c[idx].z}, {uvs[idx][0], uvs[idx][1]}, {s.color.r, s.color.g, s.color.b, s.color.a},
                       {params[0], params[1], params[2], params[3]}, {0, 0}, {64, 64}};
        sprites.push_back(v);
      }
    }
    FlushSprites(vp.m);
  }

  void DrawEffects(const RenderFrame& f, const Matrix4& vp) {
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
};

GlRenderBackend::GlRenderBackend(const Font* font) : impl_(std::make_unique<Impl>()) { impl_->font = font; }

GlRenderBackend::~GlRenderBackend() {
  // The context may already be gone at shutdown; GL objects die with it.
}

bool GlRenderBackend::Init(std::string* error) {
  Impl& I = *impl_;
  I.meshProg = Link(kMeshVs, kMeshFs, error);
  I.spriteProg = I.meshProg ? Link(kSpriteVs, kSpriteFs, error) : 0;
  I.effectProg = I.spriteProg ? Link(kEffectVs, kEffectFs, error) : 0;
  if (!I.effectProg) return false;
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
  glBindVertexArray(I.spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, I.spriteVbo);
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
  glBindVertexArray(0);

  glGenTextures(1, &I.atlasTex);
  glBindTexture(GL_TEXTURE_2D, I.atlasTex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (I.font && I.font->loaded()) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 I.font->atlas().data());
  } else {
    const unsigned char white = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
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
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    I.DrawMeshes(f, vp, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_STENCIL_TEST);
  }
  glDepthMask(GL_FALSE);
  I.DrawGroundSprites(f, vp);
  I.DrawEffects(f, vp);
  glDisable(GL_DEPTH_TEST);
  I.DrawUi(f);
  glDepthMask(GL_TRUE);
}

void GlRenderBackend::Finish() { glFinish(); }

std::string EncodePng(int width, int height, const unsigned char* rgba) {
  std::string out;
  auto sink = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(sink, &out, width, height, 4, rgba, width * 4)) return {};
  return out;
}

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
  for (int y = 0; y < h; ++y)
    std::copy_n(px.data() + static_cast<size_t>(h - 1 - y) * row, row, flipped.data() + static_cast<size_t>(y) * row);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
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
