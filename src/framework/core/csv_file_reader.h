#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace framework {

// The characters the delimited-text reader treats specially: delimiter, quote, and the two line
// ends. The delimiter and the quote may be changed; the line ends may not.
class CsvFileCommon {
public:
    static constexpr int DelimiterIndex = 0;
    static constexpr int QuoteIndex = 1;

    std::array<char, 4> SpecialChars{'\t', '"', '\r', '\n'};

    char Delimiter() const { return SpecialChars[DelimiterIndex]; }
    void SetDelimiter(char c) { SpecialChars[DelimiterIndex] = c; }
    char Quote() const { return SpecialChars[QuoteIndex]; }
    void SetQuote(char c) { SpecialChars[QuoteIndex] = c; }
};

// What a line of length 0 produces.
enum class EmptyLineBehavior : std::int32_t {
    NoColumns = 0,    // a row with no columns
    EmptyColumn = 1,  // a row with one empty column
    Ignore = 2,       // skipped
    EndOfFile = 3,    // reading stops here
};

// Rows of strings read from a delimited text file.
class DataTable {
public:
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> columnNames;
    int columnNumber = 0;

    // The cell at (row, column) read as the type; `defaultValue` when the cell is missing or
    // does not hold a value of that type. Surrounding spaces are allowed around numbers.
    bool GetBool(int row, int column, bool defaultValue) const;
    std::int32_t GetInt(int row, int column, std::int32_t defaultValue) const;
    std::int64_t GetLong(int row, int column, std::int64_t defaultValue) const;
    std::string GetString(int row, int column, const std::string& defaultValue) const;
    float GetFloat(int row, int column, float defaultValue) const;

private:
    const std::string* Cell(int row, int column) const;
};

// Reads tab-separated UTF-8 text line by line. A column that starts with a quote may hold tabs,
// doubled quotes and line breaks; anywhere else quotes are ordinary characters. Lines end at a line
// feed, a carriage return or both. A UTF-8 byte-order mark at the start of the input is skipped.
class CsvFileReader : public CsvFileCommon {
public:
    // Reads from `stream`, which must outlive the reader.
    explicit CsvFileReader(std::istream& stream, EmptyLineBehavior emptyLineBehavior = EmptyLineBehavior::NoColumns);
    // Opens the file; throws std::runtime_error naming it when it cannot be opened.
    explicit CsvFileReader(const std::filesystem::path& path,
                           EmptyLineBehavior emptyLineBehavior = EmptyLineBehavior::NoColumns);

    EmptyLineBehavior emptyLineBehavior() const { return _emptyLineBehavior; }

    // Reads the next row into `columns`, reusing its entries and dropping any beyond the row's
    // columns. False at the end of the input.
    bool ReadRow(std::vector<std::string>& columns);

    // Reads every remaining row; rows 1 to scanRows (counting from 1) are read and skipped, the
    // others appended to `dataGrid`. Always true.
    bool ReadAll(std::vector<std::vector<std::string>>& dataGrid, int scanRows);

    // The whole of `stream` as UTF-8 text, empty lines read as rows without columns, the first
    // `scanRows` rows skipped.
    static DataTable ReadAll(std::istream& stream, int scanRows);

private:
    bool ReadLine();
    std::string ReadQuotedColumn();
    std::string ReadUnquotedColumn();

    std::unique_ptr<std::ifstream> _file;  // set when the reader opened the file itself
    std::istream* _reader;
    std::string _currLine;
    std::size_t _currPos = 0;
    EmptyLineBehavior _emptyLineBehavior;
    bool _atStart = true;
    bool _stopped = false;  // an empty line ended the input
};

}  // namespace framework
