/*
 * Passes a spline's settings and points through a FieldVisitor, one pass serving both saving and
 * loading. Each value is offered to the visitor, which may replace it, and what comes back is
 * checked and handed to the spline. The points travel as parallel arrays, and the position array
 * fixes how many there are.
 */
#include "engine/spline/spline_computer.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

void SplineComputer::Fields(FieldVisitor& v) {
    int rate = spline_.sampleRate();
    v.Field("sampleRate", rate);
    if (rate != spline_.sampleRate()) spline_.SetSampleRate(rate);

    const auto& points = spline_.points();
    std::vector<glm::vec3> positions, tangents, tangents2, normals;
    std::vector<float> sizes;
    for (const auto& p : points) {
        positions.push_back(p.position);
        tangents.push_back(p.tangent);
        tangents2.push_back(p.tangent2);
        normals.push_back(p.normal);
        sizes.push_back(p.size);
    }
    v.Field("positions", positions);
    v.Field("tangents", tangents);
    v.Field("tangents2", tangents2);
    v.Field("normals", normals);
    v.Field("sizes", sizes);

    // An empty array counts as missing, a filled one must pair up with the positions: for 3
    // positions, 0 normals pass and 2 throw. The throw comes before SetPoints, so the old points
    // stay.
    auto matches = [&](std::size_t size, const char* name) {
        if (size != 0 && size != positions.size())
            throw std::invalid_argument("SplineComputer field \"" + std::string(name) + "\" has " +
                                        std::to_string(size) + " entries for " + std::to_string(positions.size()) +
                                        " positions");
        return size != 0;
    };
    bool hasTangents = matches(tangents.size(), "tangents");
    bool hasTangents2 = matches(tangents2.size(), "tangents2");
    bool hasNormals = matches(normals.size(), "normals");
    bool hasSizes = matches(sizes.size(), "sizes");
    std::vector<SplinePoint> read(positions.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        read[i].position = positions[i];
        // SplinePoint's default handle is the world origin, which would drag the curve there; with
        // both inner handles on their points the segment is straight.
        read[i].tangent = hasTangents ? tangents[i] : positions[i];
        read[i].tangent2 = hasTangents2 ? tangents2[i] : positions[i];
        if (hasNormals) read[i].normal = normals[i];
        if (hasSizes) read[i].size = sizes[i];
    }
    // Unchanged points (every write, and reads that repeat them) leave the measurements alone.
    spline_.SetPoints(read);
}

}  // namespace engine
