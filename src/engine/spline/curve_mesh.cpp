/*
 * Bends copies of a source mesh along a spline. The source is turned and scaled so that its z runs
 * along the curve; vertices of equal z form a ring that shares one curve sample, and x and y place
 * each vertex around that sample. The work buffers are members resized by Build, so one instance
 * must not build on two threads at once.
 */
#include "engine/spline/curve_mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/math/math.h"

namespace engine {

namespace {

void CheckSettings(const CurveMeshSettings& s) {
    // The tests are negated so that NaN, which fails both comparisons, is rejected too.
    if (!(s.clipFrom >= 0.0 && s.clipFrom <= 1.0) || !(s.clipTo >= 0.0 && s.clipTo <= 1.0))
        throw std::invalid_argument("curve mesh clip range must lie within 0..1, got " + std::to_string(s.clipFrom) +
                                    " .. " + std::to_string(s.clipTo));
    if (s.clipFrom > s.clipTo)
        throw std::invalid_argument("curve mesh clip range runs backwards: " + std::to_string(s.clipFrom) + " .. " +
                                    std::to_string(s.clipTo));
    if (s.count < 1) throw std::invalid_argument("curve mesh copy count must be 1 or more, got " + std::to_string(s.count));
}

}  // namespace

void CurveMesh::Build(const Spline& spline, const Mesh& source, const CurveMeshSettings& settings, Mesh& out,
                      const glm::mat4& worldToLocal) {
    // Both checks come before the clear, so settings that throw leave the old contents of `out` in
    // place. `out` must not be the source mesh, which would be emptied before it is read.
    CheckSettings(settings);
    source.Validate("curve mesh source");
    out.Clear();
    if (spline.pointCount() == 0 || source.vertices.empty()) return;

    // Source in the curve's terms: rotated, scaled, and its z as a fraction of its length.
    const std::size_t n = source.vertices.size();
    const glm::quat sourceRotation = math::Euler(settings.sourceRotation);
    const bool hasNormals = !source.normals.empty();
    // Normals take the inverse scale, so a squashed surface keeps them perpendicular; a zero scale
    // squashes flat and leaves the normal along that axis.
    glm::vec3 inverseScale;
    for (int a = 0; a < 3; ++a)
        inverseScale[a] = 1.0f / (settings.scale[a] != 0.0f ? settings.scale[a] : 1e-6f);
    positions_.resize(n);
    normals_.resize(hasNormals ? n : 0);
    float zMin = 0.0f, zMax = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        // Rotation comes first, so the scale acts along the curve's axes and not the source's own.
        glm::vec3 p = settings.scale * (sourceRotation * source.vertices[i]);
        positions_[i] = p;
        zMin = i == 0 ? p.z : std::min(zMin, p.z);
        zMax = i == 0 ? p.z : std::max(zMax, p.z);
        if (hasNormals) {
            normals_[i] = math::Normalized((sourceRotation * source.normals[i]) * inverseScale);
        }
    }
    const float depth = zMax - zMin;
    rings_.resize(n);
    // With z from -1 to 3, a vertex at z 0 gets 0.25. A flat source has no depth to divide by, so
    // its vertices all fall on ring 0.
    for (std::size_t i = 0; i < n; ++i) rings_[i] = depth > 0.0f ? (positions_[i].z - zMin) / depth : 0.0f;
    // Vertices on one ring share a curve sample.
    std::sort(rings_.begin(), rings_.end());
    rings_.erase(std::unique(rings_.begin(), rings_.end()), rings_.end());
    ringOf_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // This must stay the same expression that filled the rings: the search relies on finding
        // the exact float, and a rounding difference could pick the next ring or run past the end.
        float f = depth > 0.0f ? (positions_[i].z - zMin) / depth : 0.0f;
        ringOf_[i] = static_cast<int>(std::lower_bound(rings_.begin(), rings_.end(), f) - rings_.begin());
    }

    int copies = settings.count;
    if (settings.autoCount) {
        double range = spline.Length(settings.clipFrom, settings.clipTo);
        // A range of 10 and a depth of 3 give 3 copies, each stretched to about 3.33; a range
        // shorter than half the depth still gives one.
        copies = depth > 0.0f ? std::max(1, static_cast<int>(std::lround(range / depth))) : 1;
    }

    const std::size_t ringCount = rings_.size();
    samples_.resize(ringCount * static_cast<std::size_t>(copies));
    const double span = settings.clipTo - settings.clipFrom;
    // Copy 1 of 3, ring 0.5, clipped to 0.2..0.8, samples at 0.2 + 0.6 * 1.5 / 3 = 0.5. Ring 1 of
    // a copy and ring 0 of the next share a parameter, so copies meet without a gap.
    for (int c = 0; c < copies; ++c)
        for (std::size_t k = 0; k < ringCount; ++k)
            samples_[static_cast<std::size_t>(c) * ringCount + k] =
                spline.Evaluate(settings.clipFrom + span * ((c + static_cast<double>(rings_[k])) / copies));

    const glm::quat cross = math::Euler(settings.crossRotation);
    const bool toLocal = worldToLocal != glm::mat4(1.0f);
    // The inverse transpose keeps normals perpendicular to their surface when the matrix scales
    // unevenly.
    const glm::mat3 normalToLocal = glm::transpose(glm::inverse(glm::mat3(worldToLocal)));
    const std::size_t total = n * static_cast<std::size_t>(copies);
    out.vertices.resize(total);
    out.normals.resize(hasNormals ? total : 0);
    out.uvs.resize(source.uvs.empty() ? 0 : total);
    for (int c = 0; c < copies; ++c) {
        const std::size_t base = static_cast<std::size_t>(c) * n;
        for (std::size_t i = 0; i < n; ++i) {
            const SplineSample& s = samples_[static_cast<std::size_t>(c) * ringCount + static_cast<std::size_t>(ringOf_[i])];
            const glm::quat frame = s.rotation * cross;
            // z is zero because the sample already holds the place along the curve. The offset is
            // added before the cross rotation and so turns with it.
            glm::vec3 local(positions_[i].x + settings.offset.x, positions_[i].y + settings.offset.y, 0.0f);
            glm::vec3 world = s.position + s.rotation * (cross * local);
            out.vertices[base + i] = toLocal ? glm::vec3(worldToLocal * glm::vec4(world, 1.0f)) : world;
            if (hasNormals) {
                glm::vec3 nw = frame * normals_[i];
                out.normals[base + i] = toLocal ? math::Normalized(normalToLocal * nw) : nw;
            }
            if (!source.uvs.empty()) out.uvs[base + i] = source.uvs[i];
        }
    }

    // A mirroring scale turns the faces inside out; swap two corners to keep the fronts in front.
    const bool mirrored = settings.scale.x * settings.scale.y * settings.scale.z < 0.0f;
    out.triangles.resize(source.triangles.size() * static_cast<std::size_t>(copies));
    for (int c = 0; c < copies; ++c) {
        // Each copy owns a block of n vertices: with 10 in the source, copy 2 adds 20 to its
        // indices.
        const auto offset = static_cast<std::uint32_t>(static_cast<std::size_t>(c) * n);
        const std::size_t base = static_cast<std::size_t>(c) * source.triangles.size();
        for (std::size_t t = 0; t < source.triangles.size(); t += 3) {
            out.triangles[base + t] = source.triangles[t] + offset;
            // Scale (-1, 1, 1) turns corners 0, 1, 2 into 0, 2, 1; two negative axes amount to a
            // rotation and keep the order.
            out.triangles[base + t + 1] = source.triangles[t + (mirrored ? 2 : 1)] + offset;
            out.triangles[base + t + 2] = source.triangles[t + (mirrored ? 1 : 2)] + offset;
        }
    }
}

}  // namespace engine
