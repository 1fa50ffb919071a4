/*
 * Turns one JSON document into four typed tables with checked key indexes, and answers lookups by
 * table name. Build parses the text and sends each table through ReadTable, which reads the rows
 * and then the indexes that point into them. A path string is passed down and extended at each
 * level, so a TableError can name the exact element. Initialize publishes the instance as the last
 * step, so a document that fails to read leaves the previous instance in place.
 */
#include "tables/all_tables.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/scene/services.h"

namespace lumo {

namespace {

using nlohmann::json;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes of
// non-ASCII text can be.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Integers are tested first because is_number() is true for them too, and type_name() calls both
// kinds "number".
std::string_view JsonTypeName(const json& j) {
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a number";
    return j.type_name();
}

// The members of one JSON object, taken by field name in any letter case. Finish() refuses the
// members nobody asked for.
class Members {
public:
    // Keeps pointers to the values inside `j`, so `j` must outlive this object. "Id" and "ID" both
    // become "id": the second emplace fails and `slot` is the earlier entry, which lets the error
    // quote both spellings.
    Members(const json& j, std::string where) : where_(std::move(where)) {
        if (!j.is_object()) throw TableError(fmt::format("{}: expected an object, got {}", where_, JsonTypeName(j)));
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto [slot, added] = byLower_.emplace(Lower(it.key()), Entry{it.key(), &it.value(), false});
            if (!added)
                throw TableError(
                    fmt::format("{}: members \"{}\" and \"{}\" name the same field", where_, slot->second.key, it.key()));
        }
    }

    // Marks the member as asked for, which Finish() relies on. The reference points into the
    // document, not into a copy.
    const json& Take(std::string_view field) {
        auto it = byLower_.find(Lower(field));
        if (it == byLower_.end()) throw TableError(fmt::format("{}: missing member \"{}\"", where_, field));
        it->second.taken = true;
        return *it->second.value;
    }
    std::string At(std::string_view field) const { return where_ + "." + std::string(field); }

    // Call it after the last Take(), or members still to be read are reported as unknown.
    void Finish() const {
        for (const auto& [lower, e] : byLower_)
            if (!e.taken) throw TableError(fmt::format("{}: unknown member \"{}\"", where_, e.key));
    }

private:
    struct Entry {
        // The spelling used in the document, kept for error messages; the map key is its
        // lower-case form.
        std::string key;
        const json* value;
        bool taken;
    };
    std::string where_;
    std::map<std::string, Entry> byLower_;
};

// The parser stores non-negative integers as unsigned and negative ones as signed, so each is
// compared in its own type before narrowing. 2147483647 passes and 2147483648 is refused; 3.0 is a
// floating-point value and fails as "a number".
std::int32_t ToInt32(const json& j, const std::string& where) {
    if (j.is_number_integer()) {
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return static_cast<std::int32_t>(v);
        } else {
            auto v = j.get<std::int64_t>();
            if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(v);
        }
        throw TableError(fmt::format("{}: {} does not fit a 32-bit integer", where, j.dump()));
    }
    throw TableError(fmt::format("{}: expected a 32-bit integer, got {}", where, JsonTypeName(j)));
}

std::string ToString(const json& j, const std::string& where) {
    if (!j.is_string()) throw TableError(fmt::format("{}: expected a string, got {}", where, JsonTypeName(j)));
    return j.get<std::string>();
}

std::vector<std::string> ToStrings(const json& j, const std::string& where) {
    if (!j.is_array()) throw TableError(fmt::format("{}: expected an array of strings, got {}", where, JsonTypeName(j)));
    std::vector<std::string> out;
    out.reserve(j.size());
    // The index joins the path, giving for example "MusicConfig.Data[0].Value[2]".
    for (std::size_t i = 0; i < j.size(); ++i) out.push_back(ToString(j[i], fmt::format("{}[{}]", where, i)));
    return out;
}

