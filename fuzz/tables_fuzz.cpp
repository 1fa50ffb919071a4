// A design-table document ("allInOne") as the table helper builds it, plain and, when the text is
// Base64, decoded first; then the look-ups the game makes once the tables are built. A refused
// document or a missing row is a TableError (Base64Error for bad Base64); anything else that
// escapes is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/scene/services.h"
#include "tables/all_tables.h"
#include "tables/base64.h"

namespace {

using namespace lumo;

void LookUp(const AllTables& tables) {
    // Every index entry of a built table leads to its row by the key it was stored under.
    for (const TableBase* table : {static_cast<const TableBase*>(&tables.MusicConfig),
                                   static_cast<const TableBase*>(&tables.IdList),
                                   static_cast<const TableBase*>(&tables.role),
                                   static_cast<const TableBase*>(&tables.skin)}) {
        try {
            for (const auto& [column, index] : table->IntKeys)
                for (const auto& [key, row] : index)
                    if (table->RowIndex(column, key) != static_cast<std::size_t>(row)) std::abort();
            for (const auto& [column, index] : table->StringKeys)
                for (const auto& [key, row] : index)
                    if (table->RowIndex(column, key) != static_cast<std::size_t>(row)) std::abort();
        } catch (const TableError&) {
            std::abort();
        }
    }
    try {
        (void)tables.FindTableMusicConfigByTitle("topMusicArrCN").Value;
    } catch (const TableError&) {
    }
    // The skin screen follows each role's skin names into the skin table.
    for (const TableRole& role : tables.role.Data) {
        try {
            for (const TableSkin* skin : role.Skins.__Element())
                if (skin) (void)skin->Cost;
        } catch (const TableError&) {
        }
    }
}

void Build(std::string_view text) {
    try {
        LookUp(*AllTables::Build(text));
    } catch (const TableError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Services owner;  // the tables an input builds end with it
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Build(text);
    std::string decoded;
    try {
        decoded = DecodeBase64(text);
    } catch (const Base64Error&) {
        return 0;
    }
    Build(decoded);
    return 0;
}
