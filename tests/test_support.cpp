#include "test_support.h"

namespace lumo::test {

const char* SourceDir() { return LUMO_SOURCE_DIR_PATH; }
const char* FixturesDir() { return LUMO_FIXTURES_PATH; }

}  // namespace lumo::test
