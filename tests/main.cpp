#include <gtest/gtest.h>

#include "run/register_components.h"
#include "test_support.h"

namespace lumo::test {
void RegisterAllComponents() { lumo::RegisterGameComponents(); }
}  // namespace lumo::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    lumo::test::RegisterAllComponents();
    return RUN_ALL_TESTS();
}
