/*
 * Measures a chain of cubic Bezier segments by arc length, so that positions on it can be asked
 * for as a percent of its length, and finds the percent nearest to a given point. Changing the
 * points or the sample rate lowers dirtyFrom_; MeasurePending() then rebuilds the tables from the
 * first affected segment onwards, at once after an append and otherwise on Rebuild() or the next
 * query. Evaluate() goes from percent to length to segment to curve parameter and then builds a
 * frame there. Project() goes the other way, from the nearest table chord through a refined
 * parameter back to a length.
 */
#include "engine/spline/spline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/math/math.h"

namespace engine {

namespace {

// Value of dirtyFrom_ when the tables match the points. Being the largest size_t, it loses to any
// real index in the std::min calls that mark points dirty.
constexpr std::size_t kClean = std::numeric_limits<std::size_t>::max();
// Table nodes are at most this far apart along the control polygon, whatever the sample rate, so
// long segments keep a fine table for the parameter solve and for projection.
constexpr double kMaxNodeSpacing = 2.0;
constexpr int kMaxSubdivisions = 4096;
// Compared with squared lengths, so vectors up to 1e-10 long count as having no direction.
constexpr double kTinySquared = 1e-20;

// Five-point Gauss-Legendre on [-1, 1].
constexpr double kGaussX[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                               0.9061798459386640};
// The weights add up to 2, the width of [-1, 1], so a sum over an interval has to be multiplied by
// half that interval's width.
constexpr double kGaussW[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                               0.2369268850561891, 0.2369268850561891};

glm::dvec3 Point(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& p2, const glm::dvec3& p3,
                 double t) {
    double u = 1.0 - t;
    // Bernstein form: t = 0 gives exactly p0 and t = 1 exactly p3, so neighbouring segments meet
    // without a gap.
    return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::dvec3 UnitOr(const glm::vec3& v, const glm::dvec3& fallback) {
    glm::dvec3 d(v);
    double len2 = glm::dot(d, d);
    return len2 > kTinySquared ? d / std::sqrt(len2) : fallback;
}

// Smoothstep: 0 and 1 map to themselves with zero slope there, and 0.25 maps to 0.15625.
double Smooth(double x) { return x * x * (3.0 - 2.0 * x); }

}  // namespace

// ---- points -------------------------------------------------------------------------------------

static void CheckPoint(const SplinePoint& p, std::size_t index) {
    auto bad = [&](const char* field) {
        throw std::invalid_argument("spline point " + std::to_string(index) + ": " + field +
                                    " is not a finite number");
    };
    if (!Finite(p.position)) bad("position");
    if (!Finite(p.tangent)) bad("tangent");
    if (!Finite(p.tangent2)) bad("tangent2");
    if (!Finite(p.normal)) bad("normal");
    if (!std::isfinite(p.size)) bad("size");
}

void Spline::SetPoints(std::span<const SplinePoint> points) {
    // Every point is checked before anything is stored, so a throw leaves the spline as it was.
    for (std::size_t i = 0; i < points.size(); ++i) CheckPoint(points[i], i);
    std::size_t same = 0;
    std::size_t common = std::min(points.size(), points_.size());
    while (same < common && points[same] == points_[same]) ++same;
    // Identical input keeps both the tables and the version, so callers may set the same points
    // repeatedly at the cost of a comparison.
    if (same == points.size() && same == points_.size()) return;
    points_.assign(points.begin(), points.end());
    // The first differing index bounds the work: if only point 3 of 6 changed, segments 0 and 1
    // stay and measuring restarts at segment 2, which ends at point 3.
    dirtyFrom_ = std::min(dirtyFrom_, same);
    ++version_;
}

void Spline::AppendPoints(std::span<const SplinePoint> points) {
    if (points.empty()) return;
    // The index is offset by the existing points, so an error names the point's place in the whole
    // spline.
    for (std::size_t i = 0; i < points.size(); ++i) CheckPoint(points[i], points_.size() + i);
    // Must be read before the insert, while size() is still the index of the first new point. With
    // clean tables the old segments are all kept, and just the joining segment and the new ones
    // are measured.
    dirtyFrom_ = std::min(dirtyFrom_, points_.size());
    points_.insert(points_.end(), points.begin(), points.end());
    MeasurePending();
}

void Spline::SetSampleRate(int samplesPerSegment) {
    if (samplesPerSegment < 1)
        throw std::invalid_argument("spline sample rate must be 1 or more, got " +
                                    std::to_string(samplesPerSegment));
    if (samplesPerSegment == sampleRate_) return;
    sampleRate_ = samplesPerSegment;
    // The rate is the least number of subdivisions of a segment, so every table depends on it.
    dirtyFrom_ = 0;
    ++version_;
}

void Spline::Rebuild() { MeasurePending(); }

void Spline::ReleaseSpareRoom() {
    // Measuring first brings the tables to their final size; otherwise the next query could grow
    // them again.
    MeasurePending();
    points_.shrink_to_fit();
    segments_.shrink_to_fit();
    segmentStart_.shrink_to_fit();
    nodeLength_.shrink_to_fit();
    nodePosition_.shrink_to_fit();
}

// The first const query after SetPoints() or SetSampleRate() writes the tables here, so threads
// sharing a spline need a Rebuild() before they query it.
void Spline::EnsureMeasured() const {
    // The tables are a cache of the points: measuring on demand does not change what the spline is.
    if (dirtyFrom_ != kClean) const_cast<Spline*>(this)->MeasurePending();
}

void Spline::MeasurePending() {
    if (dirtyFrom_ == kClean) return;
    // Segment i joins points i and i + 1, so it is still good when both come before dirtyFrom_.
    std::size_t keep = dirtyFrom_ == 0 ? 0 : dirtyFrom_ - 1;
    // The segments may be fewer than dirtyFrom_ suggests when they were never measured, or when
    // the point list got shorter.
    keep = std::min({keep, segments_.size(), segmentCount()});
    if (keep < segments_.size()) {
        // The first dropped segment's firstNode equals the number of nodes owned by the segments
        // before it, so cutting there keeps exactly their nodes. It has to be read before
        // segments_ shrinks.
        nodeLength_.resize(static_cast<std::size_t>(segments_[keep].firstNode));
        nodePosition_.resize(nodeLength_.size());
        segments_.resize(keep);
        segmentStart_.resize(keep);
    }
    for (std::size_t i = keep; i < segmentCount(); ++i) MeasureSegment(i);
    totalLength_ = segments_.empty() ? 0.0 : segments_.back().start + segments_.back().length;
    dirtyFrom_ = kClean;
    // Raised here as well as in the setters, so a deferred measurement changes the version a
    // second time.
    ++version_;
}

// Appends one segment with its nodes. Segments must be measured in index order, because the start
// and firstNode come from what is already in the tables.
void Spline::MeasureSegment(std::size_t index) {
    const SplinePoint& a = points_[index];
    const SplinePoint& b = points_[index + 1];
    Segment seg;
    seg.p0 = a.position;
    // Handles are absolute positions used directly as control points: the outgoing one of a and
    // the incoming one of b.
    seg.p1 = a.tangent2;
    seg.p2 = b.tangent;
    seg.p3 = b.position;
    seg.n0 = UnitOr(a.normal, {0.0, 1.0, 0.0});
    seg.n1 = UnitOr(b.normal, {0.0, 1.0, 0.0});
    seg.normalAngle = std::acos(std::clamp(glm::dot(seg.n0, seg.n1), -1.0, 1.0));
    // Coefficients of the curve's derivative, da * t^2 + db * t + dc.
    seg.da = 3.0 * (seg.p3 - 3.0 * seg.p2 + 3.0 * seg.p1 - seg.p0);
    seg.db = 6.0 * (seg.p2 - 2.0 * seg.p1 + seg.p0);
    seg.dc = 3.0 * (seg.p1 - seg.p0);
    seg.size0 = a.size;
    seg.size1 = b.size;
    seg.start = segments_.empty() ? 0.0 : segments_.back().start + segments_.back().length;
    // A Bezier curve stays inside the hull of its control points, so this box encloses the segment
    // and its chords without sampling it.
    seg.boxMin = glm::min(glm::min(seg.p0, seg.p1), glm::min(seg.p2, seg.p3));
    seg.boxMax = glm::max(glm::max(seg.p0, seg.p1), glm::max(seg.p2, seg.p3));

    double polygon = glm::length(seg.p1 - seg.p0) + glm::length(seg.p2 - seg.p1) + glm::length(seg.p3 - seg.p2);
    double wanted = std::ceil(polygon / kMaxNodeSpacing);
    // A control polygon 100 long wants 100 / 2 = 50 subdivisions, or the sample rate if that is
    // higher. The cap is applied as a double, before the cast, so a huge length cannot overflow
    // the int; it does not limit the sample rate.
    seg.subdivisions = std::max(sampleRate_, static_cast<int>(std::min<double>(wanted, kMaxSubdivisions)));
    seg.firstNode = static_cast<int>(nodeLength_.size());

    auto speed = [&seg](double t) { return glm::length(seg.Velocity(t)); };
    double length = 0.0;
    // Each segment stores subdivisions + 1 nodes, including its own start, and lengths restart at
    // 0. Three segments of 10 subdivisions therefore begin at nodes 0, 11 and 22.
    nodeLength_.push_back(0.0);
    nodePosition_.push_back(glm::vec3(seg.p0));
    double m = seg.subdivisions;
    for (int j = 1; j <= seg.subdivisions; ++j) {
        double t0 = (j - 1) / m, t1 = j / m;
        double mid = 0.5 * (t0 + t1), half = 0.5 * (t1 - t0);
        double piece = 0.0;
        for (int k = 0; k < 5; ++k) piece += kGaussW[k] * speed(mid + half * kGaussX[k]);
        length += piece * half;
        nodeLength_.push_back(length);
        nodePosition_.push_back(glm::vec3(Point(seg.p0, seg.p1, seg.p2, seg.p3, t1)));
    }
    seg.length = length;
    segments_.push_back(seg);
    segmentStart_.push_back(seg.start);
}

// ---- curve math -----------------------------------------------------------------------------------

namespace {

// Three-point Gauss-Legendre, for the short stretch inside one table interval.
constexpr double kGauss3X[3] = {0.0, -0.7745966692414834, 0.7745966692414834};
constexpr double kGauss3W[3] = {0.8888888888888889, 0.5555555555555556, 0.5555555555555556};

}  // namespace

double Spline::LengthAt(const Segment& seg, double t) const {
    // Picks the table interval holding t; the clamp puts t = 1 in the last one. With 10
    // subdivisions, t = 0.37 gives j = 3, so the result is node 3's length plus the integral from
    // 0.3 to 0.37.
    int j = std::clamp(static_cast<int>(t * seg.subdivisions), 0, seg.subdivisions - 1);
    double t0 = static_cast<double>(j) / seg.subdivisions;
    double mid = 0.5 * (t0 + t), half = 0.5 * (t - t0);
    double piece = 0.0;
    for (int k = 0; k < 3; ++k) {
        double at = mid + half * kGauss3X[k];
        piece += kGauss3W[k] * glm::length(seg.Velocity(at));
    }
    return nodeLength_[static_cast<std::size_t>(seg.firstNode + j)] + piece * half;
}

// Inverse of LengthAt(): the parameter at which the segment has run `local` units.
double Spline::SolveParameter(const Segment& seg, double local) const {
    if (seg.length <= 0.0) return 0.0;
    if (local >= seg.length) return 1.0;
    auto first = nodeLength_.begin() + seg.firstNode;
    auto last = first + seg.subdivisions + 1;
    // Last node whose length is not past `local`; its interval brackets the answer.
    int j = static_cast<int>(std::upper_bound(first, last, local) - first) - 1;
    j = std::clamp(j, 0, seg.subdivisions - 1);
    double a = first[j], b = first[j + 1];
    double m = seg.subdivisions;
    double lo = j / m, hi = (j + 1) / m;
    // Linear guess: with 10 subdivisions, j = 2 and node lengths 4 and 6, local = 5 starts at t =
    // 0.25. A flat interval would divide by zero, so it starts at lo.
    double t = b > a ? lo + (hi - lo) * (local - a) / (b - a) : lo;
    // Newton on the arc length, kept inside the bracket; the table makes the first guess close.
    for (int it = 0; it < 8; ++it) {
        double f = LengthAt(seg, t) - local;
        if (std::fabs(f) < 1e-6) break;
        if (f > 0) hi = t; else lo = t;
        double speed = glm::length(seg.Velocity(t));
        double next = speed > 1e-12 ? t - f / speed : 0.5 * (lo + hi);
        // Halves the bracket when the step leaves it, as can happen where the speed is near zero;
        // written as a negation so that a NaN step is caught too.
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        t = next;
    }
    return t;
}

std::size_t Spline::SegmentAtLength(double s) const {
    auto it = std::upper_bound(segmentStart_.begin(), segmentStart_.end(), s);
    // A length equal to a start picks the later segment. With starts 0 and 10 and lengths 10 and
    // 0, s = 10 finds segment 1, and the loop below steps back to segment 0.
    std::size_t index = it == segmentStart_.begin() ? 0 : static_cast<std::size_t>(it - segmentStart_.begin()) - 1;
    // A point shared with a zero-length segment belongs to the measured segment before it.
    while (index > 0 && segments_[index].length <= 0.0) --index;
    return index;
}

SplineSample Spline::SampleAt(const Segment& seg, double t, double local, double percent) const {
    glm::dvec3 forward = seg.Velocity(t);
    if (glm::dot(forward, forward) <= kTinySquared) {
        // A handle on its own point: the curve leaves (or reaches) the point along the second
        // derivative.
        forward = seg.Acceleration(t) * (t < 0.5 ? 1.0 : -1.0);
        // The second derivative vanishes too when both handles sit on the same end point; the
        // curve is then straight along its chord. If the ends also coincide, +z stands in.
        if (glm::dot(forward, forward) <= kTinySquared) forward = seg.p3 - seg.p0;
        if (glm::dot(forward, forward) <= kTinySquared) forward = {0.0, 0.0, 1.0};
    }
    forward = glm::normalize(forward);

    // A fraction of arc length, not of t, so size changes evenly with distance; the up vector uses
    // the eased w, which stops turning at each end.
    double frac = seg.length > 0.0 ? std::clamp(local / seg.length, 0.0, 1.0) : 0.0;
    double w = Smooth(frac);
    // Turn the up vector from one end's to the other's along the great circle between them.
    glm::dvec3 n;
    const double angle = seg.normalAngle;
    // The general formula divides by sin(angle), which nears zero for almost equal and almost
    // opposite normals, so both get their own branch.
    if (angle < 0.0142) {
        n = seg.n0 + (seg.n1 - seg.n0) * w;
    } else if (angle > math::kPi - 0.0142) {
        // Opposite ends: roll about the direction of travel.
        double turn = math::kPi * w;
        const glm::dvec3& axis = forward;
        // Rotation of n0 about the forward axis by `turn`. Halfway along, w is 0.5 and the turn is
        // 90 degrees.
        n = seg.n0 * std::cos(turn) + glm::cross(axis, seg.n0) * std::sin(turn) +
            axis * glm::dot(axis, seg.n0) * (1.0 - std::cos(turn));
    } else {
        n = (std::sin((1.0 - w) * angle) * seg.n0 + std::sin(w * angle) * seg.n1) / std::sin(angle);
    }
    glm::dvec3 up = n - forward * glm::dot(n, forward);
    const glm::dvec3 fallbacks[4] = {seg.n0, seg.n1, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    // A normal along the direction of travel leaves nothing after the projection. Forward cannot
    // be parallel to both y and z, so the list yields a usable up vector before the normalize.
    for (int k = 0; k < 4 && glm::dot(up, up) < 1e-12; ++k)
        up = fallbacks[k] - forward * glm::dot(fallbacks[k], forward);
    up = glm::normalize(up);

    SplineSample out;
    out.position = glm::vec3(Point(seg.p0, seg.p1, seg.p2, seg.p3, t));
    out.forward = glm::vec3(forward);
    out.up = glm::vec3(up);
    out.rotation = math::LookRotation(out.forward, out.up);
    out.size = static_cast<float>(seg.size0 + (seg.size1 - seg.size0) * frac);
    out.percent = percent;
    return out;
}

SplineSample Spline::SinglePointSample() const {
    const SplinePoint& p = points_.front();
    SplineSample out;
    out.position = p.position;
    glm::vec3 f = p.tangent2 - p.position;
    // With no outgoing handle, the incoming one gives the direction, reversed so that it still
    // points along the travel.
    if (glm::dot(f, f) <= 1e-12f) f = p.position - p.tangent;
    out.forward = glm::dot(f, f) > 1e-12f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, 1.0f);
    glm::vec3 up = math::ProjectOnPlane(p.normal, out.forward);
    if (glm::dot(up, up) <= 1e-12f) up = math::ProjectOnPlane(glm::vec3(0, 1, 0), out.forward);
    if (glm::dot(up, up) <= 1e-12f) up = math::ProjectOnPlane(glm::vec3(0, 0, 1), out.forward);
    out.up = glm::normalize(up);
    out.rotation = math::LookRotation(out.forward, out.up);
    out.size = p.size;
    return out;
}

// ---- queries --------------------------------------------------------------------------------------

double Spline::Length(double from, double to) const {
    EnsureMeasured();
    // Percents are shares of the length, so no table lookup is needed. On a spline 200 long, 0.75
    // to 0.25 gives 100, the same as the other way round.
    return std::fabs(std::clamp(to, 0.0, 1.0) - std::clamp(from, 0.0, 1.0)) * totalLength_;
}

SplineSample Spline::Evaluate(double percent) const {
    EnsureMeasured();
    if (points_.empty()) throw std::logic_error("Spline::Evaluate on a spline without points");
    // NaN passes through std::clamp unchanged, so it is mapped to the start separately.
    double p = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 1.0);
    if (segments_.empty()) {
        SplineSample out = SinglePointSample();
        out.percent = p;
        return out;
    }
    double s = p * totalLength_;
    const Segment& seg = segments_[SegmentAtLength(s)];
    // With segments starting at 0 and 10 and a total of 30, percent 0.5 gives s = 15, segment 1
    // and local = 5. The clamp absorbs rounding at the segment's ends.
    double local = std::clamp(s - seg.start, 0.0, seg.length);
    double t = SolveParameter(seg, local);
    return SampleAt(seg, t, local, p);
}

double Spline::Project(const glm::vec3& pointIn) const {
    EnsureMeasured();
    if (segments_.empty() || totalLength_ <= 0.0) return 0.0;
    glm::dvec3 point(pointIn);

    // Nearest chord of the node tables, skipping segments whose control box is already farther.
    double best = std::numeric_limits<double>::infinity();
    std::size_t bestSeg = 0;
    int bestNode = 0;
    double bestU = 0.0;
    // The nearest segment end bounds the answer, so the box test can skip most of a long curve.
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        glm::dvec3 q = segments_[i].p0 - point;
        // bestNode and bestU stay 0 in this loop, which describes the start of segment i.
        if (double d2 = glm::dot(q, q); d2 < best) {
            best = d2;
            bestSeg = i;
        }
    }
    {
        glm::dvec3 q = segments_.back().p3 - point;
        if (double d2 = glm::dot(q, q); d2 < best) {
            best = d2;
            bestSeg = segments_.size() - 1;
            bestNode = segments_.back().subdivisions - 1;
            bestU = 1.0;
        }
    }
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const Segment& seg = segments_[i];
        // Per-axis distance from the point to the box, zero on axes where the point lies within
        // it. Its length is a lower bound on the distance to anything in the segment.
        glm::dvec3 gap = glm::max(glm::max(seg.boxMin - point, point - seg.boxMax), glm::dvec3(0.0));
        if (glm::dot(gap, gap) > best) continue;
        for (int j = 0; j < seg.subdivisions; ++j) {
            glm::dvec3 a(nodePosition_[static_cast<std::size_t>(seg.firstNode + j)]);
            glm::dvec3 b(nodePosition_[static_cast<std::size_t>(seg.firstNode + j + 1)]);
            glm::dvec3 ab = b - a;
            double len2 = glm::dot(ab, ab);
            double u = len2 > 0.0 ? std::clamp(glm::dot(point - a, ab) / len2, 0.0, 1.0) : 0.0;
            glm::dvec3 q = a + ab * u - point;
            double d2 = glm::dot(q, q);
            // Accepts ties, so among equally near chords the later one wins.
            if (d2 <= best) {
                best = d2;
                bestSeg = i;
                bestNode = j;
                bestU = u;
            }
        }
    }

    // Refine on the curve itself: Newton on the distance's derivative near that chord.
    const Segment& seg = segments_[bestSeg];
    double m = seg.subdivisions;
    // Search window of one interval either side of the chord: chord 3 of 10 allows t from 0.2 to
    // 0.5. This keeps the steps from running to another branch of the curve.
    double lo = std::max(0.0, (bestNode - 1) / m), hi = std::min(1.0, (bestNode + 2) / m);
    double start = (bestNode + bestU) / m;
    double t = start;
    for (int it = 0; it < 10; ++it) {
        glm::dvec3 q = Point(seg.p0, seg.p1, seg.p2, seg.p3, t) - point;
        glm::dvec3 d1 = seg.Velocity(t);
        glm::dvec3 d2 = seg.Acceleration(t);
        // g is half the slope of the squared distance and gp the slope of g; where gp is not
        // positive, a step could head for a farthest point, so the loop stops.
        double g = glm::dot(q, d1);
        double gp = glm::dot(d1, d1) + glm::dot(q, d2);
        if (gp <= 1e-18) break;
        double next = std::clamp(t - g / gp, lo, hi);
        if (std::fabs(next - t) < 1e-12) break;
        t = next;
    }
    auto dist2 = [&](double at) {
        glm::dvec3 q = Point(seg.p0, seg.p1, seg.p2, seg.p3, at) - point;
        return glm::dot(q, q);
    };
    // Keeps the chord's own answer if refining ended farther away.
    if (dist2(start) < dist2(t)) t = start;
    // The parameter is turned into length, so the result can be passed to Evaluate() as a percent.
    double s = seg.start + LengthAt(seg, t);
    return std::clamp(s / totalLength_, 0.0, 1.0);
}

}  // namespace engine
