/*
 * Builds AllTables from a small document and checks lookups, links between tables and error
 * messages. A lookup goes from table and column to an index, from the index to a row number, and
 * from there to a row in Data, which is returned by reference. TableHelper adds the loading step,
 * plain or Base64, and holds the tables now in use. AllTables also keeps a class-wide instance
 * that follows the latest successful build, so the tests check what a failed build leaves behind.
 * The last test covers the Base64 coder alone.
 */
#include "tables/all_tables.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tables/base64.h"
#include "tables/table_helper.h"

namespace {

using lumo::AllTables;
using lumo::TableError;
using lumo::TableHelper;
using lumo::TableSkin;
using nlohmann::json;

// A small document in the exporter's shape. Member names come in assorted letter cases; the role
// lists a blank skin name between two real ones.
json Document() {
    // The numbers in IntKeys and StringKeys are positions in Data, not ids: skin id 11 maps to 1,
    // the second row. Anyone adding or moving a row here has to adjust both indexes to match. The
    // blank skin name is there for the link test.
    return json::parse(R"({
      "MusicConfig": {"Data": [{"id": 1, "title": "topMusicArrCN", "value": ["s1", "s2"]},
                               {"ID": 2, "Title": "unlcokMusicArrCN", "VALUE": ["s2"]}],
                      "IntKeys": {"id": {"1": 0, "2": 1}},
                      "StringKeys": {"title": {"topMusicArrCN": 0, "unlcokMusicArrCN": 1}}},
      "idlist": {"data": [{"id": 7, "userId": "player-7"}],
                 "intkeys": {"id": {"7": 0}}, "stringkeys": {"userId": {"player-7": 0}}},
      "Role": {"Data": [{"Id": 0, "Name": "Nova", "Skins": {"element": ["a", "", "b"]}}],
               "IntKeys": {"id": {"0": 0}}, "StringKeys": {"name": {"Nova": 0}}},
      "SKIN": {"Data": [{"id": 10, "name": "a", "hair": "h_a", "head": "e_a", "body": "b_a", "cost": 0},
                        {"id": 11, "name": "b", "hair": "h_b", "head": "e_b", "body": "b_b", "cost": 500}],
               "IntKeys": {"id": {"10": 0, "11": 1}}, "StringKeys": {"name": {"a": 0, "b": 1}}}
    })");
}

class AllTablesTest : public ::testing::Test {};

TEST_F(AllTablesTest, FindsRowsThroughTheExportersIndexesWhateverTheMemberCase) {
    auto t = AllTables::Build(Document().dump());
    // The name index sends "b" to row 1, whose cost is 500. The document spells this table "SKIN"
    // and its members in lower case, so the lookup also shows that spelling was matched regardless
    // of case.
    EXPECT_EQ(t->FindTableSkinByName("b").Cost, 500);
    EXPECT_EQ(t->FindTableSkinById(10).Body, "b_a");
    EXPECT_EQ(t->FindTableRoleById(0).Name, "Nova");
    EXPECT_EQ(t->FindTableIdListByUserId("player-7").Id, 7);
    EXPECT_EQ(t->skin("id", 11).Hair, "h_b");
    // Compares addresses: the generic lookup must return the row stored in the table, not a copy
    // of it.
    EXPECT_EQ(&t->GetTableValue<TableSkin>("skin", "name", "a"), &t->skin.Data[0]);
    EXPECT_EQ(t->FindTableMusicConfigByTitle("unlcokMusicArrCN").Value, std::vector<std::string>{"s2"});
    EXPECT_EQ(lumo::TableHelperExtension::GetTopMusicArr(*t), (std::vector<std::string>{"s1", "s2"}));

    EXPECT_TRUE(t->HasTableValue("MusicConfig", "title", "unlcokMusicArrCN"));
    EXPECT_FALSE(t->HasTableValue("MusicConfig", "title", "UnlcokMusicArrCN")) << "titles match letter for letter";
    EXPECT_FALSE(t->HasTableValue("nosuch", "title", "x"));
    // The rows do have a hair value "h_a", but Has asks the indexes and does not search the rows.
    // The same column given to the call operator throws, as the next test shows.
    EXPECT_FALSE(t->skin.Has("hair", "h_a")) << "no index on that column";
    EXPECT_TRUE(t->skin.Has("id", 11));
    EXPECT_FALSE(t->skin.Has("id", 12));
    EXPECT_EQ(t->Database.size(), 4u);
    // The document says "idlist", yet the table is found under its fixed name "IdList". Case is
    // forgiven only while reading the document; GetTable("Skin") fails for a table called "skin".
    EXPECT_EQ(t->GetTable("IdList").RowCount(), 1u);
}

