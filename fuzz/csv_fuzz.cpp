// A delimited text through the reader: row by row under each empty-line behaviour, with tabs and
// with commas, every cell read as each type; then as the language table.
// The language table refuses bad rows with a std::runtime_error; anything else that escapes is a
// fault.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/csv_file_reader.h"
#include "framework/core/language_manager.h"

namespace {

using namespace framework;

void ReadRows(const std::string& text, EmptyLineBehavior behavior, char delimiter) {
    std::istringstream stream(text);
    CsvFileReader reader(stream, behavior);
    reader.SetDelimiter(delimiter);
    std::vector<std::string> row;
    DataTable table;
    while (reader.ReadRow(row)) table.rows.push_back(row);
    for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
        // One column past the row's end as well: a missing cell gives the default.
        for (int c = 0; c <= static_cast<int>(table.rows[static_cast<std::size_t>(r)].size()); ++c) {
            (void)table.GetBool(r, c, false);
            (void)table.GetInt(r, c, 0);
            (void)table.GetLong(r, c, 0);
            (void)table.GetFloat(r, c, 0.0f);
            (void)table.GetString(r, c, "");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (EmptyLineBehavior behavior : {EmptyLineBehavior::NoColumns, EmptyLineBehavior::EmptyColumn,
                                       EmptyLineBehavior::Ignore, EmptyLineBehavior::EndOfFile}) {
        ReadRows(text, behavior, '\t');
    }
    ReadRows(text, EmptyLineBehavior::NoColumns, ',');
    // The languages differ only in the column read: the first and the last.
    for (LanguageType language : {LanguageType::SimpleChinese, static_cast<LanguageType>(kLanguageTypeCount - 1)}) {
        try {
            (void)LanguageManager::ParseTable(text, language);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
