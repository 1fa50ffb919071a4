#include "test_support.h"

#include "run/register_components.h"

namespace lumo::test {

void RegisterAllComponents() { lumo::RegisterGameComponents(); }

const char* SourceDir() { return LUMO_SOURCE_DIR_PATH; }
const char* FixturesDir() { return LUMO_FIXTURES_PATH; }

}  // namespace lumo::test
