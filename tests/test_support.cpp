#include "test_support.h"

#include "run/register_components.h"

namespace lumo::test {

void RegisterAllComponents() { lumo::RegisterGameComponents(); }

}  // namespace lumo::test
