/*
 * Turns a class's results into files held in memory. A Gradebook becomes a CSV text or an XLSX
 * workbook with the same three columns for a task, and the hand-ins become a ZIP with a folder for
 * each task. Names typed by people pass through safeFileName before they become parts of a path.
 * Failures come back as an empty optional with the reason in error.
 */
#include "class/class_exports.h"

#include <zip.h>

#include <cstdio>
#include <map>
#include <memory>

#include "batch/grade_report.h"
#include "files/terminal/spreadsheet_file.h"
#include "platform/wall_clock.h"

namespace tivelka {
namespace {

// Fills with zeros up to the width and does not cut a longer number: 7 at width 3 gives "007",
// 1234 stays "1234". The width must stay below the 32 bytes of the buffer.
std::string padded(int64_t number, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(number));
  return text;
}

// The place counts from 0 and the folder from 1, so the first task gets "01 " and its title. The
// number also keeps two tasks with the same title in separate folders.
std::string taskFolder(std::size_t place, const TaskRecord& task) {
  return padded(static_cast<int64_t>(place + 1), 2) + " " + safeFileName(task.title);
}

std::string cellPoints(const GradebookCell& cell) {
  return cell.counted ? std::to_string(cell.counted->points) : "";
}
std::string cellMark(const GradebookCell& cell) { return cell.counted ? cell.counted->mark : ""; }
// A time of 0 stands for no hand-in and gives an empty cell.
std::string cellTime(const GradebookCell& cell) {
  return cell.lastHandIn ? localTimeText(cell.lastHandIn) : "";
}

}  // namespace

std::string standingWord(CellStanding standing) {
  switch (standing) {
    case CellStanding::passed: return "зачтено";
    case CellStanding::partly: return "частично";
    case CellStanding::none: break;
  }
  return "не сдано";
}

// A row must hold one cell for each of book.tasks, in the same order, or its values slip under the
// wrong headings. Two tasks make 2 + 2 * 3 + 1 = 9 columns.
std::string classGradebookCsv(const Gradebook& book) {
  std::string csv = "№,ученик";
  for (const TaskRecord& task : book.tasks)
    for (const char* what : {": баллы", ": оценка", ": сдано"}) csv += "," + csvField(task.title + what);
  csv += ",всего\n";
  for (const GradebookRow& row : book.rows) {
    csv += std::to_string(row.pupil.number) + "," + csvField(row.shownName);
    for (const GradebookCell& cell : row.cells)
      csv += "," + cellPoints(cell) + "," + csvField(cellMark(cell)) + "," + cellTime(cell);
    csv += "," + std::to_string(row.points) + "\n";
  }
  return csv;
}

std::optional<std::string> classGradebookXlsx(const Gradebook& book, const std::string& className,
                                              int64_t now, std::string& error) {
  SpreadsheetSheet sheet;
  sheet.name = "Ведомость";
  sheet.rows.push_back({SpreadsheetCell::ofText(className, true)});
  sheet.rows.push_back({SpreadsheetCell::ofText(localTimeText(now))});
  std::vector<SpreadsheetCell> header = {SpreadsheetCell::ofText("№", true),
                                         SpreadsheetCell::ofText("Ученик", true)};
  for (const TaskRecord& task : book.tasks) {
    header.push_back(SpreadsheetCell::ofText(task.title + ": баллы", true));
    header.push_back(SpreadsheetCell::ofText("оценка", true));
    header.push_back(SpreadsheetCell::ofText("сдано", true));
  }
  header.push_back(SpreadsheetCell::ofText("Всего", true));
  sheet.rows.push_back(std::move(header));
  for (const GradebookRow& row : book.rows) {
    std::vector<SpreadsheetCell> cells = {SpreadsheetCell::ofNumber(row.pupil.number),
                                          SpreadsheetCell::ofText(row.shownName)};
    for (const GradebookCell& cell : row.cells) {
      // With nothing counted, the points column shows the standing in words, where the CSV leaves
      // it empty.
      cells.push_back(cell.counted ? SpreadsheetCell::ofNumber(double(cell.counted->points))
                                   : SpreadsheetCell::ofText(standingWord(cell.standing)));
      cells.push_back(SpreadsheetCell::ofText(cellMark(cell)));
      cells.push_back(SpreadsheetCell::ofText(cellTime(cell)));
    }
    cells.push_back(SpreadsheetCell::ofNumber(double(row.points)));
    sheet.rows.push_back(std::move(cells));
  }
  sheet.columnWidths = {5, 30};
  // The three rows are the class name, the time and the headings; the two columns frozen below are
  // the number and the pupil.
  sheet.frozenRows = 3;
  sheet.frozenColumns = 2;
  Spreadsheet spreadsheet;
  spreadsheet.sheets.push_back(std::move(sheet));
  spreadsheet.created = now;
  return spreadsheetBytes(spreadsheet, error);
}

