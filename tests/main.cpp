#include <string_view>

#include <gtest/gtest.h>

#include "app/cli.h"
#include "run/register_components.h"
#include "test_support.h"

namespace lumo::test {
void RegisterAllComponents() { lumo::RegisterGameComponents(); }
}  // namespace lumo::test

int main(int argc, char** argv) {
    // `lumo_tests --lumo ARGS...` runs the game's command line instead, so tests can run it in a
    // child process of their own (under a memory cap, for one) whichever build they are in.
    if (argc > 1 && std::string_view(argv[1]) == "--lumo") {
        argv[1] = argv[0];
        return lumo::app::Main(argc - 1, argv + 1);
    }
    testing::InitGoogleTest(&argc, argv);
    {
        // Registering makes a probe of each type, and the probes may make services (the mixer).
        engine::Services registration;
        lumo::test::RegisterAllComponents();
    }
    lumo::test::GiveEveryTestItsOwnServices();
    return RUN_ALL_TESTS();
}
