/*
 * Tests the reader for tab-separated tables, from single rows up to a whole table with typed
 * getters. Text goes in through a string stream, and the resulting rows are compared column by
 * column. The cases cover quoting, line ends, empty lines, another delimiter and skipped header
 * rows. The getters take a row, a column and a default, which they return when the cell is missing
 * or cannot be read as the type.
 */
#include "framework/core/csv_file_reader.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

using framework::CsvFileReader;
using framework::DataTable;
using framework::EmptyLineBehavior;
using Rows = std::vector<std::vector<std::string>>;

// Reads with no rows skipped, so a header line would show up in the result like any other row.
Rows ReadRows(const std::string& text, EmptyLineBehavior behavior = EmptyLineBehavior::NoColumns) {
    std::istringstream in(text);
    CsvFileReader reader(in, behavior);
    Rows rows;
    reader.ReadAll(rows, 0);
    return rows;
}

TEST(CsvFileReaderTest, SplitsColumnsAndHonoursQuotes) {
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
    } cases[] = {
        {"empty middle column", "a\t\tb", {{"a", "", "b"}}},
        {"trailing delimiter", "a\t", {{"a", ""}}},
        {"doubled quote", "\"x\"\"y\"", {{"x\"y"}}},
        {"quoted tab", "\"a\tb\"\tc", {{"a\tb", "c"}}},
        {"quoted line break", "\"a\nb\"\tc\nd", {{"a\nb", "c"}, {"d"}}},
        {"quoted CRLF break", "\"a\r\nb\"", {{"a\nb"}}},
        {"text after closing quote", "\"a\"b\tc", {{"ab", "c"}}},
        {"quotes inside unquoted", "a\"b\"\tc", {{"a\"b\"", "c"}}},
        {"unterminated quote", "\"ab\ncd", {{"ab\ncd"}}},
        {"line ends", "a\r\nb\rc\nd\n", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"byte-order mark", "\xEF\xBB\xBFkey\tvalue", {{"key", "value"}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadRows(c.text), c.rows) << c.name;
}

TEST(CsvFileReaderTest, EmptyLinesFollowTheChosenBehaviour) {
    const std::string text = "a\n\nb";
    EXPECT_EQ(ReadRows(text, EmptyLineBehavior::NoColumns), (Rows{{"a"}, {}, {"b"}}));
    EXPECT_EQ(ReadRows(text, EmptyLineBehavior::EmptyColumn), (Rows{{"a"}, {""}, {"b"}}));
    EXPECT_EQ(ReadRows(text, EmptyLineBehavior::Ignore), (Rows{{"a"}, {"b"}}));
    // The empty line ends the input here, so "b" is never returned.
    EXPECT_EQ(ReadRows(text, EmptyLineBehavior::EndOfFile), (Rows{{"a"}}));

    std::istringstream in(text);
    CsvFileReader reader(in, EmptyLineBehavior::EndOfFile);
    std::vector<std::string> row;
    EXPECT_TRUE(reader.ReadRow(row));
    EXPECT_FALSE(reader.ReadRow(row));
    EXPECT_FALSE(reader.ReadRow(row)) << "the input stays ended";
}

TEST(CsvFileReaderTest, ReusedRowListsLoseStaleColumnsAndDelimiterCanChange) {
    std::istringstream in("a,b,c\nd");
    CsvFileReader reader(in);
    reader.SetDelimiter(',');
    std::vector<std::string> row;
    ASSERT_TRUE(reader.ReadRow(row));
    EXPECT_EQ(row, (std::vector<std::string>{"a", "b", "c"}));
    // The same list is passed again: it held three columns and must shrink to one, not keep "b"
    // and "c" from the row before.
    ASSERT_TRUE(reader.ReadRow(row));
    EXPECT_EQ(row, (std::vector<std::string>{"d"}));
    EXPECT_FALSE(reader.ReadRow(row));

    EXPECT_THROW(CsvFileReader(std::filesystem::path("/nonexistent/table.tsv")), std::runtime_error);
}

TEST(CsvFileReaderTest, ReadAllSkipsScannedRowsAndGettersFallBackToDefaults) {
    std::istringstream in("id\tname\tscale\tok\n7\tseven\t1.5\tTrue\n 8 \t\tx\tmaybe\n9999999999\n");
    // The 1 is the number of leading rows to leave out, so row 0 below is the line that starts
    // with 7.
    DataTable t = CsvFileReader::ReadAll(in, 1);
    ASSERT_EQ(t.rows.size(), 3u) << "the header is not in the result";
    EXPECT_EQ(t.GetInt(0, 0, -1), 7);
    EXPECT_EQ(t.GetInt(1, 0, -1), 8) << "spaces around numbers are allowed";
    EXPECT_EQ(t.GetInt(2, 0, -1), -1) << "too large for 32 bits";
    EXPECT_EQ(t.GetLong(2, 0, -1), 9999999999LL);
    EXPECT_EQ(t.GetString(0, 1, "?"), "seven");
    // The column is there but empty, so the empty text is returned; the default is for columns the
    // row does not have.
    EXPECT_EQ(t.GetString(1, 1, "?"), "");
    EXPECT_EQ(t.GetString(2, 1, "?"), "?") << "short row";
    EXPECT_FLOAT_EQ(t.GetFloat(0, 2, 0.0f), 1.5f);
    // "x" is no number, so the default comes back.
    EXPECT_FLOAT_EQ(t.GetFloat(1, 2, -2.0f), -2.0f);
    EXPECT_TRUE(t.GetBool(0, 3, false));
    // "maybe" is neither true nor false, so the default decides; passing true shows that it does
    // not simply read as false.
    EXPECT_TRUE(t.GetBool(1, 3, true));
    EXPECT_FALSE(t.GetBool(9, 0, false)) << "missing row";
}

}  // namespace
