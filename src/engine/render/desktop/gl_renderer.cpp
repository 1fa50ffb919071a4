/*
 * Draws a frame in OpenGL: Run queues the interface, draws cameras with target textures, draws the
 * main camera off screen, adds a blurred glow, puts the interface on top and frees what went
 * unused. DrawCamera is the pass shared by the screen and the texture targets. Uploads are cached
 * by object address in meshes_, textures_ and targets_, and checked against the source object
 * before reuse, as an address can be taken again. Passes lean on GL state left by earlier ones,
 * such as depth writes and blending, so their order matters. The GL context must be current for
 * construction, drawing and destruction.
 */
#include "engine/render/desktop/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/pattern_textures.h"
#include "engine/render/render_texture.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"

namespace engine {

namespace {

// ---- shaders: written once for GL 3.3 core and GLES 3.0 (only the header differs) ----

constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(uModel) * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * w;
})";

// Night neon: colours are mostly self-lit, a soft key light from above shapes them, glossy surfaces
// reflect the sky at grazing angles, distance fades to the horizon glow. Emission and very bright
// colours also go to the bloom target.
constexpr const char* kMeshFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uAlpha;
uniform vec4 uTint;
uniform sampler2D uTex;
uniform vec2 uUvOffset;
uniform vec2 uUvScale;
uniform int uRoad;
uniform int uRoadPlain;
uniform vec3 uEye;
uniform vec3 uSkyTop;
uniform vec3 uHorizon;
uniform float uFogFar;
layout(location = 0) out vec4 oColor;
layout(location = 1) out vec4 oBright;
void main() {
    vec2 uv = vUv * uUvScale + uUvOffset;
    vec4 tex = texture(uTex, uv);
    vec4 base = uColor * tex * uTint;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toEye = normalize(uEye - vWorld);
    vec3 light = normalize(vec3(0.3, 1.0, -0.4));
    float diffuse = 0.6 + 0.4 * max(dot(n, light), 0.0);
    vec3 lit = base.rgb * diffuse;
    float gloss = 0.0;
    if (uRoad == 1) {
        // The road: dark glass in the material's colour, lane lines at the quarters and edges that
        // glow in the emission's hue (cyan on a plain stretch).
        float u = fract(vUv.x);
        float lane = 0.0;
        for (int i = 1; i < 4; ++i) lane = max(lane, 1.0 - smoothstep(0.004, 0.014, abs(u - float(i) * 0.25)));
        float edge = 1.0 - smoothstep(0.012, 0.04, min(u, 1.0 - u));
        vec3 glow = dot(uEmission, uEmission) > 0.0001 ? normalize(uEmission) * 1.3 : vec3(0.1, 0.85, 1.0);
        vec3 surface = (uRoadPlain == 1 ? vec3(0.06, 0.05, 0.12) : uColor.rgb * 0.3) * diffuse;
        lit = surface + vec3(0.42, 0.32, 0.95) * lane * 0.55 + glow * edge;
        gloss = 0.6;
        oBright = vec4(glow * edge * 0.9 + vec3(0.2, 0.15, 0.5) * lane * 0.35, 1.0);
    } else {
        gloss = 0.15;
        oBright = vec4(uEmission + max(lit - vec3(0.7), vec3(0.0)) * 1.5, 1.0);
    }
    lit += uEmission;
    vec3 r = reflect(-toEye, n);
    float fres = pow(1.0 - max(dot(n, toEye), 0.0), 4.0);
    lit += mix(uHorizon, uSkyTop, clamp(r.y, 0.0, 1.0)) * fres * gloss * 2.0;
    float dist = length(uEye - vWorld);
    float fog = clamp((dist - uFogFar * 0.35) / (uFogFar * 0.65), 0.0, 1.0);
    lit = mix(lit, uHorizon, fog * fog);
    oBright.rgb *= 1.0 - fog;
    float a = base.a * uAlpha;
    oColor = vec4(lit, a);
    oBright.a = a;
})";

// One oversized triangle made from the vertex number alone, with no vertex buffer. Vertices 0, 1
// and 2 give p = (0,0), (2,0) and (0,2), so positions (-1,-1), (3,-1) and (-1,3). The part inside
// the screen has vUv running from 0 to 1, and there is no diagonal seam as with two triangles.
constexpr const char* kFullscreenVs = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

// Finds the view ray of a pixel by unprojecting its points on the far and near planes and
// subtracting them, which cancels the camera's position. Above the horizon the colour runs from
// the glow to the top colour; below it the glow darkens, down to 1 - 0.2 * 2 = 0.6 of its strength
// where the height is clamped. The bright output is black, so the sky adds nothing to the bloom.
constexpr const char* kSkyFs = R"(
in vec2 vUv;
uniform mat4 uInvViewProj;
uniform vec3 uSkyTop;
uniform vec3 uHorizon;
layout(location = 0) out vec4 oColor;
layout(location = 1) out vec4 oBright;
void main() {
    vec4 far = uInvViewProj * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(vUv * 2.0 - 1.0, -1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    float h = clamp(dir.y, -0.2, 1.0);
    float t = pow(clamp(h, 0.0, 1.0), 0.45);
    vec3 c = mix(uHorizon * 1.35, uSkyTop, t);
    if (h < 0.0) c = uHorizon * 1.35 * (1.0 + h * 2.0);
    oColor = vec4(c, 1.0);
    oBright = vec4(0.0, 0.0, 0.0, 1.0);
})";

