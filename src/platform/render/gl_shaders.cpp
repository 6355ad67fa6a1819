/*
 * Holds the GLSL for meshes, sprites and effects, the helpers that compile and link it, and the
 * tables that turn sprite and texture names into the integers the shaders branch on. Those
 * integers are a contract between the C++ and the GLSL: a number changed in SpriteKind or
 * TextureKind must change in the matching shader branch too. Link calls Compile for both stages
 * and passes its error text on. Each source starts with its #version directive directly after the
 * opening parenthesis, because GLSL ES accepts nothing before it, not even a newline.
 */
#include <string>

#include "platform/render/gl_internal.h"
#include "platform/render/sprites.h"

namespace ts::gl {

// Places a mesh instance and, in the shadow pass, slides each vertex along the light to a plane at
// height 0.015, just above the ground at 0. With light (0.6, -0.8, 0), a vertex at y = 2.015 gets
// t = 2 / 0.8 = 2.5, so it moves 1.5 along x and lands at 0.015. Vertices already below the plane
// stay put because t is never negative. The 0.05 floor keeps a level light from dividing by zero
// and limits the slide to 20 times the height. aModel must stay at locations 2 to 5, where
// DrawMeshes points the instance matrices.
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

// The shadow branch returns before any material uniform is read, which is why DrawMeshes leaves
// those unset in that pass. The fade hashes blocks of two by two pixels: at 0 every block is
// discarded, at 1 the test is skipped. Stripes follow local position and repeat every 0.25 units,
// while checker squares (2 units) and noise cells (0.5 units) follow world position, so they run
// on across neighbouring meshes. For ticks, 4 segments at local x = -0.25 give x = 1 and d = 0, a
// dark line; dividing by segs brings d back to local units, so tick width does not depend on the
// count.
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

// Serves both UI and ground sprites; only uMatrix differs, from pixels in one case and from world
// space in the other. Parameters and size are flat because all vertices of a sprite carry the same
// values and the kind must not be interpolated.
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

// Cuts the sprite by its fill first, then multiplies alpha by the coverage of its kind. Fill 1
// runs along u, 2 along v and 3 around the centre; an origin above 0.5 reverses the first two, and
// turns the third by quarters. The middle of the right edge has f = 0.25, so a radial amount of
// 0.25 from origin 0 shows the top right quarter. Kind 5 reads the atlas, 7 and up go to icon(),
// and kinds without a branch in shape() fill the quad. Within icon(), min joins parts, max
// intersects them, and max with a negated distance cuts a hole.
const char* const kSpriteFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vParams;
in vec2 vAtlas;
flat in vec2 vSize;
uniform sampler2D uAtlas;
out vec4 frag;
// Icon glyphs: distances in the -1..1 box (negative inside), turned into coverage by
// the caller. They are drawn white on a coloured badge, so each only needs a silhouette.
float seg(vec2 p, vec2 a, vec2 b, float r) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h) - r;
}
float sdBox(vec2 p, vec2 b) {
  vec2 d = abs(p) - b;
  return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
float polar(vec2 p, float points, float inner, float outer, float sharp) {
  float a = atan(p.y, p.x);
  float r = inner + (outer - inner) * pow(abs(cos(a * points * 0.5)), sharp);
  return length(p) - r;
}
float icon(int kind, vec2 p) {
  if (kind == 7) return polar(p + vec2(0.0, 0.05), 5.0, 0.38, 0.92, 3.0) ;            // star
  if (kind == 8) {                                                                    // heart
    vec2 q = vec2(abs(p.x), p.y);
    float lobes = length(q - vec2(0.38, 0.3)) - 0.42;
    float tip = dot(vec2(q.x, q.y + 0.85), normalize(vec2(1.0, 0.78))) - 0.0;
    float body = max(tip - 0.62, -(q.y + 0.85));
    return min(lobes, max(body, q.y - 0.45));
  }
  if (kind == 9) return min(sdBox(p, vec2(0.22, 0.78)), sdBox(p, vec2(0.78, 0.22)));   // cross
  if (kind == 10) {                                                                   // shield
    float w = p.y >= 0.0 ? 0.72 : 0.72 * (p.y + 0.92) / 0.92;
    return max(abs(p.x) - w, max(p.y - 0.78, -0.92 - p.y));
  }
  if (kind == 11) return min(min(seg(p, vec2(0.32, 0.88), vec2(-0.22, 0.06), 0.14),   // bolt
                                 seg(p, vec2(-0.22, 0.06), vec2(0.22, -0.04), 0.14)),
                             seg(p, vec2(0.22, -0.04), vec2(-0.3, -0.88), 0.14));
  if (kind == 12) {                                                                   // crosshair
    float ring = abs(length(p) - 0.58) - 0.1;
    float ticks = min(sdBox(p, vec2(0.07, 0.92)), sdBox(p, vec2(0.92, 0.07)));
    ticks = max(ticks, 0.3 - max(abs(p.x), abs(p.y)));
    return min(min(ring, ticks), length(p) - 0.13);
  }
  if (kind == 13) return min(min(seg(p, vec2(-0.62, 0.05), vec2(0.0, 0.62), 0.14),    // chevrons
                                 seg(p, vec2(0.62, 0.05), vec2(0.0, 0.62), 0.14)),
                             min(seg(p, vec2(-0.62, -0.58), vec2(0.0, -0.01), 0.14),
                                 seg(p, vec2(0.62, -0.58), vec2(0.0, -0.01), 0.14)));
  if (kind == 14) {                                                                   // magnet
    float arc = max(abs(length(p - vec2(0.0, 0.0)) - 0.5) - 0.2, p.y);
    float arms = sdBox(vec2(abs(p.x) - 0.5, p.y - 0.4), vec2(0.2, 0.4));
    return min(arc, arms);
  }
  if (kind == 15) {                                                                   // snowflake
    float d = 1e5;
    for (int i = 0; i < 3; ++i) {
      float a = float(i) * 1.0471976;
      vec2 dir = vec2(cos(a), sin(a));
      d = min(d, seg(p, -dir * 0.86, dir * 0.86, 0.08));
      for (int s = -1; s <= 1; s += 2) {
        vec2 tip = dir * 0.55 * float(s);
        vec2 side = vec2(-dir.y, dir.x) * 0.22;
        d = min(d, min(seg(p, tip, tip + dir * 0.2 * float(s) + side, 0.06),
                       seg(p, tip, tip + dir * 0.2 * float(s) - side, 0.06)));
      }
    }
    return d;
  }
  if (kind == 16) {                                                                   // flame
    float ball = length(p - vec2(0.0, -0.32)) - 0.55;
    float w = 0.55 * clamp((0.95 - p.y) / 1.27, 0.0, 1.0);
    float x = p.x - 0.16 * sin(p.y * 4.5) * clamp(p.y + 0.3, 0.0, 1.0);  // a flickering tongue
    float cone = max(abs(x) - w, max(p.y - 0.95, -0.32 - p.y));
    float core = length(p - vec2(0.0, -0.38)) - 0.2;  // the hollow of the flame
    return max(min(ball, cone), -core);
  }
  if (kind == 17) {                                                                   // hourglass
    float glass = max(abs(p.x) - (0.08 + 0.55 * abs(p.y)), abs(p.y) - 0.78);
    float caps = sdBox(vec2(p.x, abs(p.y) - 0.82), vec2(0.68, 0.09));
    return min(glass, caps);
  }
  if (kind == 18) return polar(p, 8.0, 0.42, 0.95, 4.0);                              // burst
  if (kind == 19) {                                                                   // drone
    vec2 q = abs(p);
    float rotor = length(q - vec2(0.55, 0.55)) - 0.27;
    float arm = seg(q, vec2(0.0), vec2(0.55, 0.55), 0.09);
    return min(min(rotor, arm), length(p) - 0.3);
  }
  if (kind == 20) {                                                                   // dome
    float arc = max(abs(length(p - vec2(0.0, -0.35)) - 0.78) - 0.13, -0.35 - p.y);
    return min(arc, length(p - vec2(0.0, -0.35)) - 0.2);
  }
  return 1.0;
}
float shape(int kind, vec2 uv, vec2 size) {
  vec2 p = uv * 2.0 - 1.0;
  float aa = 3.0 / max(min(size.x, size.y), 1.0);
  if (kind >= 7) return 1.0 - smoothstep(-aa * 0.5, aa * 0.5, icon(kind, p));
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

// Positions arrive in world space, so only the view-projection matrix is applied. The disc flag
// and uv pass through for the fragment stage to shape the edge.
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

// With the disc flag set, alpha is full out to uv length 0.35 and fades to nothing at 1, passing
// one half at 0.675. This needs uv centred on zero. Without the flag the triangle keeps its vertex
// alpha throughout.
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

// Returns a shader the caller must delete, or 0 on failure, when the shader object is already gone
// and the driver's log is in `error`. `error` may be null if the caller does not want the text.
// The null length array tells GL that the source is null-terminated.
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

// Returns a program the caller owns, or 0 with the reason in `error`. Each early return frees what
// was created before it, so a failed build leaves no GL objects behind.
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
  // Attached shaders are only marked for deletion here; GL frees them along with the program, so
  // deleting the program is enough from now on.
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

// Several names may share one shape. 5 is never returned, because DrawUi uses it for font glyphs,
// and unknown names give 0, a plain filled quad.
int SpriteKind(const std::string& name) {
  if (name == "circle" || name == "knob" || name == "dot") return 1;
  if (name == "ring") return 2;
  if (name == "rounded" || name == "panel" || name == "button") return 3;
  if (name == "arrow") return 4;
  if (name == "marker") return 6;
  const auto& icons = IconSpriteNames();
  // An icon's number is its list position plus 7, so index 2 becomes 9, the cross. Reordering the
  // list without reordering the branches of icon() would swap pictures.
  for (size_t i = 0; i < icons.size(); ++i)
    if (name == icons[i]) return 7 + static_cast<int>(i);
  return 0;
}

// The numbers select the pattern branches in kMeshFs; 0 matches none of them and leaves the colour
// unpatterned.
int TextureKind(const std::string& name) {
  if (name == "stripes") return 1;
  if (name == "checker") return 2;
  if (name == "noise") return 3;
  return 0;
}

}  // namespace ts::gl
