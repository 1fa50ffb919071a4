#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/async/task.h"
#include "engine/scene/registry.h"
#include "engine/scene/engine.h"
#include "test_support.h"

namespace lumo::test {

// A component for asset files: a few serialised fields, and an Awake that notes whether the node
// named by lookFor could be found at that moment.
class AssetProbe : public engine::Component {
public:
    LUMO_COMPONENT(AssetProbe)
    std::string id;
    std::string lookFor;
    int speed = 0;
    glm::vec3 offset{0.0f};
    std::vector<float> weights;
    void Fields(engine::FieldVisitor& v) override {
        v.Field("id", id);
        v.Field("lookFor", lookFor);
        v.Field("speed", speed);
        v.Field("offset", offset);
        v.Field("weights", weights);
    }
    void Awake() override {
        std::string entry = id + ":awake";
        if (!lookFor.empty()) entry += engine::FindNode(lookFor) ? ":found" : ":missing";
        Log().push_back(entry);
    }
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
};

// A fresh engine with the fixture catalogue (tests/fixtures/assets) open and an empty load cache.
class AssetTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::ComponentRegistry::Instance().Register<AssetProbe>();
        AssetProbe::Log().clear();
        engine::AssetCatalog::Open(std::string(LUMO_FIXTURES) + "/assets");
    }
    // Steps frames until the task is done (at most a few), then its outcome: value or failure.
    template <class T>
    decltype(auto) Await(engine::Task<T>& task, int maxFrames = 10) {
        for (int i = 0; i < maxFrames && !task.done(); ++i) Step();
        if (!task.done()) throw std::logic_error("the task did not finish within the frames allowed");
        return task.Get();
    }
};

}  // namespace lumo::test
