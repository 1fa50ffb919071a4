#include <gtest/gtest.h>

#include "test_support.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    lumo::test::RegisterAllComponents();
    return RUN_ALL_TESTS();
}
