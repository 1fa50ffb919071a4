#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "tables/table_rows.h"

namespace lumo {

// A failed table load or look-up.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What every table has apart from its rows: its name and the exporter's indexes, column name →
// key → 0-based row position.
class TableBase {
public:
    using IntIndex = std::map<std::int32_t, std::int32_t>;
    using StringIndex = std::map<std::string, std::int32_t, std::less<>>;

    explicit TableBase(std::string name) : name_(std::move(name)) {}
    virtual ~TableBase() = default;

    const std::string& TableName() const { return name_; }
    virtual std::size_t RowCount() const = 0;
    virtual const std::type_info& RowType() const = 0;

    std::map<std::string, IntIndex, std::less<>> IntKeys;
    std::map<std::string, StringIndex, std::less<>> StringKeys;

    // False when the column has no index or the index lacks the key.
    bool Has(std::string_view column, std::string_view key) const;
    bool Has(std::string_view column, std::int32_t key) const;
    // The row position the index gives; throws TableError naming the table, column and key when
    // the column has no index or the key is absent.
    std::size_t RowIndex(std::string_view column, std::string_view key) const;
    std::size_t RowIndex(std::string_view column, std::int32_t key) const;

protected:
    TableBase(const TableBase&) = default;
    TableBase& operator=(const TableBase&) = default;

private:
    std::string name_;
};

// A table of rows of one class, in sheet order.
template <class Row>
class Table : public TableBase {
public:
    using TableBase::TableBase;

    std::vector<Row> Data;

    std::size_t RowCount() const override { return Data.size(); }
    const std::type_info& RowType() const override { return typeid(Row); }

    const Row& Get(std::string_view column, std::string_view key) const { return Data[RowIndex(column, key)]; }
    const Row& Get(std::string_view column, std::int32_t key) const { return Data[RowIndex(column, key)]; }
    const Row& GetValue(std::string_view column, std::string_view key) const { return Get(column, key); }
    const Row& GetValue(std::string_view column, std::int32_t key) const { return Get(column, key); }
    // table("name", "skin01"), table("id", 3)
    const Row& operator()(std::string_view column, std::string_view key) const { return Get(column, key); }
    const Row& operator()(std::string_view column, std::int32_t key) const { return Get(column, key); }
};

class TableListMusicConfig : public Table<TableMusicConfig> {
public:
    TableListMusicConfig() : Table("MusicConfig") {}
};
class TableListIdList : public Table<TableIdList> {
public:
    TableListIdList() : Table("IdList") {}
};
class TableListRole : public Table<TableRole> {
public:
    TableListRole() : Table("role") {}
};
class TableListSkin : public Table<TableSkin> {
public:
    TableListSkin() : Table("skin") {}
};

}  // namespace lumo
