#include <gtest/gtest.h>

#include "run/register_components.h"
#include "test_support.h"

namespace lumo::test {
void RegisterAllComponents() { lumo::RegisterGameComponents(); }
}  // namespace lumo::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    {
        // Registering makes a probe of each type, and the probes may make services (the mixer).
        engine::Services registration;
        lumo::test::RegisterAllComponents();
    }
    lumo::test::GiveEveryTestItsOwnServices();
    return RUN_ALL_TESTS();
}