// ReadTable picks among the ReadRow overloads by the row's type. A field added to a row needs its
// own Take() here, otherwise Finish() rejects documents that carry it.
void ReadRow(const json& j, const std::string& where, TableMusicConfig& row) {
    Members m(j, where);
    row.Id = ToInt32(m.Take("Id"), m.At("Id"));
    row.Title = ToString(m.Take("Title"), m.At("Title"));
    row.Value = ToStrings(m.Take("Value"), m.At("Value"));
    m.Finish();
}

void ReadRow(const json& j, const std::string& where, TableIdList& row) {
    Members m(j, where);
    row.Id = ToInt32(m.Take("Id"), m.At("Id"));
    row.UserId = ToString(m.Take("UserId"), m.At("UserId"));
    m.Finish();
}

void ReadRow(const json& j, const std::string& where, TableRole& row) {
    Members m(j, where);
    row.Id = ToInt32(m.Take("Id"), m.At("Id"));
    row.Name = ToString(m.Take("Name"), m.At("Name"));
    // The nested object needs its own Finish(); the outer one only knows that "Skins" itself was
    // taken.
    Members skins(m.Take("Skins"), m.At("Skins"));
    row.Skins.Element = ToStrings(skins.Take("Element"), skins.At("Element"));
    skins.Finish();
    m.Finish();
}

void ReadRow(const json& j, const std::string& where, TableSkin& row) {
    Members m(j, where);
    row.Id = ToInt32(m.Take("Id"), m.At("Id"));
    row.Name = ToString(m.Take("Name"), m.At("Name"));
    row.Hair = ToString(m.Take("Hair"), m.At("Hair"));
    row.Head = ToString(m.Take("Head"), m.At("Head"));
    row.Body = ToString(m.Take("Body"), m.At("Body"));
    row.Cost = ToInt32(m.Take("Cost"), m.At("Cost"));
    m.Finish();
}

// With three rows, 0 to 2 pass; with no rows every index is refused. GetTableValue subscripts Data
// with the stored index, so the range is settled here at load.
std::int32_t ToRowIndex(const json& j, const std::string& where, std::size_t rowCount) {
    std::int32_t index = ToInt32(j, where);
    if (index < 0 || static_cast<std::size_t>(index) >= rowCount)
        throw TableError(fmt::format("{}: row {} is outside Data, which has {} rows", where, index, rowCount));
    return index;
}

// Fills one index map, column by column. `keyOf` turns the JSON key text into the map's key type
// and may throw. Two different texts can give one key: with DecimalKey, "7" and "07" are both 7,
// and the second is refused.
template <class Index, class KeyOf>
void ReadIndexes(const json& j, const std::string& where, std::size_t rowCount,
                 std::map<std::string, Index, std::less<>>& out, KeyOf keyOf) {
    if (!j.is_object()) throw TableError(fmt::format("{}: expected an object, got {}", where, JsonTypeName(j)));
    for (auto col = j.begin(); col != j.end(); ++col) {
        std::string colWhere = fmt::format("{}.{}", where, col.key());
        if (!col->is_object())
            throw TableError(fmt::format("{}: expected an object, got {}", colWhere, JsonTypeName(*col)));
        // Creates the column even when it holds no keys. Column names keep their case here, unlike
        // member names.
        Index& index = out[col.key()];
        for (auto key = col->begin(); key != col->end(); ++key) {
            std::string keyWhere = fmt::format("{}[\"{}\"]", colWhere, key.key());
            if (!index.emplace(keyOf(key.key(), keyWhere), ToRowIndex(*key, keyWhere, rowCount)).second)
                throw TableError(fmt::format("{}: the key repeats an earlier one", keyWhere));
        }
    }
}

// from_chars stops at the first character it can't use, so the end check is what rejects "12a". A
// leading space or plus sign fails, "-5" is accepted, and overflow comes back in `ec`.
std::int32_t DecimalKey(const std::string& text, const std::string& where) {
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw TableError(fmt::format("{}: the key is not a 32-bit decimal integer", where));
    return v;
}

