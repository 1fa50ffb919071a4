#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// One control point. Between points A and B the curve is the cubic Bezier
// A.position, A.tangent2, B.tangent, B.position.
struct SplinePoint {
    glm::vec3 position{0.0f};
    glm::vec3 tangent{0.0f};   // incoming handle
    glm::vec3 tangent2{0.0f};  // outgoing handle
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // up
    float size = 1.0f;

    bool operator==(const SplinePoint&) const = default;
};

struct SplineSample {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};  // unit direction of travel
    glm::vec3 up{0.0f, 1.0f, 0.0f};       // unit, perpendicular to forward
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // forward and up as a rotation
    float size = 1.0f;
    double percent = 0.0;

    glm::vec3 right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
};

// A chain of cubic Bezier segments with length-uniform percents: Evaluate(p) lies p x Length()
// along the curve from the start. Each segment keeps its own arc-length table, so appending points
// measures only the new segments. Points are world-space positions.
class Spline {
public:
    // Replaces every point. Segments before the first changed point keep their measurements.
    void SetPoints(std::span<const SplinePoint> points);
    // Adds points after the last one and measures only the segments they add.
    void AppendPoints(std::span<const SplinePoint> points);
    const std::vector<SplinePoint>& points() const { return points_; }
    std::size_t pointCount() const { return points_.size(); }
    std::size_t segmentCount() const { return points_.size() < 2 ? 0 : points_.size() - 1; }

    // Samples per segment; each segment's table is at least this fine. Must be 1 or more.
    void SetSampleRate(int samplesPerSegment);
    int sampleRate() const { return sampleRate_; }

    // Measures whatever changed since the last call; queries also do this on demand.
    void Rebuild();
    // Measures what is pending and gives back the room the tables grew into while they were
    // measured (up to half of them): for a long curve built once and kept, as the road is. A curve
    // built again and again keeps its room instead, so it is not called there.
    void ReleaseSpareRoom();
    // Bumped whenever the curve changes, so followers know to refresh.
    std::uint64_t version() const { return version_; }

    // Distance along the curve between two percents (clamped to 0..1).
    double Length(double from = 0.0, double to = 1.0) const;
    // The sample at a percent (clamped to 0..1). Never allocates once the spline is measured.
    // Throws std::logic_error on a spline without points.
    SplineSample Evaluate(double percent) const;
    // Percent of the curve point nearest to `point`; 0 for a curve of no length.
    double Project(const glm::vec3& point) const;

private:
    struct Segment {
        glm::dvec3 p0, p1, p2, p3;
        glm::dvec3 da, db, dc;  // derivative as (da t + db) t + dc
        glm::dvec3 n0, n1;  // unit up vectors at both ends
        double normalAngle = 0.0;  // radians between them
        double size0 = 1.0, size1 = 1.0;
        double start = 0.0;   // arc length from the curve's start
        double length = 0.0;
        int firstNode = 0;    // into nodeLength_/nodePosition_; subdivisions + 1 entries
        int subdivisions = 1;
        glm::dvec3 boxMin, boxMax;  // of the control points, which bound the curve

        glm::dvec3 Velocity(double t) const { return (da * t + db) * t + dc; }
        glm::dvec3 Acceleration(double t) const { return 2.0 * da * t + db; }
    };

    void EnsureMeasured() const;
    void MeasurePending();
    void MeasureSegment(std::size_t index);
    // Parameter within the segment and arc length from its start, for a distance along it.
    double SolveParameter(const Segment& seg, double localLength) const;
    double LengthAt(const Segment& seg, double t) const;
    std::size_t SegmentAtLength(double s) const;
    SplineSample SampleAt(const Segment& seg, double t, double localLength, double percent) const;
    SplineSample SinglePointSample() const;

    std::vector<SplinePoint> points_;
    int sampleRate_ = 10;
    std::uint64_t version_ = 0;
    // Points from this index on have changed since they were measured (max when nothing has).
    std::size_t dirtyFrom_ = static_cast<std::size_t>(-1);

    std::vector<Segment> segments_;
    std::vector<double> segmentStart_;     // contiguous copy for the search by length
    std::vector<double> nodeLength_;       // arc length from the segment's start at each node
    std::vector<glm::vec3> nodePosition_;  // curve point at each node, for projection
    double totalLength_ = 0.0;
};

}  // namespace engine