// Spreads the six vertices of a particle, which share one centre, along the camera's right and up
// axes, so the quad faces the camera from wherever it is seen.
constexpr const char* kParticleVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSize;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    vec3 p = aPos + (uRight * aCorner.x + uUp * aCorner.y) * aSize;
    gl_Position = uViewProj * vec4(p, 1.0);
})";

// Alpha falls from full at the centre to 0 at distance 1, so the quad's corners, at about 1.41,
// add nothing and the particle looks round. The colour is multiplied by alpha here because the
// blend adds it unscaled. The same value goes to the bright output, so particles bloom in full
// colour.
constexpr const char* kParticleFs = R"(
in vec2 vCorner;
in vec4 vColor;
layout(location = 0) out vec4 oColor;
layout(location = 1) out vec4 oBright;
void main() {
    float d = length(vCorner);
    float a = vColor.a * clamp(1.0 - d, 0.0, 1.0);
    oColor = vec4(vColor.rgb * a, a);
    oBright = vec4(vColor.rgb * a, a);
})";

// One axis of a Gaussian-like blur, as uStep is non-zero along one direction at a time. The
// offsets fall between texels so that linear filtering blends two of them per fetch, which makes
// five fetches do the work of nine. The weights sum to 0.227 + 2 * 0.316 + 2 * 0.070 = 0.999, so
// repeated passes hardly change the brightness.
constexpr const char* kBlurFs = R"(
in vec2 vUv;
uniform sampler2D uTex;
uniform vec2 uStep;
out vec4 oColor;
void main() {
    vec3 c = texture(uTex, vUv).rgb * 0.227;
    c += (texture(uTex, vUv + uStep * 1.385).rgb + texture(uTex, vUv - uStep * 1.385).rgb) * 0.316;
    c += (texture(uTex, vUv + uStep * 3.231).rgb + texture(uTex, vUv - uStep * 3.231).rgb) * 0.070;
    oColor = vec4(c, 1.0);
})";

// The glow is added rather than mixed in, so it can brighten the scene but never darken it; sums
// above 1 are cut off when written to the screen.
constexpr const char* kCompositeFs = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uStrength;
out vec4 oColor;
void main() {
    vec3 c = texture(uScene, vUv).rgb + texture(uBloom, vUv).rgb * uStrength;
    oColor = vec4(c, 1.0);
})";

// Interface positions count pixels from the top left, so y is flipped on the way to clip space:
// with a screen 1000 wide, x = 500 lands at 0, and y = 0 lands at the top edge, 1. The flat
// outputs hold values that are equal on all vertices of a quad, so they need no interpolation.
constexpr const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;  // kind, corner radius, outline width, glow reach
layout(location = 5) in vec2 aHalf;
layout(location = 6) in vec4 aOutline;
layout(location = 7) in vec4 aGlow;
layout(location = 8) in vec4 aBottom;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;
flat out vec2 vHalf;
flat out vec4 vOutline;
flat out vec4 vGlow;
flat out vec4 vBottom;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    vHalf = aHalf;
    vOutline = aOutline;
    vGlow = aGlow;
    vBottom = aBottom;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
})";

// Shaped images: the distance field of engine::ui::ShapeDistance and the layers of ShapeColor
// (src/engine/ui/shape.cpp); the two are kept in step.
constexpr const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;
flat in vec2 vHalf;
flat in vec4 vOutline;
flat in vec4 vGlow;
flat in vec4 vBottom;
uniform sampler2D uTex;
out vec4 oColor;

float roundedBox(vec2 p, vec2 half_, float radius) {
    float r = clamp(radius, 0.0, min(half_.x, half_.y));
    vec2 q = abs(p) - half_ + r;
    return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;
}
float star5(vec2 p, float r, float inner) {
    const vec2 k1 = vec2(0.809016994, -0.587785252);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = inner * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * (p.y * ba.x - p.x * ba.y < 0.0 ? -1.0 : 1.0);
}
float shapeDistance(int kind, vec2 p) {
    if (kind == 2) {
        if (vHalf.x <= 0.0 || vHalf.y <= 0.0) return 1.0;
        return (length(p / vHalf) - 1.0) * min(vHalf.x, vHalf.y);
    }
    if (kind == 3) {
        float r = min(vHalf.x / 0.951, vHalf.y / 0.905);
        return star5(p + vec2(0.0, 0.0955 * r), r, 0.5);
    }
    return roundedBox(p, vHalf, kind == 1 ? vShape.y : 0.0);
}

void main() {
    vec4 fill = texture(uTex, vUv) * vColor;
    int kind = int(vShape.x + 0.5);
    if (kind == 0) {
        oColor = fill;
        return;
    }
    // One screen pixel in the element's units: the width of the antialiased edge.
    float aa = max(length(vec2(dFdx(vLocal.x), dFdy(vLocal.x))), 1e-4);
    float d = shapeDistance(kind, vLocal);
    float cover = clamp(0.5 - d / aa, 0.0, 1.0);
    float inner = vShape.z > 0.0 ? clamp(0.5 - (d + vShape.z) / aa, 0.0, 1.0) : cover;
    float t = vHalf.y > 0.0 ? clamp((vLocal.y + vHalf.y) / (2.0 * vHalf.y), 0.0, 1.0) : 1.0;
    vec4 body = fill * mix(vBottom, vec4(1.0), t);
    float halo = 0.0;
    if (vShape.w > 0.0) {
        float x = 1.0 - clamp(d / vShape.w, 0.0, 1.0);
        halo = vGlow.a * x * x * (1.0 - cover);
    }
    float fa = body.a * inner;
    float oa = vOutline.a * (cover - inner);
    float a = fa + oa + halo;
    if (a <= 0.0) discard;
    vec3 rgb = body.rgb * fa + vOutline.rgb * oa + vGlow.rgb * halo;
    oColor = vec4(rgb / a, min(a, 1.0));
})";

