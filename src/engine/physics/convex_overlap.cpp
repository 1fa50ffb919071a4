#include "engine/physics/convex_overlap.h"

#include <cmath>

namespace engine {

namespace {

using glm::dvec3;

// Double precision: positions along a long road reach tens of thousands of units.
dvec3 Support(std::span<const glm::vec3> pts, const dvec3& d) {
    std::size_t best = 0;
    double bestDot = glm::dot(dvec3(pts[0]), d);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        double v = glm::dot(dvec3(pts[i]), d);
        if (v > bestDot) {
            bestDot = v;
            best = i;
        }
    }
    return dvec3(pts[best]);
}

struct Simplex {
    dvec3 p[4];
    int n = 0;
    void Set(const dvec3& a) { p[0] = a; n = 1; }
    void Set(const dvec3& a, const dvec3& b) { p[0] = a; p[1] = b; n = 2; }
    void Set(const dvec3& a, const dvec3& b, const dvec3& c) { p[0] = a; p[1] = b; p[2] = c; n = 3; }
};

// Each Closest* returns the point of the simplex nearest the origin and shrinks the simplex to the
// smallest feature that holds it.
dvec3 ClosestSegment(Simplex& s, const dvec3 a, const dvec3 b) {
    dvec3 ab = b - a;
    double len2 = glm::dot(ab, ab);
    double t = len2 > 0.0 ? -glm::dot(a, ab) / len2 : 0.0;
    if (t <= 0.0) { s.Set(a); return a; }
    if (t >= 1.0) { s.Set(b); return b; }
    s.Set(a, b);
    return a + t * ab;
}

dvec3 ClosestTriangle(Simplex& s, const dvec3 a, const dvec3 b, const dvec3 c) {
    const dvec3 ab = b - a, ac = c - a;
    const double d1 = glm::dot(ab, -a), d2 = glm::dot(ac, -a);
    if (d1 <= 0.0 && d2 <= 0.0) { s.Set(a); return a; }
    const double d3 = glm::dot(ab, -b), d4 = glm::dot(ac, -b);
    if (d3 >= 0.0 && d4 <= d3) { s.Set(b); return b; }
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        s.Set(a, b);
        return a + (d1 / (d1 - d3)) * ab;
    }
    const double d5 = glm::dot(ab, -c), d6 = glm::dot(ac, -c);
    if (d6 >= 0.0 && d5 <= d6) { s.Set(c); return c; }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        s.Set(a, c);
        return a + (d2 / (d2 - d6)) * ac;
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
        s.Set(b, c);
        return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
    }
    const double sum = va + vb + vc;
    if (!(sum > 0.0)) {
        // A flat triangle: its nearest point lies on one of its edges.
        Simplex best, trial;
        dvec3 bestPoint = ClosestSegment(best, a, b);
        for (auto [p, q] : {std::pair{a, c}, std::pair{b, c}}) {
            dvec3 v = ClosestSegment(trial, p, q);
            if (glm::dot(v, v) < glm::dot(bestPoint, bestPoint)) { bestPoint = v; best = trial; }
        }
        s = best;
        return bestPoint;
    }
    s.Set(a, b, c);
    return a + ab * (vb / sum) + ac * (vc / sum);
}

dvec3 ClosestTetrahedron(Simplex& s) {
    const dvec3 a = s.p[0], b = s.p[1], c = s.p[2], d = s.p[3];
    struct Face { dvec3 p, q, r, opposite; };
    const Face faces[4] = {{a, b, c, d}, {a, c, d, b}, {a, d, b, c}, {b, d, c, a}};
    bool found = false;
    double bestDist = 0.0;
    dvec3 bestPoint(0.0);
    Simplex best;
    for (const Face& f : faces) {
        dvec3 n = glm::cross(f.q - f.p, f.r - f.p);
        double sideOrigin = glm::dot(-f.p, n);
        double sideOpposite = glm::dot(f.opposite - f.p, n);
        // A flat tetrahedron has no inside: every face is a candidate.
        bool flat = std::abs(sideOpposite) <= 1e-12 * (glm::dot(n, n) + 1e-300);
        if (!flat && sideOrigin * sideOpposite >= 0.0) continue;
        Simplex trial;
        dvec3 v = ClosestTriangle(trial, f.p, f.q, f.r);
        double dist = glm::dot(v, v);
        if (!found || dist < bestDist) {
            found = true;
            bestDist = dist;
            bestPoint = v;
            best = trial;
        }
    }
    if (!found) return dvec3(0.0);  // the origin is inside; the simplex stays whole
    s = best;
    return bestPoint;
}

dvec3 Closest(Simplex& s) {
    switch (s.n) {
        case 1: return s.p[0];
        case 2: return ClosestSegment(s, s.p[0], s.p[1]);
        case 3: return ClosestTriangle(s, s.p[0], s.p[1], s.p[2]);
        default: return ClosestTetrahedron(s);
    }
}

}  // namespace

bool ConvexWithin(std::span<const glm::vec3> a, std::span<const glm::vec3> b, float margin) {
    if (a.empty() || b.empty()) return false;
    // Shapes that just touch count as touching.
    const double m = static_cast<double>(margin) + 1e-5;
    const double m2 = m * m;
    Simplex s;
    dvec3 v = dvec3(a[0]) - dvec3(b[0]);
    s.Set(v);
    for (int iteration = 0; iteration < 64; ++iteration) {
        const double vv = glm::dot(v, v);
        // v is a point of the difference set, so the distance is at most |v|.
        if (vv <= m2) return true;
        const dvec3 w = Support(a, -v) - Support(b, v);
        const double vw = glm::dot(v, w);
        // The plane through w normal to v separates the origin from the set by vw / |v|.
        if (vw > 0.0 && vw * vw > m2 * vv) return false;
        // No more progress: |v| is the distance, and it is beyond the margin.
        if (vv - vw <= 1e-10 * vv) return false;
        s.p[s.n++] = w;
        v = Closest(s);
        if (s.n == 4) return true;
    }
    return glm::dot(v, v) <= m2;
}

}  // namespace engine
