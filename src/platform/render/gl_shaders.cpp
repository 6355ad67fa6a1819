#include <string>

#include "platform/render/gl_internal.h"

namespace ts::gl {

const char* const kMeshVs = R"(#version 300 es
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

const char* const kMeshFs = R"(#version 300 es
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

const char* const kSpriteVs = R"(#version 300 es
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

const char* const kSpriteFs = R"(#version 300 es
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

const char* const kEffectVs = R"(#version 300 es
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

const char* const kEffectFs = R"(#version 300 es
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

}  // namespace ts::gl
