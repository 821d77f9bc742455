#include "files/terminal/spreadsheet_file.h"

#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdlib>

#include "files/host/file_io.h"
#include "files/host/file_system.h"

namespace tivelka {
namespace {

// A gradebook of a few thousand rows is well under this; the rest would be no file
// a spreadsheet opens in reasonable time.
constexpr std::size_t kSpreadsheetByteLimit = 256u << 20;

constexpr std::size_t kSheetNameLimit = 31;

// The temporary directory the library builds the file in, removed with what it holds.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/tivelka-xlsx-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    if (path_.empty()) return;
    PosixFileSystem files;
    std::vector<std::string> names;
    if (files.list(path_, names) == 0)
      for (const std::string& name : names) files.remove(path_ + "/" + name);
    ::rmdir(path_.c_str());
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A name the format takes: at most 31 characters (UTF-8 counted by characters), none
// of those it reserves.
std::string sheetName(const std::string& name, std::size_t index) {
  std::string shown;
  std::size_t characters = 0;
  for (char c : name) {
    bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (!continuation && ++characters > kSheetNameLimit) break;
    shown += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
  }
  return shown.empty() ? "Sheet" + std::to_string(index + 1) : shown;
}

bool writeSheet(lxw_workbook* book, const SpreadsheetSheet& sheet, std::size_t index,
                lxw_format* bold) {
  lxw_worksheet* worksheet = workbook_add_worksheet(book, sheetName(sheet.name, index).c_str());
  if (worksheet == nullptr) return false;
  for (std::size_t column = 0; column < sheet.columnWidths.size(); ++column)
    worksheet_set_column(worksheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                         sheet.columnWidths[column], nullptr);
  for (std::size_t row = 0; row < sheet.rows.size(); ++row) {
    for (std::size_t column = 0; column < sheet.rows[row].size(); ++column) {
      const SpreadsheetCell& cell = sheet.rows[row][column];
      lxw_row_t r = static_cast<lxw_row_t>(row);
      lxw_col_t c = static_cast<lxw_col_t>(column);
      lxw_format* format = cell.bold ? bold : nullptr;
      lxw_error error = LXW_NO_ERROR;
      if (cell.kind == SpreadsheetCell::Kind::text)
        error = worksheet_write_string(worksheet, r, c, cell.text.c_str(), format);
      else if (cell.kind == SpreadsheetCell::Kind::number)
        error = worksheet_write_number(worksheet, r, c, cell.number, format);
      if (error != LXW_NO_ERROR) return false;
    }
  }
  if (sheet.frozenRows > 0 || sheet.frozenColumns > 0)
    worksheet_freeze_panes(worksheet, static_cast<lxw_row_t>(sheet.frozenRows),
                           static_cast<lxw_col_t>(sheet.frozenColumns));
  return true;
}

}  // namespace

std::optional<std::string> spreadsheetBytes(const Spreadsheet& spreadsheet, std::string& error) {
  ScratchDirectory scratch;
  if (scratch.path().empty()) {
    error = "не удалось создать временную директорию для таблицы";
    return std::nullopt;
  }
  const std::string file = scratch.path() + "/book.xlsx";
  lxw_workbook_options options{};
  options.tmpdir = const_cast<char*>(scratch.path().c_str());
  lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
  if (book == nullptr) {
    error = "не удалось начать таблицу";
    return std::nullopt;
  }
  lxw_doc_properties properties{};
  properties.created = static_cast<time_t>(spreadsheet.created);
  workbook_set_properties(book, &properties);
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  bool written = true;
  for (std::size_t i = 0; i < spreadsheet.sheets.size() && written; ++i)
    written = writeSheet(book, spreadsheet.sheets[i], i, bold);
  lxw_error closed = workbook_close(book);  // frees the workbook in every case
  if (!written || closed != LXW_NO_ERROR) {
    error = std::string("таблица не записана: ") +
            (closed != LXW_NO_ERROR ? lxw_strerror(closed) : "неверная ячейка");
    return std::nullopt;
  }
  PosixFileSystem files;
  FileContents contents = readWholeFile(files, file, kSpreadsheetByteLimit);
  if (!contents.result.ok || contents.bytes.size() > kSpreadsheetByteLimit) {
    error = "собранная таблица не читается";
    return std::nullopt;
  }
  return std::move(contents.bytes);
}

}  // namespace tivelka