// Data is read before the indexes, wherever it stands in the document, because each index entry is
// checked against the row count.
template <class Row>
void ReadTable(const json& j, const std::string& where, Table<Row>& table) {
    Members m(j, where);
    const json& data = m.Take("Data");
    if (!data.is_array())
        throw TableError(fmt::format("{}: expected an array of rows, got {}", m.At("Data"), JsonTypeName(data)));
    table.Data.resize(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) ReadRow(data[i], fmt::format("{}.Data[{}]", where, i), table.Data[i]);
    ReadIndexes(m.Take("IntKeys"), m.At("IntKeys"), table.Data.size(), table.IntKeys, DecimalKey);
    ReadIndexes(m.Take("StringKeys"), m.At("StringKeys"), table.Data.size(), table.StringKeys,
                [](const std::string& key, const std::string&) { return key; });
    m.Finish();
}

}  // namespace

// The tables copy what they need out of `doc`, so it can be dropped on return.
std::shared_ptr<AllTables> AllTables::Build(std::string_view text) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        // Numbers out of range ("1e400") fail the parse too, as out_of_range rather than parse_error.
        throw TableError(fmt::format("allInOne: not a JSON document: {}", e.what()));
    }
    // Must be owned by a shared_ptr, because Initialize() calls shared_from_this().
    auto tables = std::make_shared<AllTables>();
    Members m(doc, "allInOne");
    ReadTable(m.Take("MusicConfig"), "MusicConfig", tables->MusicConfig);
    ReadTable(m.Take("IdList"), "IdList", tables->IdList);
    ReadTable(m.Take("role"), "role", tables->role);
    ReadTable(m.Take("skin"), "skin", tables->skin);
    m.Finish();
    tables->Initialize();
    return tables;
}

// Database points at this object's own members, so its entries are good only as long as the
// instance lives.
void AllTables::Initialize() {
    Database.clear();
    for (const TableBase* t : std::initializer_list<const TableBase*>{&MusicConfig, &IdList, &role, &skin})
        Database.emplace(t->TableName(), t);
    // Registered only when no instance is set; replacing an existing one keeps the registration
    // made for the first.
    if (!_instance)
        engine::Services::Adopt(typeid(AllTables), "AllTables", [] { _instance.reset(); });
    // Releases the class's hold on the previous instance. Rows taken from that one stay valid only
    // while someone else still holds it.
    _instance = shared_from_this();
}

// Names match exactly, case included. Before Initialize() Database is empty, so every name throws.
const TableBase& AllTables::GetTable(std::string_view name) const {
    auto it = Database.find(name);
    if (it == Database.end()) throw TableError(fmt::format("no table \"{}\"", name));
    return *it->second;
}

// Looks in StringKeys only: a column present just in IntKeys gives false.
bool AllTables::HasTableValue(std::string_view table, std::string_view column, std::string_view key) const {
    auto it = Database.find(table);
    if (it == Database.end()) return false;
    const auto& index = it->second->StringKeys;
    auto col = index.find(column);
    return col != index.end() && col->second.contains(key);
}

bool AllTables::IsBlank(std::string_view key) {
    for (char c : key)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

const AllTables& AllTables::Instance() {
    if (!_instance) throw TableError("未构建AllTable实例");
    return *_instance;
}

// TableOf calls this before its static_cast, so a table is never cast to the wrong row type.
void AllTables::ThrowRowTypeMismatch(const TableBase& table, const std::string& asked) {
    throw TableError(fmt::format("table \"{}\" holds {} rows, not {}", table.TableName(),
                                 framework::ShortTypeName(table.RowType()), asked));
}

}  // namespace lumo

namespace lumo {

// Looked up anew on each call in the class-wide instance, which may be a later one than this row
// came from. The result lines up with Element: a blank name gives null in its place, while an
// unknown name throws.
std::vector<const TableSkin*> TableItemSkins::__Element() const {
    return AllTables::GetLink<TableSkin>("skin", "name", Element);
}

}  // namespace lumo
