#include <gtest/gtest.h>

#include "engine/builtin/builtin_components.h"
#include "test_support.h"

// The engine's own test program: it links no game code, so only the engine's component types exist.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    {
        // Registering makes a probe of each type, and the probes may make services (the mixer).
        engine::Services registration;
        engine::RegisterEngineComponents();
    }
    lumo::test::GiveEveryTestItsOwnServices();
    return RUN_ALL_TESTS();
}
