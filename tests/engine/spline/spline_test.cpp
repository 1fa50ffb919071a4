/*
 * Checks Spline, whose percent runs along arc length and not along the Bezier parameter. Points
 * are set, and then position, direction, up, length and projection are queried. Reference values
 * come from a separate Bezier evaluation in double and from very fine polylines, so the spline is
 * not measured against itself, except where growing it piece by piece must equal building it at
 * once.
 */
#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/math.h"
#include "engine/spline/spline.h"

namespace {

using engine::Spline;
using engine::SplinePoint;

// The handles in and out are given as positions, not as offsets from pos.
SplinePoint Pt(glm::vec3 pos, glm::vec3 in, glm::vec3 out, glm::vec3 normal = {0, 1, 0}) {
    SplinePoint p;
    p.position = pos;
    p.tangent = in;
    p.tangent2 = out;
    p.normal = normal;
    return p;
}

glm::dvec3 Bezier(const Spline& s, std::size_t seg, double t) {
    // Needs seg + 1 to be a valid point. A segment is shaped by the outgoing handle of its first
    // point and the incoming handle of its second; the other two handles belong to its neighbours.
    const auto& a = s.points()[seg];
    const auto& b = s.points()[seg + 1];
    glm::dvec3 p0(a.position), p1(a.tangent2), p2(b.tangent), p3(b.position);
    double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Arc length of one segment by brute force: a very fine polyline.
double BruteLength(const Spline& s, std::size_t seg, double tTo = 1.0, int steps = 200000) {
    double len = 0;
    glm::dvec3 prev = Bezier(s, seg, 0);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying by tTo first keeps the division in double, and i == steps lands on tTo
        // itself. Chords are never longer than their arcs, so the sum can only fall short, by less
        // as steps grow.
        glm::dvec3 p = Bezier(s, seg, tTo * i / steps);
        len += glm::length(p - prev);
        prev = p;
    }
    return len;
}

// A quarter circle of radius 100 from the origin heading +z to (100, 0, 100) heading +x.
Spline QuarterCircle() {
    const float k = 0.5523f * 100.0f;
    Spline s;
    std::vector<SplinePoint> pts = {Pt({0, 0, 0}, {0, 0, -k}, {0, 0, k}),
                                    Pt({100, 0, 100}, {100 - k, 0, 100}, {100 + k, 0, 100})};
    s.SetPoints(pts);
    s.SetSampleRate(20);
    s.Rebuild();
    return s;
}

TEST(Spline, StraightLineIsLengthUniformWhateverTheHandles) {
    // Handles bunched near the start make the Bezier parameter run far from uniform.
    Spline s;
    // The control points lie at z = 0, 5, 10 and 100, so the Bezier parameter 0.5 gives (15 + 30 +
    // 100) / 8 = 18.125, while percent 0.5 has to give 50.
    std::vector<SplinePoint> pts = {Pt({0, 0, 0}, {0, 0, 0}, {0, 0, 5}), Pt({0, 0, 100}, {0, 0, 10}, {0, 0, 100})};
    s.SetPoints(pts);
    s.Rebuild();
    EXPECT_NEAR(s.Length(), 100.0, 1e-6);
    EXPECT_NEAR(s.Length(0.25, 0.75), 50.0, 1e-6);
    for (double p : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
        auto sample = s.Evaluate(p);
        EXPECT_NEAR(sample.position.z, 100.0 * p, 1e-3) << p;
        EXPECT_NEAR(glm::length(sample.forward - glm::vec3(0, 0, 1)), 0.0f, 1e-5f) << p;
        EXPECT_NEAR(glm::length(sample.up - glm::vec3(0, 1, 0)), 0.0f, 1e-5f) << p;
        EXPECT_DOUBLE_EQ(sample.percent, p);
    }
    // The offsets in x and y are perpendicular to the line and drop out, leaving z = 37 of 100.
    EXPECT_NEAR(s.Project({5, 3, 37}), 0.37, 1e-5);
    EXPECT_DOUBLE_EQ(s.Project({0, 0, -50}), 0.0);
    EXPECT_DOUBLE_EQ(s.Project({0, 0, 150}), 1.0);
    // Percents outside 0..1 are held at the ends, just as projections beyond them are.
    EXPECT_NEAR(s.Evaluate(-1.0).position.z, 0.0f, 1e-4f);
    EXPECT_NEAR(s.Evaluate(2.0).position.z, 100.0f, 1e-4f);
}

TEST(Spline, HandlesOnTheirPointsStillGiveADirection) {
    // Trail points carry handles equal to their positions: zero derivative at both ends.
    Spline s;
    // The derivative at an end is three times the handle's offset from its point, here zero, so
    // normalizing it would give no direction. The expected one is the chord: (30, 0, 40) / 50 =
    // (0.6, 0, 0.8).
    std::vector<SplinePoint> pts = {Pt({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), Pt({30, 0, 40}, {30, 0, 40}, {30, 0, 40})};
    s.SetPoints(pts);
    // There is no Rebuild() before this, so the queries have to measure newly set points by
    // themselves.
    EXPECT_NEAR(s.Length(), 50.0, 1e-6);
    for (double p : {0.0, 0.5, 1.0}) {
        auto sample = s.Evaluate(p);
        EXPECT_NEAR(glm::length(sample.forward - glm::vec3(0.6f, 0, 0.8f)), 0.0f, 1e-5f) << p;
        EXPECT_NEAR(glm::length(sample.position - glm::vec3(30, 0, 40) * static_cast<float>(p)), 0.0f, 1e-3f) << p;
    }
}

TEST(Spline, QuarterCircleLengthAndEqualArcSteps) {
    Spline s = QuarterCircle();
    double exact = BruteLength(s, 0);
    EXPECT_NEAR(s.Length(), exact, 0.01);

    // The arc-length midpoint found by brute force.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        double mid = 0.5 * (lo + hi);
        (BruteLength(s, 0, mid, 20000) < exact / 2 ? lo : hi) = mid;
    }
    glm::vec3 midpoint(Bezier(s, 0, 0.5 * (lo + hi)));
    EXPECT_LT(glm::distance(s.Evaluate(0.5).position, midpoint), 0.01f);

    // Equal percent steps are equal arcs; on a near-circle equal arcs have equal chords.
    const int n = 40;
    double first = glm::distance(s.Evaluate(0).position, s.Evaluate(1.0 / n).position);
    // Compares a chord with an arc, which works as the steps are short: at about 3.93 long on
    // radius 100 the two differ by roughly 0.00025, well under the tolerance.
    EXPECT_NEAR(first, exact / n, 1e-3);
    for (int i = 1; i < n; ++i) {
        double chord = glm::distance(s.Evaluate(double(i) / n).position, s.Evaluate(double(i + 1) / n).position);
        EXPECT_NEAR(chord, first, 1e-3) << i;
    }
}

TEST(Spline, UpVectorsStayPerpendicularAndTurnSmoothly) {
    auto rolled = [](float degrees) { return engine::math::AngleAxis(degrees, {0, 0, 1}) * glm::vec3(0, 1, 0); };
    struct Case {
        const char* name;
        std::vector<SplinePoint> points;
        // Largest turn of up allowed between neighbouring samples. A half turn over 2000 steps
        // averages 0.09 degrees, so 0.5 leaves room for uneven turning but catches a sudden flip.
        // The half turn is the hard case: a straight blend of two opposite normals passes through
        // zero midway.
        float maxStepDegrees;
    };
    // A gentle curve rolling over four points, and a single segment that turns upside down.
    std::vector<Case> cases = {
        {"roll over points",
         {Pt({0, 0, 0}, {0, 0, -20}, {0, 0, 20}, rolled(0)), Pt({10, 5, 60}, {5, 5, 40}, {15, 5, 80}, rolled(60)),
          Pt({0, 10, 120}, {5, 10, 100}, {-5, 10, 140}, rolled(120)),
          Pt({0, 10, 180}, {0, 10, 160}, {0, 10, 200}, rolled(170))},
         0.5f},
        {"upside down in one segment", {Pt({0, 0, 0}, {0, 0, -20}, {0, 0, 20}, rolled(0)),
                                         Pt({0, 0, 60}, {0, 0, 40}, {0, 0, 80}, rolled(180))},
         0.5f},
    };
    for (const auto& c : cases) {
        Spline s;
        s.SetPoints(c.points);
        const int n = 2000;
        // The loop starts at 0 again, so its first comparison is of this sample with itself.
        glm::vec3 prev = s.Evaluate(0).up;
        for (int i = 0; i <= n; ++i) {
            auto sample = s.Evaluate(double(i) / n);
            ASSERT_NEAR(glm::dot(sample.up, sample.forward), 0.0f, 1e-5f) << c.name << " " << i;
            ASSERT_NEAR(glm::length(sample.up), 1.0f, 1e-5f) << c.name << " " << i;
            ASSERT_LT(engine::math::Angle(prev, sample.up), c.maxStepDegrees) << c.name << " " << i;
            // The rotation carries the same frame.
            ASSERT_NEAR(glm::length(sample.rotation * glm::vec3(0, 0, 1) - sample.forward), 0.0f, 1e-4f);
            ASSERT_NEAR(glm::length(sample.rotation * glm::vec3(0, 1, 0) - sample.up), 0.0f, 1e-4f);
            prev = sample.up;
        }
        // Each point's own normal is met where the curve passes it.
        EXPECT_NEAR(glm::length(s.Evaluate(1.0).up - c.points.back().normal), 0.0f, 1e-3f) << c.name;
    }
}

TEST(Spline, ProjectFindsThePercentBack) {
    Spline s;
    std::vector<SplinePoint> pts = {Pt({0, 0, 0}, {0, 0, -30}, {0, 0, 30}), Pt({40, 0, 80}, {10, 0, 70}, {70, 0, 90}),
                                    Pt({60, 0, 180}, {80, 0, 150}, {40, 0, 210})};
    s.SetPoints(pts);
    s.SetSampleRate(20);
    for (int i = 0; i <= 20; ++i) {
        double p = i / 20.0;
        auto sample = s.Evaluate(p);
        // Off the curve along its normal plane, where the nearest curve point stays the same.
        glm::vec3 probe = sample.position + sample.up * 3.0f + sample.right() * 0.5f;
        // The probe sits about 3.04 away from the curve, square to its direction. The bends here
        // are wide enough for that; with a tighter one, another stretch of curve could be nearer
        // and the percent would not come back.
        EXPECT_NEAR(s.Project(probe), p, 1e-4) << p;
    }
}

TEST(Spline, AppendingMatchesAFullRebuild) {
    std::vector<SplinePoint> pts;
    for (int i = 0; i < 30; ++i) {
        glm::vec3 pos(20.0f * std::sin(i * 0.7f), 3.0f * std::cos(i * 1.3f), 40.0f * i);
        glm::vec3 h(8.0f * std::cos(i * 0.7f), 0.5f, 12.0f);
        // The two handles mirror each other about the point, so the curve passes through each
        // joint without a kink.
        pts.push_back(Pt(pos, pos - h, pos + h, glm::normalize(glm::vec3(0.3f * std::sin(i * 1.1f), 1, 0))));
    }
    Spline full;
    full.SetSampleRate(20);
    full.SetPoints(pts);
    full.Rebuild();

    Spline grown;
    grown.SetSampleRate(20);
    grown.SetPoints(std::span(pts).first(10));
    grown.Rebuild();
    double before = grown.Length();
    // Adds points 10 to 29 in four groups of five. The count left after the first ten must be a
    // multiple of five, as subspan may not reach past the end.
    for (std::size_t i = 10; i < pts.size(); i += 5) grown.AppendPoints(std::span(pts).subspan(i, 5));
    EXPECT_GT(grown.Length(), before);
    // Exact equality, not nearness: appending has to do the same arithmetic as a full build, also
    // for the segment that joins old points to new ones.
    EXPECT_EQ(grown.Length(), full.Length());
    for (int i = 0; i <= 500; ++i) {
        auto a = grown.Evaluate(i / 500.0), b = full.Evaluate(i / 500.0);
        ASSERT_EQ(a.position, b.position) << i;
        ASSERT_EQ(a.up, b.up) << i;
    }
    // A reset that keeps a prefix is measured the same way.
    Spline reset;
    reset.SetSampleRate(20);
    reset.SetPoints(std::span(pts).first(12));
    reset.Rebuild();
    // The first 12 points are unchanged and already measured, so whatever is kept of them must not
    // alter the result.
    reset.SetPoints(pts);
    EXPECT_EQ(reset.Length(), full.Length());
    EXPECT_EQ(reset.Evaluate(0.77).position, full.Evaluate(0.77).position);
}

TEST(Spline, RefusesBadInput) {
    Spline s;
    EXPECT_THROW(s.Evaluate(0.5), std::logic_error);
    EXPECT_THROW(s.SetSampleRate(0), std::invalid_argument);
    // Only the second point is bad, and only in y, so the message has to name both the index and
    // the field.
    std::vector<SplinePoint> pts = {Pt({0, 0, 0}, {0, 0, 0}, {0, 0, 1}), Pt({0, NAN, 5}, {0, 0, 4}, {0, 0, 6})};
    try {
        s.SetPoints(pts);
        FAIL() << "a NaN position was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("point 1: position"), std::string::npos) << e.what();
    }
    // A refused set is refused whole: the valid first point is not kept either.
    EXPECT_EQ(s.pointCount(), 0u);
    // One point is a place, not a curve: no length, and it faces along its outgoing handle.
    s.SetPoints(std::span(pts).first(1));
    EXPECT_EQ(s.Length(), 0.0);
    // The outgoing handle at (0, 0, 1) gives +z. The incoming one lies on the point itself and
    // could give no direction.
    EXPECT_EQ(s.Evaluate(0.3).forward, glm::vec3(0, 0, 1));
    EXPECT_EQ(s.Project({4, 4, 4}), 0.0);
}

}  // namespace
