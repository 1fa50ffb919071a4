#pragma once

#include <span>
#include <vector>

#include "engine/spline/spline.h"
#include "track/road_builder.h"

namespace lumo::test {

// The road measured the way it used to be: the whole curve rebuilt from scratch after every event.
// The reference that the incremental measuring is checked and benchmarked against.
class FromScratchRoadBuilder : public RoadBuilder {
public:
    using RoadBuilder::RoadBuilder;

protected:
    Measured MeasureRoad(engine::Spline& curve, std::span<const RoadSplinePoint> points, std::size_t,
                         std::size_t eventFirst) override {
        auto measure = [&](std::size_t count) {
            std::vector<engine::SplinePoint> all;
            all.reserve(count);
            for (std::size_t k = 0; k < count; ++k) all.push_back(ToSplinePoint(points[k]));
            engine::Spline fresh;
            fresh.SetSampleRate(SplineRate);
            fresh.SetPoints(all);
            fresh.Rebuild();
            return fresh;
        };
        Measured m;
        if (eventFirst < points.size()) m.lengthAtEventStart = static_cast<float>(measure(eventFirst + 1).Length());
        curve = measure(points.size());
        m.length = static_cast<float>(curve.Length());
        return m;
    }
};

}  // namespace lumo::test
