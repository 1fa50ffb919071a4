/*
 * Splits delimited text into rows of strings and converts single cells to typed values on request.
 * ReadRow pulls one line through ReadLine into _currLine, then the two column readers move
 * _currPos along it until the line is used up. A quoted column may itself call ReadLine, so one
 * row can span several lines. The stream position, _currLine and _currPos are shared by these
 * methods, which makes a reader forward-only. Conversion happens later in DataTable, where a bad
 * cell yields the caller's default instead of an error.
 */
#include "framework/core/csv_file_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

namespace framework {

namespace {

// The casts to unsigned char are needed because std::isspace is undefined for negative values,
// which bytes of UTF-8 text can be where char is signed.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    text = Trimmed(text);
    // std::from_chars accepts neither leading spaces nor a plus sign, so both are removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed: "12abc" fails because parsing stops at 'a'. Overflow fails
    // through ec, so "3000000000" is refused as a 32-bit integer but accepted as a 64-bit one.
    return ec == std::errc() && end == text.data() + text.size();
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The four-iterator form also compares lengths, so a mere prefix such as "tru" does not match
    // "true".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// Rows may differ in length, so the column is checked against its own row. Null means there is no
// such cell, which the getters turn into their default.
const std::string* DataTable::Cell(int row, int column) const {
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows.size()) return nullptr;
    const auto& r = rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= r.size()) return nullptr;
    return &r[static_cast<std::size_t>(column)];
}

// Accepts only the words true and false, in any case and with spaces around them; "1" or an empty
// cell gives the default.
bool DataTable::GetBool(int row, int column, bool defaultValue) const {
    const std::string* cell = Cell(row, column);
    if (!cell) return defaultValue;
    std::string_view t = Trimmed(*cell);
    if (EqualsIgnoreCase(t, "true")) return true;
    if (EqualsIgnoreCase(t, "false")) return false;
    return defaultValue;
}

std::int32_t DataTable::GetInt(int row, int column, std::int32_t defaultValue) const {
    const std::string* cell = Cell(row, column);
    std::int32_t v = 0;
    return cell && ParseNumber(*cell, v) ? v : defaultValue;
}

std::int64_t DataTable::GetLong(int row, int column, std::int64_t defaultValue) const {
    const std::string* cell = Cell(row, column);
    std::int64_t v = 0;
    return cell && ParseNumber(*cell, v) ? v : defaultValue;
}

// The text comes back untrimmed, and a cell that exists but is empty gives an empty string, not
// the default.
std::string DataTable::GetString(int row, int column, const std::string& defaultValue) const {
    const std::string* cell = Cell(row, column);
    return cell ? *cell : defaultValue;
}

float DataTable::GetFloat(int row, int column, float defaultValue) const {
    const std::string* cell = Cell(row, column);
    float v = 0.0f;
    return cell && ParseNumber(*cell, v) ? v : defaultValue;
}

CsvFileReader::CsvFileReader(std::istream& stream, EmptyLineBehavior emptyLineBehavior)
    : _reader(&stream), _emptyLineBehavior(emptyLineBehavior) {}

// Binary mode leaves the line ends for ReadLine to interpret. _file is declared before _reader, so
// it is already set when its pointer is taken.
CsvFileReader::CsvFileReader(const std::filesystem::path& path, EmptyLineBehavior emptyLineBehavior)
    : _file(std::make_unique<std::ifstream>(path, std::ios::binary)),
      _reader(_file.get()),
      _emptyLineBehavior(emptyLineBehavior) {
    if (!*_file) throw std::runtime_error(fmt::format("cannot open {} for reading", path.string()));
}

