#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_queue.h"
#include "engine/render/texture_residency.h"
#include "engine/image/texture.h"
#include "engine/render/ui_draw_list.h"
#include "engine/scene/object.h"
#include "engine/scene/engine.h"

namespace engine {

class Camera;
class RenderTexture;
class Scene;

// Draws the running engine's scenes into the current GL context (GL 3.3 core or GLES 3.0) as the
// engine's render pass: first every active camera with a target texture into a framebuffer of its
// own (the texture's colour and a depth buffer of its bits; no bloom), then through the main
// camera the sky, opaque meshes, transparent meshes back to front, particles, bloom from emissive
// and very bright parts, then the interface quads (which may show the render textures). Needs a
// current context for its whole life; headless runs never make one.
class GlRenderer final : public FramePass {
public:
    struct Stats {
        int drawCalls = 0;
        int meshes = 0;
        int particles = 0;
        int uiQuads = 0;
        int targets = 0;  // render textures drawn
    };

    // `gles`: the context is OpenGL ES (shaders are compiled for it).
    explicit GlRenderer(bool gles);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // The drawable's size in pixels; the picture is drawn at that size.
    void SetViewport(int width, int height);
    // Filled by interface code each frame before the pass runs; the pass adds the canvases' images
    // first and clears the list when drawn.
    UiDrawList& ui() { return ui_; }
    void SetUiStyle(UiImageStyle style) { uiStyle_ = std::move(style); }

    void Run() override;
    // The last drawn frame, read back from the window's framebuffer (top row first).
    std::shared_ptr<Texture> ReadPixels(std::string name) const;
    const Stats& stats() const { return stats_; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
        Weak<Component> owner;
        std::shared_ptr<const Mesh> shared;
        std::uint64_t version = 0;
        std::uint64_t usedFrame = 0;
    };
    struct GpuTexture {
        unsigned id = 0;
        std::weak_ptr<const Texture> source;
        std::uint64_t version = 0;
    };
    struct GpuTarget {
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
        bool hasDepth = false;
        std::weak_ptr<const Texture> source;
        std::uint64_t usedFrame = 0;
    };
    void MakeTargets();
    void FreeTargets();
    GpuTarget& TargetFor(const RenderTexture& target);
    static void FreeTarget(GpuTarget& target);
    void DrawTargets(std::span<const Scene* const> scenes);
    // The camera's view at `aspect` into the bound framebuffer (cleared already).
    void DrawCamera(const Camera& camera, float aspect, std::span<const Scene* const> scenes);
    GpuMesh& Upload(const DrawItem& item);
    unsigned TextureFor(const std::shared_ptr<const Texture>& texture);
    void DrawSky(const glm::mat4& viewProj, const glm::vec3& top);
    void DrawItems(const std::vector<DrawItem>& items, const glm::mat4& viewProj, const glm::vec3& eye,
                   const glm::vec3& skyTop, float fogFar);
    void DrawParticles(const glm::mat4& viewProj, const glm::mat4& view);
    void Bloom();
    void Composite();
    void DrawUi();
    void Evict();

    bool gles_;
    int width_ = 1, height_ = 1;
    std::uint64_t frame_ = 0;
    Stats stats_;
    RenderQueue queue_;
    UiDrawList ui_;
    UiImageStyle uiStyle_;
    SpriteCache sprites_;
    CanvasFrameBuilder canvasFrame_;

    unsigned meshProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0, blurProgram_ = 0, compositeProgram_ = 0,
             uiProgram_ = 0;
    unsigned emptyVao_ = 0;
    unsigned particleVao_ = 0, particleVbo_ = 0;
    unsigned uiVao_ = 0, uiVbo_ = 0;
    unsigned whiteTexture_ = 0;
    unsigned blackTexture_ = 0;
    // Scene target (colour + bright parts + depth) and two quarter-size targets for the blur.
    unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneBright_ = 0, sceneDepth_ = 0;
    unsigned blurFbo_[2] = {0, 0}, blurTex_[2] = {0, 0};
    int blurW_ = 1, blurH_ = 1;

    std::unordered_map<const void*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    TextureResidency residency_;  // which of textures_ stay
    std::unordered_map<const Texture*, GpuTarget> targets_;
    std::vector<Camera*> cameras_;
    std::vector<float> particleVerts_;
    std::vector<float> uiVerts_;
};

}  // namespace engine
