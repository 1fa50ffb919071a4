#include <gtest/gtest.h>

#include "engine/builtin/builtin_components.h"

// The engine's own test program: it links no game code, so only the engine's component types exist.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::RegisterEngineComponents();
    return RUN_ALL_TESTS();
}