TEST_F(AllTablesTest, MissingTablesColumnsKeysAndWrongRowTypesFailWithoutMakingUpARow) {
    auto t = AllTables::Build(Document().dump());
    struct Case {
        std::function<void()> lookUp;
        std::string message;
    } cases[] = {
        {[&] { t->FindTableSkinByName("c"); }, "table \"skin\": no row with name \"c\""},
        {[&] { t->FindTableRoleById(3); }, "table \"role\": no row with id 3"},
        {[&] { t->skin("hair", "h_a"); }, "table \"skin\" has no string index \"hair\""},
        {[&] { t->GetTable("Skin"); }, "no table \"Skin\""},
        {[&] { t->GetTableValue<lumo::TableRole>("skin", "name", "a"); },
         "table \"skin\" holds TableSkin rows, not TableRole"},
    };
    for (const auto& c : cases) {
        try {
            c.lookUp();
            ADD_FAILURE() << "no failure, expected: " << c.message;
        } catch (const TableError& e) {
            // The whole message is compared, so a change of wording in these errors has to be made
            // here too.
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST_F(AllTablesTest, LinksSkipBlankKeysAndResolveSkinListsInOrder) {
    // Has to come before the Build below, as it needs a state with no instance. The inner catch
    // checks the text and throws again, so that EXPECT_THROW still sees the exception and its
    // type.
    EXPECT_THROW(
        {
            try {
                AllTables::GetLink<TableSkin>("skin", "name", "a");
            } catch (const TableError& e) {
                EXPECT_STREQ(e.what(), "未构建AllTable实例");
                throw;
            }
        },
        TableError);

    auto t = AllTables::Build(Document().dump());
    EXPECT_EQ(&AllTables::Instance(), t.get());
    // The column "nosuch" has no index and would make a lookup fail, so getting a null here proves
    // that the blank key is tested first.
    EXPECT_EQ(t->GetLinkTableValue<TableSkin>("skin", "nosuch", "  \t"), nullptr) << "blank keys touch no index";
    EXPECT_EQ(t->GetLinkTableValue<TableSkin>("skin", "name", ""), nullptr);
    // The rows come back in the order of the keys asked for, 11 and then 10, not in table order.
    EXPECT_EQ(t->GetLinkTableValue<TableSkin>("skin", "id", std::vector<std::int32_t>{11, 10}),
              (std::vector<const TableSkin*>{&t->skin.Data[1], &t->skin.Data[0]}));

    auto skins = t->FindTableRoleByName("Nova").Skins.__Element();
    // The blank name keeps its place as a null, so position 2 still belongs to the third name.
    // Code that walks the list must check each entry before using it.
    ASSERT_EQ(skins.size(), 3u);
    EXPECT_EQ(skins[0], &t->skin.Data[0]);
    EXPECT_EQ(skins[1], nullptr);
    EXPECT_EQ(skins[2], &t->skin.Data[1]);
}

TEST_F(AllTablesTest, BadDocumentsNameWhatIsWrong) {
    // Every case changes a fresh copy of the document, so each text has just one thing wrong and
    // the message can only be about that.
    auto mutated = [](auto change) {
        json d = Document();
        change(d);
        return d.dump();
    };
    // Some limits are met exactly. Row 2 is the first one outside a table of two rows, whose valid
    // positions are 0 and 1, and 1LL << 40 is a proper JSON integer that is far too large for 32
    // bits.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"{\"MusicConfig\": ", "allInOne: not a JSON document"},
        {"{\"MusicConfig\": 1e400}", "allInOne: not a JSON document: [json.exception.out_of_range.406] number overflow"},
        {"[]", "allInOne: expected an object, got array"},
        {mutated([](json& d) { d.erase("SKIN"); }), "allInOne: missing member \"skin\""},
        {mutated([](json& d) { d["Extra"] = json::object(); }), "allInOne: unknown member \"Extra\""},
        {mutated([](json& d) { d["Skin"] = d["SKIN"]; }), "name the same field"},
        {mutated([](json& d) { d["SKIN"]["Data"][1]["cost"] = "500"; }),
         "skin.Data[1].Cost: expected a 32-bit integer, got string"},
        {mutated([](json& d) { d["SKIN"]["Data"][1]["cost"] = 1LL << 40; }), "does not fit a 32-bit integer"},
        {mutated([](json& d) { d["Role"]["Data"][0]["Skins"]["element"][1] = 3; }),
         "role.Data[0].Skins.Element[1]: expected a string, got an integer"},
        {mutated([](json& d) { d["SKIN"]["Data"][0].erase("hair"); }), "skin.Data[0]: missing member \"Hair\""},
        {mutated([](json& d) { d["SKIN"]["StringKeys"]["name"]["b"] = 2; }),
         "skin.StringKeys.name[\"b\"]: row 2 is outside Data, which has 2 rows"},
        {mutated([](json& d) { d["SKIN"]["IntKeys"]["id"]["1x"] = 0; }), "the key is not a 32-bit decimal integer"},
        {mutated([](json& d) { d["SKIN"]["Data"] = json::object(); }), "skin.Data: expected an array of rows"},
    };
    for (const auto& c : cases) {
        try {
            TableHelper::CreateAllTable(c.text, false);
            ADD_FAILURE() << "accepted, expected: " << c.message;
        } catch (const TableError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(TableHelper::IsBuilt());
        EXPECT_FALSE(AllTables::HasInstance()) << "a failed build leaves no class-wide instance";
    }
}

TEST_F(AllTablesTest, Base64FormGivesTheSameTables) {
    std::string text = Document().dump();
    TableHelper::CreateAllTable(lumo::EncodeBase64(text), true);
    auto fromBase64 = TableHelper::AllTables();
    TableHelper::CreateAllTable(text, false);
    auto fromJson = TableHelper::AllTables();
    // Ensures that two separate builds are compared below. If the second load had kept the first
    // tables, every comparison would be of an object with itself.
    ASSERT_NE(fromBase64, fromJson);
    EXPECT_EQ(&AllTables::Instance(), fromJson.get()) << "the latest build is the class-wide one";
    for (std::int32_t id : {10, 11}) {
        const auto& a = fromBase64->FindTableSkinById(id);
        const auto& b = fromJson->FindTableSkinById(id);
        EXPECT_EQ(std::tie(a.Name, a.Hair, a.Head, a.Body, a.Cost), std::tie(b.Name, b.Hair, b.Head, b.Body, b.Cost));
    }
    EXPECT_EQ(fromBase64->role.Data[0].Skins.Element, fromJson->role.Data[0].Skins.Element);

    try {
        TableHelper::CreateAllTable(text, true);
        ADD_FAILURE() << "plain JSON read as Base64";
    } catch (const TableError& e) {
        // 0x7b is the opening brace of the JSON text, so decoding stops at the very first
        // character.
        EXPECT_NE(std::string(e.what()).find("allInOne: not Base64 text: Base64: character 0x7b at offset 0"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(TableHelper::AllTables(), fromJson) << "a failed load keeps the tables";
}

TEST(Base64Test, DecodesTheStandardAlphabetAndRefusesEverythingElse) {
    // The lengths run through all three padding cases. "f" is 0x66, whose bits split into 25 and
    // 32, giving "Zg" and two padding signs. The bytes ff fe 3f split into 63, 63, 56 and 63,
    // giving "//4/", which reaches the last character of the alphabet and bytes that are not text.
    struct Vector {
        std::string plain, encoded;
    } vectors[] = {{"", ""},          {"f", "Zg=="},       {"fo", "Zm8="},     {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe?", "//4/"}};
    for (const auto& v : vectors) {
        EXPECT_EQ(lumo::EncodeBase64(v.plain), v.encoded);
        EXPECT_EQ(lumo::DecodeBase64(v.encoded), v.plain);
    }
    EXPECT_EQ(lumo::DecodeBase64("Zm9v\r\nYmFy\n"), "foobar") << "line breaks between groups are skipped";
    // In order: a group of three, a stray fifth character, a single digit that holds only 6 bits
    // and so no whole byte, data after the padding, a character from the URL alphabet, and a digit
    // following a padding sign.
    for (const char* bad : {"Zm9", "Zm9vY", "Z===", "Zg==Zg==", "Zm-v", "Zg=a"})
        EXPECT_THROW(lumo::DecodeBase64(bad), lumo::Base64Error) << bad;
}

}  // namespace
