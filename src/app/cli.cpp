#include "app/cli.h"

#include <cstdio>

namespace lumo::app {

int Main(int, char**) {
    std::puts("lumo");
    return 0;
}

}  // namespace lumo::app
