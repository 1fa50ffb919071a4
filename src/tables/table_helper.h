#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/task.h"
#include "tables/all_tables.h"
#include "tables/table_tool_config.h"

namespace lumo {

// Loads the design tables and keeps them until the owner of the services that was current when
// they were first loaded ends (for the game, the process).
class TableHelper {
public:
    // Address of the local design-table document.
    static constexpr std::string_view kResourceAddress = "TableTool/allInOne";

    // The loaded tables. When none are loaded and an engine is running, builds them from the local
    // document first; throws TableError "TableTool未构建,请先构建！" when there are still none.
    static std::shared_ptr<const lumo::AllTables> AllTables();
    static bool IsBuilt() { return _allTables != nullptr; }

    // Synchronous load from the local document (Resource mode); nothing when already loaded.
    static void Build();
    // The same load through the asynchronous asset loader; completes at once when already loaded.
    static engine::Task<void> BuildAsync();
    // Builds the tables from document text (Base64 of it when `base64`) and keeps them, replacing
    // any earlier ones. On failure the earlier tables stay and a TableError names the fault.
    static void CreateAllTable(std::string_view text, bool base64);

    // Takes the document fetched from the content server (plain JSON) at `address`. False, with a
    // warning in the log naming the address and the tables already loaded kept, when the text is
    // not a usable document.
    static bool ApplyFetchedDocument(std::string_view text, std::string_view address = "the content server");

private:
    static void Keep(std::shared_ptr<lumo::AllTables> tables);
    static inline std::shared_ptr<lumo::AllTables> _allTables;
};

struct TableHelperExtension {
    // The song identifiers of the "topMusicArrCN" row.
    static const std::vector<std::string>& GetTopMusicArr(const lumo::AllTables& allTables);
};

}  // namespace lumo