std::string safeFileName(std::string_view name) {
  std::string safe;
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    // The bytes of a Cyrillic or other non-ASCII letter in UTF-8 are 0x80 and above, so they pass,
    // and "a/b" becomes "a_b".
    bool refused = byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    safe += refused ? '_' : c;
  }
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.erase(0, 1);
  // A name of just dots and spaces, such as "..", has been trimmed to nothing by now and still
  // needs to name something.
  if (safe.empty()) safe = "_";
  // A part of at most 150 bytes, cut at a character's start.
  if (safe.size() > 150) {
    // Byte 150 exists, since the size is greater. If it is the second byte of a two-byte letter,
    // the cut moves back to 149 and the whole letter goes.
    std::size_t cut = 150;
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
    safe.resize(cut);
  }
  return safe;
}

namespace {

// An archive built in memory.
class ZipInMemory {
 public:
  // An opened archive takes over the source, and zip_source_keep adds a reference of our own, so
  // that the buffer outlives zip_close and finish() can read it. If opening fails, the source is
  // still ours and is freed here.
  ZipInMemory() {
    zip_error_init(&error_);
    source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
    if (source_) archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
    if (source_ && !archive_) {
      zip_source_free(source_);
      source_ = nullptr;
    }
    if (archive_) zip_source_keep(source_);
  }
  ~ZipInMemory() {
    if (archive_) zip_discard(archive_);
    if (source_) zip_source_free(source_);
    zip_error_fini(&error_);
  }
  ZipInMemory(const ZipInMemory&) = delete;
  ZipInMemory& operator=(const ZipInMemory&) = delete;

  bool ready() const { return archive_ != nullptr; }
  bool add(const std::string& name, const std::string& bytes) {
    // The archive reads the bytes when it is closed: it keeps a copy of its own.
    kept_bytes_.push_back(std::make_unique<std::string>(bytes));
    // libzip gets a bare pointer into the kept string. Each string has its own allocation because
    // a growing vector would move short strings, whose bytes lie inside the object, and leave the
    // pointer dangling.
    zip_source_t* file =
        zip_source_buffer(archive_, kept_bytes_.back()->data(), kept_bytes_.back()->size(), 0);
    if (!file) return false;
    // On success the archive owns the file source; on failure it does not, so it is freed here.
    if (zip_file_add(archive_, name.c_str(), file, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(file);
      return false;
    }
    return true;
  }
  std::optional<std::string> finish() {
    // A failed close leaves the archive open, so message() can still read its error and the
    // destructor discards it. A successful close frees it, hence the null below. To be called
    // once, on an archive that is ready.
    if (zip_close(archive_) != 0) return std::nullopt;
    archive_ = nullptr;
    zip_stat_t stat;
    if (zip_source_stat(source_, &stat) != 0 || zip_source_open(source_) != 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    zip_int64_t got = zip_source_read(source_, bytes.data(), stat.size);
    zip_source_close(source_);
    if (got != static_cast<zip_int64_t>(stat.size)) return std::nullopt;
    return bytes;
  }
  std::string message() { return archive_ ? zip_strerror(archive_) : zip_error_strerror(&error_); }

 private:
  zip_error_t error_;
  zip_source_t* source_ = nullptr;
  zip_t* archive_ = nullptr;
  std::vector<std::unique_ptr<std::string>> kept_bytes_;
};

}  // namespace

// Expects at most one hand-in of a kind for a pupil and task: a second would get the same path,
// which libzip refuses, and the whole archive would fail.
std::optional<std::string> latestHandInsZip(const std::vector<ExportedTask>& tasks,
                                            const std::vector<PupilRecord>& pupils,
                                            const std::vector<HandInRecord>& handIns,
                                            std::string& error) {
  ZipInMemory zip;
  if (!zip.ready()) {
    error = "архив не создаётся: " + zip.message();
    return std::nullopt;
  }
  std::map<RowId, const PupilRecord*> pupilOf;
  for (const PupilRecord& pupil : pupils) pupilOf[pupil.id] = &pupil;
  std::map<RowId, std::string> folderOf;
  bool added = true;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    folderOf[tasks[i].task.id] = taskFolder(i, tasks[i].task);
    // After the first failure no more files are added and finish() is not called, so message()
    // still tells of that failure.
    added = added && zip.add(folderOf[tasks[i].task.id] + "/ЗАДАНИЕ.toml", tasks[i].file);
  }
  for (const HandInRecord& handIn : handIns) {
    auto folder = folderOf.find(handIn.taskId);
    auto pupil = pupilOf.find(handIn.pupilId);
    // A hand-in whose task or pupil is not in the given lists is left out without an error.
    if (folder == folderOf.end() || pupil == pupilOf.end()) continue;
    std::string extension = handIn.kind == ProgramKind::image ? ".ZKB" : ".ZKS";
    std::string name = padded(pupil->second->number, 3) + " " + safeFileName(pupil->second->name);
    added = added && zip.add(folder->second + "/" + name + extension, handIn.program);
  }
  std::optional<std::string> bytes = added ? zip.finish() : std::nullopt;
  if (!bytes) error = "архив не создаётся: " + zip.message();
  return bytes;
}

}  // namespace tivelka