unsigned Compile(GLenum kind, const std::string& header, const char* body) {
    const unsigned s = glCreateShader(kind);
    // The header has to come first, because GLSL accepts nothing but blanks and comments before
    // #version. The joined string must stay alive until glShaderSource has copied it.
    const std::string text = header + body;
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        // The exception leaves no handle with the caller, so the shader is deleted here once its
        // log has been read.
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader compile failed: ") + log);
    }
    return s;
}

unsigned Program(const std::string& header, const char* vs, const char* fs) {
    const unsigned v = Compile(GL_VERTEX_SHADER, header, vs);
    const unsigned f = Compile(GL_FRAGMENT_SHADER, header, fs);
    const unsigned p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here and goes away with the program, so the
    // program is the one handle left to keep.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shader link failed: ") + log);
    }
    return p;
}

// Gives -1 when the program has no active uniform of that name, for instance one the GLSL compiler
// dropped as unused. GL ignores glUniform calls on location -1, so a misspelt name fails without
// an error.
GLint Loc(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

// Creates a texture with a single level. With null data the storage is allocated but its contents
// are undefined, which suits targets that are cleared or overdrawn before they are read. The new
// texture stays bound to the active unit, replacing whatever was bound there.
unsigned MakeTexture(int w, int h, GLenum internal, GLenum format, GLenum type, const void* data, bool repeat) {
    unsigned t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, data);
    // The default minifying filter expects mipmaps; without this line the texture would be
    // incomplete and would not sample properly, as no further levels are made.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

// The glow low on the sky: the sky's colour lifted towards violet.
glm::vec3 Horizon(const glm::vec3& top) { return top * 1.25f + glm::vec3(0.0f, 0.015f, 0.12f); }

// A plain, case-sensitive search anywhere in the name: any texture with "Lanes" in it makes
// DrawItems use the road branch of the mesh shader.
bool IsLaneTexture(const std::string& name) { return name.find("Lanes") != std::string::npos; }

glm::vec4 ColorOr(const Material& m, const char* name, glm::vec4 fallback) {
    return m.HasColor(name) ? m.GetColor(name) : fallback;
}

// 2 + 2 + 4 + 2 + 4 + 2 + 4 + 4 + 4 floats. The number has to agree with the attribute sizes set
// in the constructor, the inputs of kUiVs and the values DrawUi writes per vertex; if one changes,
// all of them must.
constexpr std::size_t kUiVertexFloats = 28;

// Interleaved float attributes, one after another at locations 0, 1, ...: `sizes` floats each.
void FloatAttributes(std::initializer_list<GLint> sizes) {
    // The stride must be known before the first attribute is described, hence two passes over the
    // sizes. For {3, 3, 2} it is 32 bytes, with offsets 0, 12 and 24. The vertex array and its
    // buffer must be bound beforehand, since glVertexAttribPointer records the current
    // GL_ARRAY_BUFFER in the current vertex array.
    GLsizei stride = 0;
    for (GLint n : sizes) stride += static_cast<GLsizei>(n * sizeof(float));
    GLuint location = 0;
    std::size_t offset = 0;
    for (GLint n : sizes) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        ++location;
        offset += static_cast<std::size_t>(n) * sizeof(float);
    }
}

}  // namespace

