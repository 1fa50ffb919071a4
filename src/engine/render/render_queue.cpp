/*
 * Gathers what the active nodes of the scenes draw into an opaque and a transparent list, each
 * sorted by depth along the view axis. Collect starts a depth-first walk at the roots; Walk turns
 * enabled renderers into items, and Queue drops, classifies and numbers them. Items point at
 * materials and spline meshes owned by components, so those components must outlive the use of the
 * lists.
 */
#include "engine/render/render_queue.h"

#include <algorithm>

#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_mesh.h"

namespace engine {

namespace {

// The nearest and farthest corners of the mesh's box along the view axis, so a large piece is kept
// while any of it is in front.
float NearestDepth(const glm::mat4& modelView, const Mesh& mesh, float& farthest) {
    float nearest = 1e30f;
    farthest = -1e30f;
    // The box is rebuilt from the vertices on each call, so the cost grows with the vertex count.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const auto& v : mesh.vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const float z = (modelView * glm::vec4(c, 1.0f)).z;
        nearest = std::min(nearest, z);
        farthest = std::max(farthest, z);
    }
    return nearest;
}

void Queue(DrawItem item, const glm::mat4& view, std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent) {
    if (item.mesh->triangles.empty()) return;
    const glm::mat4 mv = view * item.model;
    float farthest = 0.0f;
    const float nearest = NearestDepth(mv, *item.mesh, farthest);
    // Depth grows away from the viewer, so a piece whose farthest corner is not above zero lies
    // wholly behind.
    if (farthest <= 0.0f) return;
    item.transparent = RenderQueue::IsTransparent(*item.material);
    // Taken before the push, the combined size numbers the kept pieces in walk order across both
    // lists.
    item.sequence = static_cast<std::uint32_t>(opaque.size() + transparent.size());
    // Clamping keeps a piece that reaches behind the viewer from getting a negative near depth.
    // For a span from -2 to 10, an opaque item gets 0 and a transparent one the middle, 5.
    item.viewDepth = item.transparent ? (std::max(nearest, 0.0f) + farthest) * 0.5f : std::max(nearest, 0.0f);
    (item.transparent ? transparent : opaque).push_back(std::move(item));
}

void Walk(const Node* node, const glm::mat4& view, std::vector<DrawItem>& opaque,
          std::vector<DrawItem>& transparent) {
    // An inactive node ends the walk for its whole subtree.
    if (!node->activeInHierarchy()) return;
    if (const auto* r = node->GetComponent<MeshRenderer>(); r && r->enabled()) {
        DrawItem item;
        item.material = &r->material();
        Component* source = r->meshSource();
        if (auto* spline = dynamic_cast<SplineMesh*>(source)) {
            item.mesh = &spline->mesh();
            item.owner = spline;
            item.version = spline->meshVersion();
        } else if (auto* filter = dynamic_cast<MeshFilter*>(source)) {
            // The item shares ownership, so the mesh lives on even if the filter is given another
            // shape; an empty shape gives null and queues nothing.
            item.sharedMesh = filter->sharedMesh();
            item.mesh = item.sharedMesh.get();
        } else if (!source) {
            item.sharedMesh = RenderQueue::Box();
            item.mesh = item.sharedMesh.get();
        }
        if (item.mesh) {
            // A source's mesh is in its own node's space.
            item.model = (source ? source->node() : node)->localToWorldMatrix();
            Queue(std::move(item), view, opaque, transparent);
        }
    }
    // Rigid pieces riding on bones, all with the renderer's one material.
    if (const auto* skinned = node->GetComponent<SkinnedMeshRenderer>(); skinned && skinned->enabled()) {
        for (const auto& part : skinned->parts()) {
            const Node* bone = part.bone.get();
            if (!bone || !part.mesh) continue;
            DrawItem item;
            item.material = &skinned->material();
            item.sharedMesh = part.mesh;
            item.mesh = part.mesh.get();
            // The part's offset is applied first, in the bone's space, and the bone's transform
            // then carries it into the world.
            item.model = bone->localToWorldMatrix() * part.offset;
            Queue(std::move(item), view, opaque, transparent);
        }
    }
    for (std::size_t i = 0; i < node->childCount(); ++i) Walk(node->child(i), view, opaque, transparent);
}

}  // namespace

const std::shared_ptr<const Mesh>& RenderQueue::Box() {
    static const std::shared_ptr<const Mesh> box = std::make_shared<const Mesh>(MeshFactory::Box(2.0f, 2.0f, 2.0f));
    return box;
}

bool RenderQueue::IsTransparent(const Material& m) {
    // Either property alone is enough; a material with neither counts as opaque.
    if (m.HasFloat("_Alpha") && m.GetFloat("_Alpha") < 1.0f) return true;
    return m.HasColor("_Color") && m.GetColor("_Color").a < 1.0f;
}

void RenderQueue::Collect(std::span<const Scene* const> scenes, const glm::mat4& view) {
    opaque_.clear();
    transparent_.clear();
    sky_ = nullptr;
    for (const Scene* scene : scenes)
        for (std::size_t i = 0; i < scene->rootCount(); ++i) {
            const Node* root = scene->rootNode(i);
            if (root->name() == kSkyNode && root->activeInHierarchy()) {
                if (const auto* r = root->GetComponent<MeshRenderer>(); r && r->enabled()) {
                    // The first sky in scene order supplies the material. Later ones are skipped
                    // too, and the continue keeps a sky's children from being walked.
                    if (!sky_) sky_ = &r->material();
                    continue;
                }
            }
            Walk(root, view, opaque_, transparent_);
        }
    // std::sort with the hierarchy order as the tie-break: stable without stable_sort's buffer.
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.viewDepth != b.viewDepth ? a.viewDepth < b.viewDepth : a.sequence < b.sequence;
    });
    // Far to near, so that nearer surfaces blend over those behind them.
    std::sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.viewDepth != b.viewDepth ? a.viewDepth > b.viewDepth : a.sequence < b.sequence;
    });
}

}  // namespace engine
