#include "test_support.h"

#include <optional>

namespace lumo::test {

const char* SourceDir() { return LUMO_SOURCE_DIR_PATH; }
const char* FixturesDir() { return LUMO_FIXTURES_PATH; }

namespace {
// Holds an owner of the services from before a test's fixture is made until after it is gone.
class OwnerPerTest final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { owner_.emplace(); }
    void OnTestEnd(const ::testing::TestInfo&) override { owner_.reset(); }

private:
    std::optional<engine::Services> owner_;
};
}  // namespace

void GiveEveryTestItsOwnServices() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnerPerTest);
}

}  // namespace lumo::test