GlRenderer::GlRenderer(bool gles) : gles_(gles) {
    ui::FontLibrary::Default();  // the fonts are looked up once, at start; a missing one is logged there
    // GLES has no default float precision in fragment shaders, so it has to be declared there;
    // desktop GL needs no such line.
    const std::string header = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    meshProgram_ = Program(header, kMeshVs, kMeshFs);
    skyProgram_ = Program(header, kFullscreenVs, kSkyFs);
    particleProgram_ = Program(header, kParticleVs, kParticleFs);
    blurProgram_ = Program(header, kFullscreenVs, kBlurFs);
    compositeProgram_ = Program(header, kFullscreenVs, kCompositeFs);
    uiProgram_ = Program(header, kUiVs, kUiFs);

    // The core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes, as in the fullscreen passes.
    glGenVertexArrays(1, &emptyVao_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // Sampling white leaves a colour unchanged when multiplied, so the shaders need no separate
    // path for untextured meshes and quads.
    whiteTexture_ = MakeTexture(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, white, true);
    const std::uint8_t black[4] = {0, 0, 0, 255};
    blackTexture_ = MakeTexture(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, black, true);

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    FloatAttributes({3, 2, 4, 1});  // position, corner, colour, size

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    FloatAttributes({2, 2, 4, 2, 4, 2, 4, 4, 4});  // position, uv, colour, then the shape (see kUiVs)
    glBindVertexArray(0);
    MakeTargets();
}

// Deletes GL objects, so it has to run while the context that made them is still current.
GlRenderer::~GlRenderer() {
    FreeTargets();
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [key, t] : targets_) FreeTarget(t);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteTextures(1, &blackTexture_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteVertexArrays(1, &particleVao_);
    glDeleteBuffers(1, &particleVbo_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteBuffers(1, &uiVbo_);
    for (unsigned p : {meshProgram_, skyProgram_, particleProgram_, blurProgram_, compositeProgram_, uiProgram_})
        glDeleteProgram(p);
}

void GlRenderer::SetViewport(int width, int height) {
    // A minimised window may report 0 by 0. Clamping first keeps the textures valid and the aspect
    // ratio finite, and lets a repeated 0 by 0 compare equal to the stored 1 by 1 instead of
    // rebuilding the targets each time.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    FreeTargets();
    MakeTargets();
}

// Builds the off-screen buffers at the current size. The scene framebuffer has two colour
// textures, matching the oColor and oBright outputs of the scene shaders, and a shared depth
// buffer. Old buffers are not released here, so FreeTargets has to come first on a resize.
void GlRenderer::MakeTargets() {
    sceneColor_ = MakeTexture(width_, height_, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false);
    sceneBright_ = MakeTexture(width_, height_, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false);
    glGenRenderbuffers(1, &sceneDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glGenFramebuffers(1, &sceneFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, sceneBright_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("the scene render target is incomplete");
    // A quarter of each side: the halo is soft anyway, and software GL pays per pixel.
    blurW_ = std::max(width_ / 4, 1);
    // The lower bound matters for tiny windows: 1920 by 1080 gives 480 by 270, but a height of 3
    // would give 0, which is no usable target.
    blurH_ = std::max(height_ / 4, 1);
    // Two blur buffers, because a pass may not read the texture it is drawing into; Bloom switches
    // between them.
    for (int i = 0; i < 2; ++i) {
        blurTex_[i] = MakeTexture(blurW_, blurH_, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false);
        glGenFramebuffers(1, &blurFbo_[i]);
        glBindFramebuffer(GL_FRAMEBUFFER, blurFbo_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, blurTex_[i], 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::FreeTargets() {
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteTextures(1, &sceneColor_);
    glDeleteTextures(1, &sceneBright_);
    glDeleteRenderbuffers(1, &sceneDepth_);
    glDeleteFramebuffers(2, blurFbo_);
    glDeleteTextures(2, blurTex_);
}

GlRenderer::GpuMesh& GlRenderer::Upload(const DrawItem& item) {
    // A shared mesh is keyed by its own address, so all items using it share one upload; a mesh
    // without sharing is keyed by the component that owns it.
    const void* key = item.sharedMesh ? static_cast<const void*>(item.sharedMesh.get())
                                      : static_cast<const void*>(item.owner.get());
    GpuMesh& g = meshes_[key];
    // Stamped before the early return below, so a mesh that is merely reused also counts as drawn
    // and is kept by Evict.
    g.usedFrame = frame_;
    // Finding the key is not enough: the entry must also belong to the same object, and an owner's
    // mesh must have the same version. A shared mesh is compared by identity alone, so changing
    // its vertices in place would not cause a new upload.
    const bool same = g.vao != 0 && (item.sharedMesh ? g.shared == item.sharedMesh
                                                      : g.owner.get() == item.owner.get() && g.version == item.version);
    if (same) return g;
    // The GL objects are made once per entry; a changed mesh refills the same buffers below.
    if (g.vao == 0) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    g.owner = item.owner;
    g.shared = item.sharedMesh;
    g.version = item.version;
    const Mesh& m = *item.mesh;
    std::vector<float> data;
    data.reserve(m.vertices.size() * 8);
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        // A mesh without normals is lit as if it faced up, and one without uvs samples a single
        // texel. Where normals or uvs exist, there must be at least one per vertex, as they are
        // read by the same index.
        const glm::vec3 n = m.normals.empty() ? glm::vec3(0, 1, 0) : m.normals[i];
        const glm::vec2 uv = m.uvs.empty() ? glm::vec2(0) : m.uvs[i];
        data.insert(data.end(), {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z, n.x, n.y, n.z, uv.x, uv.y});
    }
    // The element buffer binding is stored in the vertex array, so the array must be bound before
    // it. That is why drawing later needs just the vertex array.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.triangles.size() * sizeof(std::uint32_t)),
                 m.triangles.data(), GL_STATIC_DRAW);
    FloatAttributes({3, 3, 2});  // position, normal, uv
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(m.triangles.size());
    return g;
}

// Turns a texture into a GL name ready to bind, uploading it when it is new or has changed. A
// missing or empty texture gives white. The name is good for this frame's drawing; a later upload
// or Evict can delete it, so it should not be stored.
unsigned GlRenderer::TextureFor(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return whiteTexture_;
    if (texture->renderTarget()) {
        // What its camera drew this frame; black until a camera has drawn into it.
        auto it = targets_.find(texture.get());
        return it != targets_.end() && it->second.source.lock() == texture ? it->second.color : blackTexture_;
    }
    GpuTexture& g = textures_[texture.get()];
    // Reported on each request, cached or not, so that the residency bookkeeping knows the size
    // and the last frame of use when Evict runs.
    residency_.Use(texture.get(), texture->rgba().size(), frame_);
    // The weak pointer guards against a new texture placed at the address of a dead one, the
    // version against pixels changed since the upload.
    const bool same = g.id != 0 && g.source.lock() == texture && g.version == texture->version();
    if (same) return g.id;
    if (g.id) glDeleteTextures(1, &g.id);
    g.id = MakeTexture(texture->width(), texture->height(), GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE,
                       texture->rgba().data(), true);
    g.source = texture;
    g.version = texture->version();
    return g.id;
}

void GlRenderer::Run() {
    // Advanced before anything is drawn, since the caches stamp their entries with it and Evict
    // measures age against it.
    ++frame_;
    stats_ = {};
    Engine& engine = Engine::Instance();
    const Scene* const scenes[] = {&engine.scene(), &engine.persistentScene()};
    for (const Scene* s : scenes) canvasFrame_.AddCanvases(*s, ui_, uiStyle_, &sprites_);
    // Culling is off, yet the winding still matters: it sets gl_FrontFacing, by which the mesh
    // shader turns the normals of back faces towards the viewer.
    glFrontFace(kFrontFacesClockwise ? GL_CW : GL_CCW);
    glDisable(GL_CULL_FACE);  // thin pieces (strips, quads) are seen from both sides
    // Cameras with a target texture first, so the interface can show what they drew this frame.
    DrawTargets(scenes);

    Camera* camera = Camera::main();
    // A main camera with a target texture was already drawn by DrawTargets, so the screen then
    // gets the interface alone, on black.
    if (camera && camera->node() && !camera->targetTexture) {
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glViewport(0, 0, width_, height_);
        const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        // A new framebuffer writes to its first colour attachment alone; without this the bright
        // output would be dropped and the bloom would read an undefined texture.
        glDrawBuffers(2, both);
        // glClear obeys the depth mask, so with writes off the depth of the last frame would
        // survive and hide parts of this one.
        glDepthMask(GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawCamera(*camera, static_cast<float>(width_) / static_cast<float>(height_), scenes);
        Bloom();
        Composite();
    } else {
        // No view on the screen (the home scene's tabs): the scene, its glow and their composite
        // would all be black, so the interface goes straight onto black. In software GL those
        // passes were a good part of such a frame.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width_, height_);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Comes after the composite, so the interface covers the scene and is neither blurred nor fed
    // into the bloom.
    DrawUi();
    // Last, when everything drawn in this frame carries its number and cannot be taken for unused.
    Evict();
}

// Draws one view into the framebuffer that the caller has bound, sized and cleared. The order is
// sky, opaque items, transparent items, particles: each blended layer needs what lies behind it to
// be in place already.
void GlRenderer::DrawCamera(const Camera& camera, float aspect, std::span<const Scene* const> scenes) {
    const glm::mat4 view = camera.View();
    const glm::mat4 viewProj = camera.Projection(aspect) * view;
    const glm::vec3 eye = camera.node()->position();
    // The queue is shared by all cameras, so it has to be collected for this view before its sky
    // and items are read.
    queue_.Collect(scenes, view);
    // The sky's own tint when the scene has a sky, else the camera's background colour.
    const Material* sky = queue_.sky();
    const glm::vec3 skyTop = sky && sky->HasColor("_Tint") ? glm::vec3(sky->GetColor("_Tint"))
                                                            : glm::vec3(camera.background);
    // Fog starts at 35% of this distance and is complete at the full distance. With a far clip of
    // 1000 the cap gives 900, so fog sets in at 315 and geometry has faded into the horizon colour
    // before the far plane cuts it off.
    const float fogFar = std::min(camera.farClip, 900.0f);
    DrawSky(viewProj, skyTop);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    DrawItems(queue_.opaque(), viewProj, eye, skyTop, fogFar);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still tested against the opaque depth but do not write their own, so
    // one of them cannot hide another, or a particle, drawn after it.
    glDepthMask(GL_FALSE);
    DrawItems(queue_.transparent(), viewProj, eye, skyTop, fogFar);
    DrawParticles(viewProj, view);
    // Put back for the next clear, and the tests and blending are switched off because the
    // fullscreen passes that follow do not set them.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

// Gives the framebuffer for a render texture, building it on first use. It is keyed by the texture
// that the interface samples, so TextureFor finds the same entry and returns its colour buffer.
GlRenderer::GpuTarget& GlRenderer::TargetFor(const RenderTexture& target) {
    GpuTarget& g = targets_[target.texture().get()];
    g.usedFrame = frame_;
    if (g.fbo && g.source.lock() == target.texture()) return g;
    // Drops buffers left by a dead texture whose address is in use again. On a new entry the
    // handles are 0 and nothing happens.
    FreeTarget(g);
    g.source = target.texture();
    g.width = target.width();
    g.height = target.height();
    glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    g.color = MakeTexture(g.width, g.height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.color, 0);
    // The depth buffer of the bits asked for; a render texture without one draws without depth.
    g.hasDepth = target.depth() > 0;
    if (g.hasDepth) {
        // 16 and 24 bits get their exact formats; any other positive depth gets 32-bit float.
        const GLenum format = target.depth() == 16   ? GL_DEPTH_COMPONENT16
                              : target.depth() == 24 ? GL_DEPTH_COMPONENT24
                                                     : GL_DEPTH_COMPONENT32F;
        glGenRenderbuffers(1, &g.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, format, g.width, g.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("render texture \"" + target.name() + "\": the GL driver cannot draw into " +
                                 std::to_string(g.width) + " x " + std::to_string(g.height) + " with a " +
                                 std::to_string(target.depth()) + "-bit depth buffer");
    return g;
}

void GlRenderer::FreeTarget(GpuTarget& g) {
    if (g.fbo) glDeleteFramebuffers(1, &g.fbo);
    if (g.color) glDeleteTextures(1, &g.color);
    if (g.depth) glDeleteRenderbuffers(1, &g.depth);
    // Zeroed so that a second call does nothing; a stale name could by then belong to another GL
    // object. The assignment also makes TargetFor build the entry anew.
    g.fbo = g.color = g.depth = 0;
}

void GlRenderer::DrawTargets(std::span<const Scene* const> scenes) {
    cameras_.clear();
    for (const Scene* s : scenes)
        for (std::size_t i = 0; i < s->rootCount(); ++i) s->rootNode(i)->GetComponentsInChildren(cameras_);
    for (Camera* camera : cameras_) {
        // The search also returns disabled cameras and those that draw to the screen, so both are
        // left out here.
        if (!camera->isActiveAndEnabled() || !camera->targetTexture) continue;
        const RenderTexture& target = *camera->targetTexture;
        GpuTarget& g = TargetFor(target);
        // TargetFor binds a framebuffer while building it but not when it returns a cached one, so
        // it is bound here in both cases.
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glViewport(0, 0, g.width, g.height);
        const GLenum first[1] = {GL_COLOR_ATTACHMENT0};
        glDrawBuffers(1, first);  // the bright parts the shaders also write have nowhere to go: no bloom here
        glDepthMask(GL_TRUE);
        const glm::vec4& bg = camera->background;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        // The depth bit is asked for when there is a depth buffer to clear. Without one GL lets
        // every depth test pass, so later items simply cover earlier ones.
        glClear(GL_COLOR_BUFFER_BIT | (g.hasDepth ? GL_DEPTH_BUFFER_BIT : 0));
        DrawCamera(*camera, static_cast<float>(g.width) / static_cast<float>(g.height), scenes);
        ++stats_.targets;
    }
}

void GlRenderer::DrawSky(const glm::mat4& viewProj, const glm::vec3& top) {
    // The sky fills every pixel without touching depth, so whatever is drawn next appears in front
    // of it.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    const glm::mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(Loc(skyProgram_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(Loc(skyProgram_, "uSkyTop"), 1, glm::value_ptr(top));
    const glm::vec3 horizon = Horizon(top);
    glUniform3fv(Loc(skyProgram_, "uHorizon"), 1, glm::value_ptr(horizon));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    // DrawCamera relies on this: it does not turn depth writes on itself before drawing the opaque
    // items.
    glDepthMask(GL_TRUE);
}

// Draws the items in the order given, which matters for transparent ones. Camera and sky values
// are set once per call; everything that depends on the material is set for each item, with a
// default where the material has none, so no value leaks from one item to the next.
void GlRenderer::DrawItems(const std::vector<DrawItem>& items, const glm::mat4& viewProj, const glm::vec3& eye,
                           const glm::vec3& skyTop, float fogFar) {
    if (items.empty()) return;
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(Loc(meshProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(Loc(meshProgram_, "uEye"), 1, glm::value_ptr(eye));
    const glm::vec3 horizon = Horizon(skyTop);
    glUniform3fv(Loc(meshProgram_, "uSkyTop"), 1, glm::value_ptr(skyTop));
    glUniform3fv(Loc(meshProgram_, "uHorizon"), 1, glm::value_ptr(horizon));
    glUniform1f(Loc(meshProgram_, "uFogFar"), fogFar);
    glUniform1i(Loc(meshProgram_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    // Looked up once outside the loop, because asking the driver by name for every item would be
    // slow.
    const GLint model = Loc(meshProgram_, "uModel"), color = Loc(meshProgram_, "uColor"),
                emission = Loc(meshProgram_, "uEmission"), alpha = Loc(meshProgram_, "uAlpha"),
                tint = Loc(meshProgram_, "uTint"), offset = Loc(meshProgram_, "uUvOffset"),
                scale = Loc(meshProgram_, "uUvScale"), road = Loc(meshProgram_, "uRoad"),
                roadPlain = Loc(meshProgram_, "uRoadPlain");
    for (const DrawItem& item : items) {
        const Material& m = *item.material;
        GpuMesh& g = Upload(item);
        // Lane textures, and materials with no colour or texture of their own, are the road surface.
        const bool plain = !m.HasColor("_Color") && !m.HasTexture("_MainTex");
        // A plain material takes the road branch with the shader's fixed dark surface; a lane
        // texture takes it with 0.3 of the material's colour. In both, zero emission turns the
        // edge lines cyan.
        const bool isRoad = plain || (m.HasTexture("_MainTex") && IsLaneTexture(m.GetTexture("_MainTex")));
        glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(item.model));
        glUniform4fv(color, 1, glm::value_ptr(ColorOr(m, "_Color", glm::vec4(1.0f))));
        const glm::vec4 e = ColorOr(m, "_EmissionColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        glUniform3f(emission, e.r, e.g, e.b);
        glUniform1f(alpha, m.HasFloat("_Alpha") ? m.GetFloat("_Alpha") : 1.0f);
        // The tint may be stored as a colour or as a vector; the colour wins when both exist, and
        // white leaves the result unchanged.
        const glm::vec4 t = m.HasColor("_Tint") ? m.GetColor("_Tint") : m.HasVector("_Tint") ? m.GetVector("_Tint")
                                                                                             : glm::vec4(1.0f);
        glUniform4fv(tint, 1, glm::value_ptr(t));
        glUniform1i(road, isRoad ? 1 : 0);
        glUniform1i(roadPlain, plain ? 1 : 0);
        unsigned tex = whiteTexture_;
        glm::vec2 uvOffset(0.0f), uvScale(1.0f);
        if (m.HasTexture("_MainTex")) {
            const Material::TextureSlot& slot = m.GetTextureSlot("_MainTex");
            // Offset and scale apply even when the slot names no texture; the white texel then
            // gives the same colour at any uv.
            uvOffset = slot.offset;
            uvScale = slot.scale;
            // This may upload and bind a texture, so the bind before the draw has to come after
            // it.
            if (!slot.texture.empty()) tex = TextureFor(PatternTexture(slot.texture));
        }
        glUniform2fv(offset, 1, glm::value_ptr(uvOffset));
        glUniform2fv(scale, 1, glm::value_ptr(uvScale));
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindVertexArray(g.vao);
        // The index type must match the 32-bit indices that Upload stored; the null pointer means
        // offset 0 in the vertex array's element buffer.
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        ++stats_.meshes;
    }
    glBindVertexArray(0);
}

// Gathers the particles of both scenes into one buffer and draws them in a single call. It expects
// DrawCamera to have enabled blending and the depth test and turned depth writes off.
void GlRenderer::DrawParticles(const glm::mat4& viewProj, const glm::mat4& view) {
    particleVerts_.clear();
    // Two triangles per particle, as offsets from its centre. With 10 floats per vertex a particle
    // takes 60 floats, so 100 particles make 6000 floats and 600 vertices.
    const glm::vec2 corners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    std::vector<ParticleEmitter*> found;
    for (const Scene* s : {&Engine::Instance().scene(), &Engine::Instance().persistentScene()})
        for (std::size_t i = 0; i < s->rootCount(); ++i) s->rootNode(i)->GetComponentsInChildren(found);
    for (const ParticleEmitter* e : found) {
        // Interface particles live in canvas space; the 3D pass leaves them out.
        if (!e->isActiveAndEnabled() || e->node()->GetComponent<ui::RectTransform>()) continue;
        for (const auto& p : e->particles()) {
            const glm::vec3 pos = e->WorldPosition(p);
            const glm::vec4 c = e->ColorOf(p);
            // The quad reaches the size out from the centre; its soft disc fades out towards the edge.
            const float half = e->SizeOf(p);
            for (const auto& k : corners)
                particleVerts_.insert(particleVerts_.end(), {pos.x, pos.y, pos.z, k.x, k.y, c.r, c.g, c.b, c.a, half});
            ++stats_.particles;
        }
    }
    if (particleVerts_.empty()) return;
    glUseProgram(particleProgram_);
    glUniformMatrix4fv(Loc(particleProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    // The camera's right and up in world space: the rows of the view's rotation.
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]), up(view[0][1], view[1][1], view[2][1]);
    // glm indexes by column first, so view[0][0], view[1][0], view[2][0] is a row. For a rotation
    // the rows are the inverse's columns, that is, the camera's axes in the world.
    glUniform3fv(Loc(particleProgram_, "uRight"), 1, glm::value_ptr(right));
    glUniform3fv(Loc(particleProgram_, "uUp"), 1, glm::value_ptr(up));
    // Adds the colour that the shader already scaled by alpha. Addition gives the same sum in any
    // order, so particles need no sorting.
    glBlendFunc(GL_ONE, GL_ONE);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVerts_.size() * sizeof(float)),
                 particleVerts_.data(), GL_STREAM_DRAW);
    // Divided by the 10 floats of one vertex: position 3, corner 2, colour 4, size 1. It must
    // follow any change to the attribute list in the constructor.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVerts_.size() / 10));
    ++stats_.drawCalls;
    glBindVertexArray(0);
    // Restores the ordinary alpha blend that DrawCamera set; the early return above needs no such
    // step, as nothing was changed yet.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Blurs the bright texture of the scene into blurTex_. It counts on DrawCamera having left
// blending and the depth test off, as it sets neither.
void GlRenderer::Bloom() {
    glUseProgram(blurProgram_);
    glUniform1i(Loc(blurProgram_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(emptyVao_);
    glViewport(0, 0, blurW_, blurH_);
    const GLint step = Loc(blurProgram_, "uStep");
    unsigned source = sceneBright_;
    // Two rounds of a separable blur at a quarter size: wide enough for a neon halo.
    for (int round = 0; round < 2; ++round)
        for (int axis = 0; axis < 2; ++axis) {
            // The horizontal pass writes buffer 0 and the vertical pass buffer 1, each reading
            // what was written just before. The very first pass reads the full-size bright texture
            // and so also shrinks it. After both rounds the result is in blurTex_[1], the one
            // Composite reads.
            const int target = axis;
            glBindFramebuffer(GL_FRAMEBUFFER, blurFbo_[target]);
            // The second round samples twice as far apart, which widens the halo without more
            // fetches. At a width of 480 the steps are 1/480 and then 2/480 of the texture.
            const float spread = 1.0f + static_cast<float>(round);
            glUniform2f(step, axis == 0 ? spread / static_cast<float>(blurW_) : 0.0f,
                        axis == 1 ? spread / static_cast<float>(blurH_) : 0.0f);
            glBindTexture(GL_TEXTURE_2D, source);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.drawCalls;
            source = blurTex_[target];
        }
}

void GlRenderer::Composite() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glUseProgram(compositeProgram_);
    // Sampler uniforms take texture unit numbers, not texture names: the scene is on unit 0 and
    // the blur on unit 1.
    glUniform1i(Loc(compositeProgram_, "uScene"), 0);
    glUniform1i(Loc(compositeProgram_, "uBloom"), 1);
    glUniform1f(Loc(compositeProgram_, "uStrength"), 1.6f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, blurTex_[1]);
    // Back to unit 0, where the other passes and the texture uploads expect to bind.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

// Draws the quads in list order, so a later one covers an earlier one, and empties the list at the
// end for the next frame.
void GlRenderer::DrawUi() {
    const auto& quads = ui_.quads();
    stats_.uiQuads = static_cast<int>(quads.size());
    if (quads.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    glUniform1i(Loc(uiProgram_, "uTex"), 0);
    // Quads are laid out in screen pixels of the interface's screen size; the drawable may differ.
    const glm::vec2 screen = ui::Screen::size();
    glUniform2f(Loc(uiProgram_, "uScreen"), screen.x, screen.y);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // One draw per run of quads sharing a texture.
    std::size_t start = 0;
    while (start < quads.size()) {
        // Compared by address to find runs, and may be null for plain quads, which TextureFor then
        // draws with white.
        const Texture* tex = quads[start].texture.get();
        // A render target's rows run bottom to top, as GL drew them; quads count v from the top.
        const bool drawnUpward = tex && tex->renderTarget();
        std::size_t end = start;
        uiVerts_.clear();
        // Batches neighbours only: textures A, A, B, A make three draws, not two, because pulling
        // the last A forward would put it beneath B.
        while (end < quads.size() && quads[end].texture.get() == tex) {
            const UiQuad& q = quads[end];
            // Corners top-left, top-right, bottom-right, bottom-left; two triangles 0-1-2 and 0-2-3.
            const std::array<glm::vec2, 4> pos =
                q.cornered ? q.corners
                           : std::array<glm::vec2, 4>{q.min, glm::vec2(q.max.x, q.min.y), q.max, glm::vec2(q.min.x, q.max.y)};
            // A quad with cornered set brings its own four positions and uvs, in the same corner
            // order; otherwise both are spelled out from the min and max corners.
            const std::array<glm::vec2, 4> uv =
                q.cornered ? q.cornerUvs
                           : std::array<glm::vec2, 4>{q.uvMin, glm::vec2(q.uvMax.x, q.uvMin.y), q.uvMax,
                                                      glm::vec2(q.uvMin.x, q.uvMax.y)};
            const ui::QuadShape& s = q.shape;
            const float kind = static_cast<float>(s.kind);
            // Six vertices of 28 floats make 168 floats per quad. The values must follow the
            // attribute order of kUiVs. Shape settings are repeated on every vertex, since a draw
            // of plain triangles has no per-quad data.
            for (const int i : {0, 1, 2, 0, 2, 3})
                uiVerts_.insert(uiVerts_.end(),
                                {pos[i].x, pos[i].y, uv[i].x, drawnUpward ? 1.0f - uv[i].y : uv[i].y, q.color.r,
                                 q.color.g, q.color.b, q.color.a, s.local[i].x, s.local[i].y, kind, s.radius,
                                 s.outline, s.glow, s.halfSize.x, s.halfSize.y, s.outlineColor.r, s.outlineColor.g,
                                 s.outlineColor.b, s.outlineColor.a, s.glowColor.r, s.glowColor.g, s.glowColor.b,
                                 s.glowColor.a, s.bottomTint.r, s.bottomTint.g, s.bottomTint.b, s.bottomTint.a});
            ++end;
        }
        glBindTexture(GL_TEXTURE_2D, TextureFor(quads[start].texture));
        // Fills the buffer bound before the loop, once per run. Fetching the texture just above
        // may upload one, but that leaves the vertex buffer binding alone.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts_.size() * sizeof(float)), uiVerts_.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVerts_.size() / kUiVertexFloats));
        ++stats_.drawCalls;
        start = end;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Done last, because quads refers to the list inside ui_ and would be left empty in the middle
    // of drawing.
    ui_.Clear();
}

void GlRenderer::Evict() {
    // Meshes and render targets not drawn for a while go, so destroyed pieces do not pile up.
    constexpr std::uint64_t kKeepFrames = TextureResidency::kKeepFrames;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // Frame numbers are unsigned, which works as usedFrame is never ahead of frame_. An entry
        // last used in frame 100 is kept through frame 100 + kKeepFrames and dropped in the one
        // after.
        if (frame_ - it->second.usedFrame > kKeepFrames) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            // erase returns the next entry; advancing the removed iterator would be undefined.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    // Pictures: as TextureResidency decides (gone at once, off the screen within a byte bound).
    residency_.Evict(
        frame_,
        [this](const void* key) {
            // The key serves as an address to look up and is never dereferenced, since the texture
            // it pointed to may already be destroyed. An entry that is missing or whose source has
            // expired is reported as gone.
            const auto it = textures_.find(static_cast<const Texture*>(key));
            return it == textures_.end() || it->second.source.expired();
        },
        [this](const void* key) {
            const auto it = textures_.find(static_cast<const Texture*>(key));
            if (it == textures_.end()) return;
            // The GL texture goes before its entry, which holds the only copy of its name.
            glDeleteTextures(1, &it->second.id);
            textures_.erase(it);
        });
    // A render texture's buffers go with it, or when no camera has drawn into it for a while.
    for (auto it = targets_.begin(); it != targets_.end();) {
        // Unlike meshes, a target also goes as soon as its texture is destroyed, without waiting
        // for its frames to run out.
        if (frame_ - it->second.usedFrame > kKeepFrames || it->second.source.expired()) {
            FreeTarget(it->second);
            it = targets_.erase(it);
        } else {
            ++it;
        }
    }
}

// Copies the finished screen into a texture. It reads the default framebuffer, so it belongs after
// Run and before the window swaps buffers, after which the contents are undefined.
std::shared_ptr<Texture> GlRenderer::ReadPixels(std::string name) const {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Asks for rows with no padding, which the row arithmetic below takes for granted.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL's rows run bottom to top; textures keep the top row first.
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> flipped(px.size());
    // Output row 0 takes GL's last row: with a height of 4, rows 0, 1, 2, 3 come from 3, 2, 1, 0.
    for (int y = 0; y < height_; ++y)
        std::copy_n(&px[static_cast<std::size_t>(height_ - 1 - y) * row], row, &flipped[static_cast<std::size_t>(y) * row]);
    // Blending the interface also changes the screen's alpha: a half-transparent quad over opaque
    // black leaves 0.5 * 0.5 + 0.5 * 1 = 0.75. Forcing 255 keeps the picture from turning
    // see-through.
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return std::make_shared<Texture>(std::move(name), width_, height_, std::move(flipped));
}

}  // namespace engine
