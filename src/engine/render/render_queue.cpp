#include "engine/render/render_queue.h"

#include <algorithm>

#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_mesh.h"

namespace engine {

namespace {

Mesh MakeBox() {
    Mesh m;
    // Each face: normal n, and two axes u, v with u × v = -n so that (0, 1, 2) winds clockwise seen
    // from outside (left-handed front faces).
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        const glm::vec3 helper = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const glm::vec3 u = glm::normalize(glm::cross(helper, n));
        const glm::vec3 v = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        const glm::vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            m.vertices.push_back(n + u * c.x + v * c.y);
            m.normals.push_back(n);
            m.uvs.push_back((c + 1.0f) * 0.5f);
        }
        // Pick the winding that makes cross(b - a, c - a) point along n.
        const glm::vec3 a = m.vertices[base], b = m.vertices[base + 1], c = m.vertices[base + 2];
        if (glm::dot(glm::cross(b - a, c - a), n) > 0.0f)
            m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            m.triangles.insert(m.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    return m;
}

// The box's far corner along the view axis, so a large piece is kept while any of it is in front.
float NearestDepth(const glm::mat4& modelView, const Mesh& mesh, float& farthest) {
    float nearest = 1e30f;
    farthest = -1e30f;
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

void Walk(const Node* node, const glm::mat4& view, std::vector<DrawItem>& opaque,
          std::vector<DrawItem>& transparent) {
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
            item.sharedMesh = filter->sharedMesh();
            item.mesh = item.sharedMesh.get();
        } else if (!source) {
            item.sharedMesh = RenderQueue::Box();
            item.mesh = item.sharedMesh.get();
        }
        if (item.mesh && !item.mesh->triangles.empty()) {
            // A source's mesh is in its own node's space.
            item.model = (source ? source->node() : node)->localToWorldMatrix();
            const glm::mat4 mv = view * item.model;
            float farthest = 0.0f;
            const float nearest = NearestDepth(mv, *item.mesh, farthest);
            if (farthest > 0.0f) {
                item.viewDepth = std::max(nearest, 0.0f);
                item.transparent = RenderQueue::IsTransparent(*item.material);
                if (item.transparent) item.viewDepth = (std::max(nearest, 0.0f) + farthest) * 0.5f;
                (item.transparent ? transparent : opaque).push_back(std::move(item));
            }
        }
    }
    for (std::size_t i = 0; i < node->childCount(); ++i) Walk(node->child(i), view, opaque, transparent);
}

}  // namespace

const std::shared_ptr<const Mesh>& RenderQueue::Box() {
    static const std::shared_ptr<const Mesh> box = std::make_shared<const Mesh>(MakeBox());
    return box;
}

bool RenderQueue::IsTransparent(const Material& m) {
    if (m.HasFloat("_Alpha") && m.GetFloat("_Alpha") < 1.0f) return true;
    return m.HasColor("_Color") && m.GetColor("_Color").a < 1.0f;
}

void RenderQueue::Collect(const std::vector<const Scene*>& scenes, const glm::mat4& view) {
    opaque_.clear();
    transparent_.clear();
    sky_ = nullptr;
    for (const Scene* scene : scenes)
        for (std::size_t i = 0; i < scene->rootCount(); ++i) {
            const Node* root = scene->rootNode(i);
            if (root->name() == kSkyNode && root->activeInHierarchy()) {
                if (const auto* r = root->GetComponent<MeshRenderer>(); r && r->enabled()) {
                    if (!sky_) sky_ = &r->material();
                    continue;
                }
            }
            Walk(root, view, opaque_, transparent_);
        }
    std::stable_sort(opaque_.begin(), opaque_.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.viewDepth < b.viewDepth; });
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.viewDepth > b.viewDepth; });
}

}  // namespace engine
