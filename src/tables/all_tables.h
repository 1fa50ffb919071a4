#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/type_name.h"
#include "tables/table.h"

namespace lumo {

// The design tables of one "allInOne" document, read-only once built. The document is one JSON
// object with the members MusicConfig, IdList, role and skin, each {"Data": [rows], "IntKeys":
// {column: {"<decimal>": row}}, "StringKeys": {column: {key: row}}}; member names match field
// names in any letter case, and unknown or missing members are errors.
//
// Rows handed out are references into the instance: hold the shared pointer while using them.
class AllTables : public std::enable_shared_from_this<AllTables> {
public:
    TableListMusicConfig MusicConfig;
    TableListIdList IdList;
    TableListRole role;
    TableListSkin skin;
    // "MusicConfig", "IdList", "role", "skin" → the table; filled by Initialize.
    std::map<std::string, const TableBase*, std::less<>> Database;

    AllTables() = default;
    AllTables(const AllTables&) = delete;
    AllTables& operator=(const AllTables&) = delete;

    // Parses the document into a new instance and initialises it. Throws TableError naming the
    // member at fault; nothing class-wide changes then.
    static std::shared_ptr<AllTables> Build(std::string_view json);
    // Makes this the class-wide instance and fills Database.
    void Initialize();

    // The class-wide instance, the last one initialised; Instance() fails with "未构建AllTable实例"
    // when there is none. The owner of the services that was current at the first initialisation
    // forgets it when it ends.
    static bool HasInstance() { return _instance != nullptr; }
    static const AllTables& Instance();

    bool HasTable(std::string_view name) const { return Database.contains(name); }
    // Throws TableError for an unknown table.
    const TableBase& GetTable(std::string_view name) const;

    // False for a missing table; otherwise whether its string index `column` holds `key`.
    bool HasTableValue(std::string_view table, std::string_view column, std::string_view key) const;

    // The row of `key` in the table's index `column`, typed as Row. A missing table, column or key,
    // or a table of other rows, throws TableError.
    template <class Row>
    const Row& GetTableValue(std::string_view table, std::string_view column, std::string_view key) const {
        const auto& t = TableOf<Row>(table);
        return t.Data[t.RowIndex(column, key)];
    }
    template <class Row>
    const Row& GetTableValue(std::string_view table, std::string_view column, std::int32_t key) const {
        const auto& t = TableOf<Row>(table);
        return t.Data[t.RowIndex(column, key)];
    }

    // As GetTableValue, but an empty or blank string key yields null before anything is looked up.
    template <class Row>
    const Row* GetLinkTableValue(std::string_view table, std::string_view column, std::string_view key) const {
        if (IsBlank(key)) return nullptr;
        return &GetTableValue<Row>(table, column, key);
    }
    template <class Row>
    const Row* GetLinkTableValue(std::string_view table, std::string_view column, std::int32_t key) const {
        return &GetTableValue<Row>(table, column, key);
    }
    // One entry per key, in key order.
    template <class Row, class Key>
    std::vector<const Row*> GetLinkTableValue(std::string_view table, std::string_view column,
                                              const std::vector<Key>& keys) const {
        std::vector<const Row*> rows;
        rows.reserve(keys.size());
        for (const auto& k : keys) rows.push_back(GetLinkTableValue<Row>(table, column, k));
        return rows;
    }

    // GetLinkTableValue on the class-wide instance; throws TableError "未构建AllTable实例" when
    // none was built.
    template <class Row, class Key>
    static auto GetLink(std::string_view table, std::string_view column, const Key& key) {
        return Instance().GetLinkTableValue<Row>(table, column, key);
    }

    const TableMusicConfig& FindTableMusicConfigById(std::int32_t id) const { return MusicConfig.Get("id", id); }
    const TableMusicConfig& FindTableMusicConfigByTitle(std::string_view title) const {
        return MusicConfig.Get("title", title);
    }
    const TableIdList& FindTableIdListById(std::int32_t id) const { return IdList.Get("id", id); }
    const TableIdList& FindTableIdListByUserId(std::string_view userId) const { return IdList.Get("userId", userId); }
    const TableRole& FindTableRoleById(std::int32_t id) const { return role.Get("id", id); }
    const TableRole& FindTableRoleByName(std::string_view name) const { return role.Get("name", name); }
    const TableSkin& FindTableSkinById(std::int32_t id) const { return skin.Get("id", id); }
    const TableSkin& FindTableSkinByName(std::string_view name) const { return skin.Get("name", name); }

    // Empty or nothing but white space.
    static bool IsBlank(std::string_view key);

private:
    template <class Row>
    const Table<Row>& TableOf(std::string_view name) const {
        const TableBase& t = GetTable(name);
        if (t.RowType() != typeid(Row)) ThrowRowTypeMismatch(t, framework::ShortTypeName<Row>());
        return static_cast<const Table<Row>&>(t);
    }
    [[noreturn]] static void ThrowRowTypeMismatch(const TableBase& table, const std::string& asked);

    static inline std::shared_ptr<AllTables> _instance;
};

}  // namespace lumo
