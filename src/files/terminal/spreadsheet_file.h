#pragma once
// A spreadsheet file (the xlsx format of office suites) made from sheets of text and
// number cells. Every text cell is written as a string, never as a formula, whatever
// it starts with. The terminal program only: the browser build has no such library.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tivelka {

struct SpreadsheetCell {
  enum class Kind : uint8_t { empty, text, number };
  Kind kind = Kind::empty;
  std::string text;  // UTF-8
  double number = 0;
  bool bold = false;

  static SpreadsheetCell ofText(std::string value, bool bold = false) {
    return {Kind::text, std::move(value), 0, bold};
  }
  static SpreadsheetCell ofNumber(double value) { return {Kind::number, {}, value, false}; }
};

struct SpreadsheetSheet {
  std::string name;  // at most 31 characters, none of []:*?/\ (shortened and replaced if so)
  std::vector<std::vector<SpreadsheetCell>> rows;
  std::vector<double> columnWidths;  // in characters, from the first column; the rest default
  int frozenRows = 0;  // rows kept in view at the top while scrolling
  int frozenColumns = 0;
};

struct Spreadsheet {
  std::vector<SpreadsheetSheet> sheets;
  int64_t created = 0;  // seconds since 1970: the date the file says it was made
};

// The bytes of the file, or nothing after recording in `error` (a UTF-8 sentence)
// why it could not be made. The library builds the file in a private temporary
// directory, which is gone again when this returns.
std::optional<std::string> spreadsheetBytes(const Spreadsheet& spreadsheet, std::string& error);

}  // namespace tivelka
