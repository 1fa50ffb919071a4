/*
 * Finds row positions through a table's per-column indexes, with one shared search, column first
 * and then key, behind both the yes-or-no tests and the throwing look-ups.
 */
#include "tables/table.h"

#include <fmt/format.h>

namespace lumo {

namespace {

// Null stands for a missing column as well as a missing key; otherwise the pointer leads into the
// map itself and lasts only as long as that entry.
template <class Indexes, class Key>
const std::int32_t* Find(const Indexes& indexes, std::string_view column, const Key& key) {
    auto col = indexes.find(column);
    if (col == indexes.end()) return nullptr;
    auto it = col->second.find(key);
    return it == col->second.end() ? nullptr : &it->second;
}

}  // namespace

// The stored position is not checked here, so RowIndex can still throw for a key that Has reports.
bool TableBase::Has(std::string_view column, std::string_view key) const { return Find(StringKeys, column, key); }
bool TableBase::Has(std::string_view column, std::int32_t key) const { return Find(IntKeys, column, key); }

std::size_t TableBase::RowIndex(std::string_view column, std::string_view key) const {
    // Find gives null in both cases, so the column is tested first to give a missing index its own
    // message.
    if (!StringKeys.contains(column))
        throw TableError(fmt::format("table \"{}\" has no string index \"{}\"", name_, column));
    const std::int32_t* row = Find(StringKeys, column, key);
    if (!row) throw TableError(fmt::format("table \"{}\": no row with {} \"{}\"", name_, column, key));
    // Table::Get uses the result as an unchecked vector index: with 3 rows, 0 to 2 pass and 3
    // throws.
    if (*row < 0 || static_cast<std::size_t>(*row) >= RowCount())
        throw TableError(fmt::format("table \"{}\": index {} names row {} of {}", name_, column, *row, RowCount()));
    return static_cast<std::size_t>(*row);
}

std::size_t TableBase::RowIndex(std::string_view column, std::int32_t key) const {
    if (!IntKeys.contains(column))
        throw TableError(fmt::format("table \"{}\" has no integer index \"{}\"", name_, column));
    const std::int32_t* row = Find(IntKeys, column, key);
    if (!row) throw TableError(fmt::format("table \"{}\": no row with {} {}", name_, column, key));
    if (*row < 0 || static_cast<std::size_t>(*row) >= RowCount())
        throw TableError(fmt::format("table \"{}\": index {} names row {} of {}", name_, column, *row, RowCount()));
    return static_cast<std::size_t>(*row);
}

}  // namespace lumo
