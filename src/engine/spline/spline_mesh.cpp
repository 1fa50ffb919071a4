/*
 * Keeps a mesh bent along a curve in step with its inputs. Setters outside the clip range only
 * store a value and raise dirty_, so several changes in a frame cost one build; Start and
 * LateUpdate call Rebuild when Stale says so. Rebuild notes the curve, its version and the node's
 * matrix, and Stale compares these with the present ones. Fields passes settings and source
 * geometry through a visitor and takes back only what differs.
 */
#include "engine/spline/spline_mesh.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

void SplineMesh::SetSpline(SplineComputer* spline) {
    spline_ = spline;
    splineSet_ = spline != nullptr;
    dirty_ = true;
}

// Once a curve was set, spline_ alone decides, even when it yields null; the node's own component
// is looked up only while splineSet_ is false.
SplineComputer* SplineMesh::spline() const {
    if (splineSet_) return spline_.get();
    return node() ? node()->GetComponent<SplineComputer>() : nullptr;
}

void SplineMesh::SetSourceMesh(std::shared_ptr<const Mesh> mesh) {
    if (mesh) mesh->Validate("SplineMesh source mesh");
    source_ = std::move(mesh);
    dirty_ = true;
}

namespace {

// NaN needs its own test: std::clamp would hand it back, and a from > to comparison is false for
// it. Infinities clamp to 0 or 1.
double CheckedClip(double v, const char* which) {
    if (std::isnan(v)) throw std::invalid_argument(std::string("SplineMesh clip ") + which + " is not a number");
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

void SplineMesh::SetClipRange(double from, double to) {
    from = CheckedClip(from, "from");
    to = CheckedClip(to, "to");
    if (from > to)
        throw std::invalid_argument("SplineMesh clip range runs backwards: " + std::to_string(from) + " .. " +
                                    std::to_string(to));
    settings_.clipFrom = from;
    settings_.clipTo = to;
    Rebuild();
}

void SplineMesh::SetOffset(const glm::vec2& offset) {
    settings_.offset = offset;
    dirty_ = true;
}
void SplineMesh::SetCrossRotation(const glm::vec3& degrees) {
    settings_.crossRotation = degrees;
    dirty_ = true;
}
void SplineMesh::SetSourceRotation(const glm::vec3& degrees) {
    settings_.sourceRotation = degrees;
    dirty_ = true;
}
void SplineMesh::SetScale(const glm::vec3& scale) {
    settings_.scale = scale;
    dirty_ = true;
}
void SplineMesh::SetCount(int copies) {
    if (copies < 1) throw std::invalid_argument("SplineMesh copy count must be 1 or more, got " + std::to_string(copies));
    settings_.count = copies;
    dirty_ = true;
}
void SplineMesh::SetAutoCount(bool on) {
    settings_.autoCount = on;
    dirty_ = true;
}

glm::mat4 SplineMesh::WorldToLocal() const { return node() ? node()->worldToLocalMatrix() : glm::mat4(1.0f); }

void SplineMesh::Rebuild() {
    SplineComputer* curve = spline();
    glm::mat4 worldToLocal = WorldToLocal();
    if (curve && source_)
        builder_.Build(curve->spline(), *source_, settings_, mesh_, worldToLocal);
    else
        mesh_.Clear();
    // Recorded even when there was nothing to build, so an empty result counts as current until an
    // input changes.
    builtSpline_ = curve;
    builtSplineVersion_ = curve ? curve->spline().version() : 0;
    builtWorldToLocal_ = worldToLocal;
    dirty_ = false;
    ++meshVersion_;
}

bool SplineMesh::Stale() const {
    if (dirty_) return true;
    SplineComputer* curve = spline();
    // The pointer is compared before the version because two curves can carry the same version
    // number.
    if (curve != builtSpline_) return true;
    if (curve && curve->spline().version() != builtSplineVersion_) return true;
    return WorldToLocal() != builtWorldToLocal_;
}

void SplineMesh::Start() {
    if (Stale()) Rebuild();
}

void SplineMesh::LateUpdate() {
    if (Stale()) Rebuild();
}

void SplineMesh::Fields(FieldVisitor& v) {
    CurveMeshSettings s = settings_;
    v.Field("clipFrom", s.clipFrom);
    v.Field("clipTo", s.clipTo);
    v.Field("offset", s.offset);
    v.Field("crossRotation", s.crossRotation);
    v.Field("sourceRotation", s.sourceRotation);
    v.Field("scale", s.scale);
    v.Field("count", s.count);
    v.Field("autoCount", s.autoCount);
    // A visitor that changes nothing leaves the copy equal, and no rebuild is asked for. Changed
    // values are checked in the copy first, so settings_ takes all of them or none.
    if (!(s == settings_)) {
        s.clipFrom = CheckedClip(s.clipFrom, "from");
        s.clipTo = CheckedClip(s.clipTo, "to");
        if (s.clipFrom > s.clipTo)
            throw std::invalid_argument("SplineMesh field \"clipFrom\" lies past \"clipTo\"");
        if (s.count < 1) throw std::invalid_argument("SplineMesh field \"count\" must be 1 or more");
        settings_ = s;
        dirty_ = true;
    }

    std::vector<glm::vec3> vertices, normals;
    std::vector<float> uvs;
    std::vector<int> triangles;
    if (source_) {
        vertices = source_->vertices;
        normals = source_->normals;
        for (const auto& uv : source_->uvs) uvs.insert(uvs.end(), {uv.x, uv.y});
        triangles.assign(source_->triangles.begin(), source_->triangles.end());
    }
    v.Field("meshVertices", vertices);
    v.Field("meshNormals", normals);
    v.Field("meshUvs", uvs);
    v.Field("meshTriangles", triangles);

    if (uvs.size() % 2 != 0) throw std::invalid_argument("SplineMesh field \"meshUvs\" holds an odd number of values");
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = std::move(vertices);
    mesh->normals = std::move(normals);
    for (std::size_t i = 0; i < uvs.size(); i += 2) mesh->uvs.push_back({uvs[i], uvs[i + 1]});
    for (int t : triangles) {
        // Cast to unsigned, -1 would become index 4294967295.
        if (t < 0) throw std::invalid_argument("SplineMesh field \"meshTriangles\" holds a negative index");
        mesh->triangles.push_back(static_cast<std::uint32_t>(t));
    }
    // Geometry equal to the current source, or empty when there is none, keeps what is there and
    // spares a rebuild.
    if (source_ ? *mesh == *source_ : *mesh == Mesh{}) return;
    if (*mesh == Mesh{}) {
        SetSourceMesh(nullptr);
        return;
    }
    SetSourceMesh(std::move(mesh));
}

}  // namespace engine