bool CsvFileReader::ReadLine() {
    _currLine.clear();
    _currPos = 0;
    std::istream& in = *_reader;
    // Checking for the end before reading separates an empty line from no line: "a\n" yields one
    // line, with no empty one after it.
    if (in.peek() == std::char_traits<char>::eof()) return false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == SpecialChars[3]) break;
        if (c == SpecialChars[2]) {
            // A carriage return directly followed by a line feed counts as one line end; otherwise
            // each pair would add an empty line.
            if (in.peek() == SpecialChars[3]) in.get();
            break;
        }
        _currLine.push_back(static_cast<char>(c));
    }
    if (_atStart) {
        _atStart = false;
        if (_currLine.starts_with("\xEF\xBB\xBF")) _currLine.erase(0, 3);
    }
    return true;
}

bool CsvFileReader::ReadRow(std::vector<std::string>& columns) {
    // Keeps the end final after an empty line stopped the reading, although the stream may still
    // hold text.
    if (_stopped) return false;
    for (;;) {
        if (!ReadLine()) return false;
        if (!_currLine.empty()) break;
        switch (_emptyLineBehavior) {
            case EmptyLineBehavior::NoColumns:
                columns.clear();
                return true;
            case EmptyLineBehavior::EmptyColumn:
                columns.resize(1);
                columns[0].clear();
                return true;
            case EmptyLineBehavior::Ignore:
                continue;
            case EmptyLineBehavior::EndOfFile:
                _stopped = true;
                return false;
        }
        throw std::out_of_range(
            fmt::format("EmptyLineBehavior {} is not one of 0 to 3", static_cast<int>(_emptyLineBehavior)));
    }

    std::size_t count = 0;
    for (;;) {
        // A quote counts as an opening quote only as the first character of a column.
        std::string value = _currPos < _currLine.size() && _currLine[_currPos] == Quote() ? ReadQuotedColumn()
                                                                                          : ReadUnquotedColumn();
        if (count < columns.size())
            columns[count] = std::move(value);
        else
            columns.push_back(std::move(value));
        ++count;
        // A column reader stops on a delimiter or at the line's end. With "a\t", the delimiter is
        // stepped over and one more pass adds an empty last column.
        if (_currPos >= _currLine.size()) break;
        ++_currPos;  // the delimiter
    }
    columns.resize(count);
    return true;
}

std::string CsvFileReader::ReadUnquotedColumn() {
    std::size_t end = _currLine.find(Delimiter(), _currPos);
    if (end == std::string::npos) end = _currLine.size();
    std::string value = _currLine.substr(_currPos, end - _currPos);
    _currPos = end;
    return value;
}

// Reads a column from its opening quote, joining lines where needed. For example, "a""b"x becomes
// a"bx: the doubled quote yields one quote, and the x after the closing quote is appended.
std::string CsvFileReader::ReadQuotedColumn() {
    ++_currPos;  // the opening quote
    std::string value;
    for (;;) {
        if (_currPos >= _currLine.size()) {
            // The column runs on into the next line, keeping the break.
            if (!ReadLine()) break;
            value.push_back('\n');
            continue;
        }
        char c = _currLine[_currPos];
        if (c != Quote()) {
            value.push_back(c);
            ++_currPos;
            continue;
        }
        if (_currPos + 1 < _currLine.size() && _currLine[_currPos + 1] == Quote()) {
            value.push_back(c);
            _currPos += 2;
            continue;
        }
        // The closing quote; whatever follows it up to the delimiter belongs to the column as is.
        ++_currPos;
        value += ReadUnquotedColumn();
        break;
    }
    return value;
}

bool CsvFileReader::ReadAll(std::vector<std::vector<std::string>>& dataGrid, int scanRows) {
    std::vector<std::string> row;
    // Skipped rows are still parsed in full, so a quoted column spanning several lines counts as
    // one row. The copy into dataGrid leaves row's buffers free for reuse.
    for (long long n = 1; ReadRow(row); ++n)
        if (n > scanRows) dataGrid.push_back(row);
    return true;
}

// Fills only the rows; columnNames and columnNumber keep their defaults.
DataTable CsvFileReader::ReadAll(std::istream& stream, int scanRows) {
    CsvFileReader reader(stream, EmptyLineBehavior::NoColumns);
    DataTable table;
    reader.ReadAll(table.rows, scanRows);
    return table;
}

}  // namespace framework
