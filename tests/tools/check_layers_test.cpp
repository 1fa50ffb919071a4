// The layering check run before the build: it reads the folder order and the exceptions from
// docs/architecture.md and fails, naming the include, when a folder reaches up.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/storage/temp_folder.h"
#include "test_support.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Each test lays out a small throwaway source tree with its own layer document, runs the
// repository's scripts/check-layers over it as a child process, and judges it by exit status and
// printed text. The tree lives as long as the fixture, so a later write adds to or replaces
// earlier files and the next run sees the sum of them. A test therefore has to undo one violation
// before it can blame a non-zero status on another.
struct Outcome {
    int status = 0;
    std::string output;
};

class CheckLayersTest : public ::testing::Test {
protected:
    void Write(const std::string& relative, const std::string& text) {
        const fs::path p = tree_.path() / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Folders are listed lowest first: one may include those above it in the list, and the game
    // folders may include the engine modules.
    void Doc(const std::string& exceptions) {
        Write("docs/architecture.md",
              "# Layers\n\n## Engine modules\n\n1. `engine/math` — numbers\n2. `engine/scene` — nodes\n\n"
              "## Game folders\n\n1. `shared` — data\n2. `track` — the road\n3. `run` — the run\n\n"
              "## Allowed exceptions\n\n" +
                  exceptions);
    }
    Outcome Check() {
        const std::string script = (fs::path(LUMO_SOURCE_DIR) / "scripts" / "check-layers").string();
        const std::string command = "python3 '" + script + "' '" + tree_.path().string() + "' 2>&1";
        Outcome out;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return {-1, "popen failed"};
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) out.output += buffer.data();
        // This is the raw wait status and not the exit code, so tests compare it only with zero.
        out.status = ::pclose(pipe);
        return out;
    }
    storage_test::TempFolder tree_;
};

TEST_F(CheckLayersTest, AnIncludeDownTheOrderPassesAndOneUpFailsNamingIt) {
    Doc("None.\n");
    Write("src/engine/math/m.h", "#pragma once\n");
    Write("src/engine/scene/s.h", "#include \"engine/math/m.h\"\n");
    Write("src/shared/chart.h", "#include \"engine/scene/s.h\"\n#include <vector>\n");
    Write("src/track/road.cpp", "#include \"shared/chart.h\"\n#include \"track/road.h\"\n");
    Write("src/run/run.cpp", "#include \"track/road.h\"\n");
    Outcome ok = Check();
    EXPECT_EQ(ok.status, 0) << ok.output;

    Write("src/shared/chart.cpp", "#include \"shared/chart.h\"\n\n#include \"run/run.h\"\n");
    Outcome up = Check();
    EXPECT_NE(up.status, 0);
    EXPECT_NE(up.output.find("src/shared/chart.cpp:3: shared includes run/run.h"), std::string::npos) << up.output;

    // The upward include in chart.cpp is still in the tree, so a non-zero status would prove
    // nothing here; only the line naming m.cpp does.
    Write("src/engine/math/m.cpp", "#include \"engine/scene/s.h\"\n");
    EXPECT_NE(Check().output.find("src/engine/math/m.cpp:1: engine/math includes engine/scene/s.h"), std::string::npos)
        << "the engine's modules are checked the same way";
}

TEST_F(CheckLayersTest, ListedExceptionsPassUnlistedFoldersAndStaleExceptionsFail) {
    Write("src/shared/chart.cpp", "#include \"run/run.h\"\n");
    Doc("- `src/shared/chart.cpp` includes `run/run.h`: the chart needs the run here\n");
    Outcome allowed = Check();
    EXPECT_EQ(allowed.status, 0) << allowed.output;

    // The include goes but its exception stays in the document, which makes the exception stale.
    Write("src/shared/chart.cpp", "// no longer\n");
    Outcome stale = Check();
    EXPECT_NE(stale.status, 0);
    EXPECT_NE(stale.output.find("no longer needed"), std::string::npos) << stale.output;

    // Clearing the stale exception first leaves the unlisted folder as the reason to fail.
    Doc("None.\n");
    Write("src/tiles/tile.cpp", "#include \"shared/chart.h\"\n");
    Outcome unlisted = Check();
    EXPECT_NE(unlisted.status, 0);
    EXPECT_NE(unlisted.output.find("src/tiles: not listed"), std::string::npos) << unlisted.output;
}

}  // namespace
}  // namespace lumo
