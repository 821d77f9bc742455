/*
 * Turns the TOML text of a grading task into a GradeTask, or into one message with the place of
 * the first problem met. The text passes a nesting check, then the parser, then TaskReader, which
 * copies the parsed tables into the task. A TaskReader method that fails has recorded the reason
 * in problem_, and its callers hand the failure straight up, so nothing more is read after it. An
 * optional key that is absent leaves the value already in its field.
 */
#include "batch/grade_task.h"

#include <algorithm>
#include <map>

#include "base/cp866.h"
#include "batch/batch_files.h"
#include "batch/batch_run_request.h"
#include "batch/board_lines.h"
#include "batch/source_decoding.h"
#include "batch/toml_depth.h"
#include "batch/toml_messages.h"
#include "batch/toml_parser.h"

namespace tivelka {
namespace {

// The words of "end" and what each expects.
constexpr std::pair<std::string_view, GradedRunEnd> kEndWords[] = {
    {"finished", GradedRunEnd::finished},
    {"overflow", GradedRunEnd::overflow},
    {"division-by-zero", GradedRunEnd::divisionByZero},
    {"input-ran-out", GradedRunEnd::inputRanOut},
};

// The first error found ends the reading.
struct TaskProblem {
  toml::source_position at;
  std::string message;
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// What a string may hold besides printable characters.
enum class Controls : uint8_t { none, lineFeedsAndTabs };

// The first control character of a UTF-8 text (C0, DEL and C1) that `allowed` does
// not let through.
bool holdsControl(std::string_view text, Controls allowed) {
  while (!text.empty()) {
    Utf8Step step = decodeUtf8(text);
    // Without this stop a step of length 0 would remove nothing and the loop would never end.
    if (step.length == 0) return false;  // the parser has checked the UTF-8
    char32_t c = step.code;
    bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    // A tab (0x09) lies below 0x20, so it counts as a control and passes only with
    // lineFeedsAndTabs; a carriage return passes with neither setting.
    bool letThrough = allowed == Controls::lineFeedsAndTabs && (c == '\n' || c == '\t');
    if (control && !letThrough) return true;
    text.remove_prefix(step.length);
  }
  return false;
}

class TaskReader {
 public:
  explicit TaskReader(const toml::table& root) : root_(root) {}

  // Writes into `task` as it goes, so after false the task is half filled and must be dropped, as
  // parseGradeTask does.
  bool read(GradeTask& task) {
    // Checked before any value is read: a misspelt optional key such as "max-step" is refused,
    // where otherwise the default would be used in silence.
    if (!knownKeysOnly(root_, {"title", "statement", "max-steps", "time-limit", "marks", "case"}))
      return false;
    if (!requiredString(root_, "title", task.title)) return false;
    if (const toml::node* statement = root_.get("statement")) {
      if (!statement->is_string()) return failAt(*statement, "statement ждёт строку");
      std::optional<std::string> text = stringOf(*statement, "statement", Controls::lineFeedsAndTabs);
      if (!text) return false;
      task.statement = std::move(*text);
    }
    task.stepLimit = kDefaultStepLimit;
    if (!boundedInteger("max-steps", 1, kLargestTaskStepLimit, task.stepLimit)) return false;
    uint64_t seconds = kDefaultTimeLimitSeconds;
    // The default is also the lowest value allowed, so a task can lengthen the time limit (up to
    // 60) but not shorten it: 19 is refused.
    if (!boundedInteger("time-limit", kDefaultTimeLimitSeconds, kLargestTimeLimitSeconds, seconds))
      return false;
    task.timeLimitSeconds = static_cast<unsigned>(seconds);
    if (!readMarks(task.marks)) return false;
    const toml::node* cases = root_.get("case");
    // An empty array, case = [], counts as no case at all and is sorted out here, before the check
    // for an array of tables.
    bool none = cases == nullptr || (cases->is_array() && cases->as_array()->empty());
    if (none) return failAt(cases ? *cases : root_, "в задании нет ни одного случая [[case]]");
    if (!cases->is_array_of_tables()) return failAt(*cases, "case ждёт таблицы [[case]]");
    std::map<std::string, toml::source_position> names;
    for (const toml::node& entry : *cases->as_array()) {
      GradeCase graded;
      if (!readCase(*entry.as_table(), graded)) return false;
      // emplace keeps the entry already there, so on a duplicate `earlier` still points at the
      // first case. The name is copied into the map because `graded` is moved into the task below.
      auto [earlier, added] = names.emplace(graded.name, entry.source().begin);
      if (!added)
        return failAt(*entry.as_table()->get("name"),
                      "случай " + quoted(graded.name) + " уже есть (строка " +
                          std::to_string(earlier->second.line) + ")");
      task.cases.push_back(std::move(graded));
    }
    return true;
  }

  const TaskProblem& problem() const { return problem_; }

 private:
  bool readCase(const toml::table& table, GradeCase& graded) {
    if (!knownKeysOnly(table, {"name", "points", "sample", "set", "keys", "board", "cells", "end"}))
      return false;
    if (!requiredString(table, "name", graded.name)) return false;
    if (graded.name.empty()) return failAt(*table.get("name"), "name не может быть пустым");
    uint64_t points = 1;
    if (!boundedInteger(table, "points", 1, kLargestCasePoints, points)) return false;
    graded.points = static_cast<unsigned>(points);
    if (const toml::node* sample = table.get("sample")) {
      if (!sample->is_boolean()) return failAt(*sample, "sample ждёт true или false");
      graded.sample = sample->as_boolean()->get();
    }
    return readCells(table, "set", graded.cellsToSet) && readKeys(table, graded.keys) &&
           readBoard(table, graded.boardLines) && readCells(table, "cells", graded.cellsAfter) &&
           readEnd(table, graded.end);
  }

  // "[marks]": a mark for each threshold, in per cent of the total points.
  bool readMarks(std::vector<GradeMark>& marks) {
    const toml::node* node = root_.get("marks");
    if (node == nullptr) return true;
    const toml::table* table = node->as_table();
    // The inline form marks = {...} and a section without entries are refused like a value of
    // another type.
    if (table == nullptr || table->is_inline() || table->empty())
      return failAt(*node, "marks ждёт таблицу [marks] с порогами: ОЦЕНКА = ПРОЦЕНТ");
    // Keyed by threshold for two ends: emplace finds two marks with one threshold, and the map
    // sorts them. From "5" = 90 and "4" = 75 it holds 75, 90, and the walk backwards below gives
    // 90, 75, the order markOf depends on.
    std::map<int64_t, std::string> byThreshold;
    for (auto&& [key, value] : *table) {
      std::string mark(key.str());
      if (mark.empty() || holdsControl(mark, Controls::none)) {
        // Recorded without failAt because the place wanted is that of the key, and failAt takes
        // the place of a node.
        problem_ = {key.source().begin, "оценка - непустое имя без управляющих знаков"};
        return false;
      }
      std::optional<int64_t> percent = value.value_exact<int64_t>();
      if (!value.is_integer() || !percent || *percent < 0 || *percent > 100)
        return failAt(value, "порог оценки " + quoted(mark) + " - целое число процентов от 0 до 100");
      auto [earlier, added] = byThreshold.emplace(*percent, mark);
      if (!added)
        return failAt(value, "у оценок " + quoted(earlier->second) + " и " + quoted(mark) +
                                 " один порог " + std::to_string(*percent));
    }
    for (auto it = byThreshold.rbegin(); it != byThreshold.rend(); ++it)
      marks.push_back({it->second, static_cast<unsigned>(it->first)});
    return true;
  }

  bool readKeys(const toml::table& table, std::string& keys) {
    const toml::node* node = table.get("keys");
    if (node == nullptr) return true;
    if (!node->is_string()) return failAt(*node, "keys ждёт строку");
    // The task keeps the keys in UTF-8; the decoded text is dropped and only its error counts.
    keys = node->as_string()->get();
    // A line end is Enter; every other character is a key of the code page.
    DecodedSource decoded = decodeUtf8Text(keys);
    if (decoded.error == SourceDecodingError::none) return true;
    return failAt(*node, "keys: " + cp866ToUtf8(sourceDecodingMessage(decoded.error)));
  }

  bool readBoard(const toml::table& table, std::vector<std::string>& lines) {
    const toml::node* node = table.get("board");
    if (node == nullptr) return failAt(table, "у случая нет ключа board");
    if (!node->is_array()) return failAt(*node, "board ждёт массив строк табло");
    for (const toml::node& line : *node->as_array()) {
      std::optional<std::string> problem;
      if (line.is_string()) {
        std::optional<std::string> text = stringOf(line, "строке табло", Controls::none);
        if (!text) return false;
        problem = unprintableBoardLine(*text);
        lines.push_back(std::move(*text));
      } else if (line.is_integer()) {
        int64_t value = line.as_integer()->get();
        problem = unprintableBoardInteger(value);
        // The line is the decimal form of the value, so 65, 0x41 and "65" all give the same line.
        lines.push_back(std::to_string(value));
      } else {
        return failAt(line, "строка табло - строка или целое число");
      }
      if (problem) return failAt(line, *problem);
    }
    return true;
  }

  // "set" and "cells": arrays of "AA=VALUE" as --set takes them.
  bool readCells(const toml::table& table, std::string_view key, CellValues& cells) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return true;
    std::string expects = std::string(key) + " ждёт массив строк \"ЯЧЕЙКА=ЧИСЛО\"";
    if (!node->is_array()) return failAt(*node, expects);
    // One reader serves the whole array and gathers the settings; `cells` is assigned only when
    // every entry has been accepted.
    CellSettingReader reader{std::string(key)};
    for (const toml::node& setting : *node->as_array()) {
      if (!setting.is_string()) return failAt(setting, expects);
      std::optional<std::string> text = stringOf(setting, key, Controls::none);
      if (!text) return false;
      std::string error;
      if (!reader.add(*text, error)) return failAt(setting, error);
    }
    cells = reader.settings;
    return true;
  }

  bool readEnd(const toml::table& table, GradedRunEnd& end) {
    const toml::node* node = table.get("end");
    if (node == nullptr) return true;
    // Grows with every word that does not match, so it names all four words by the time the loop
    // ends. A value that is not a string matches nothing and gets the same message. The step and
    // time limits have no word, so a task cannot ask for them.
    std::string words;
    for (auto [word, value] : kEndWords) {
      if (node->is_string() && node->as_string()->get() == word) {
        end = value;
        return true;
      }
      words += (words.empty() ? "" : ", ") + std::string(word);
    }
    return failAt(*node, "end ждёт одно из слов " + words);
  }

  // toml++ iterates a table by sorted key, so with several unknown keys the one reported is the
  // first by name, not by place in the file.
  bool knownKeysOnly(const toml::table& table, std::initializer_list<std::string_view> known) {
    for (auto&& [key, value] : table) {
      bool isKnown = false;
      for (std::string_view name : known) isKnown = isKnown || key.str() == name;
      if (!isKnown) {
        problem_ = {key.source().begin, "неизвестный ключ " + quoted(key.str())};
        return false;
      }
    }
    return true;
  }

  bool requiredString(const toml::table& table, std::string_view key, std::string& value) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
      // Tables are told apart by address: root_ is the task itself, any other table passed here is
      // a case.
      return failAt(table, (&table == &root_ ? "в задании нет ключа " : "у случая нет ключа ") +
                               std::string(key));
    }
    if (!node->is_string()) return failAt(*node, std::string(key) + " ждёт строку");
    std::optional<std::string> text = stringOf(*node, key, Controls::none);
    if (!text) return false;
    value = std::move(*text);
    return true;
  }

  // A string node's text, or nothing after recording the control character it holds.
  std::optional<std::string> stringOf(const toml::node& node, std::string_view what,
                                      Controls allowed) {
    const std::string& text = node.as_string()->get();
    if (!holdsControl(text, allowed)) return text;
    std::string message = "в " + std::string(what) + " не может быть управляющих знаков";
    if (allowed == Controls::lineFeedsAndTabs) message += ", кроме перевода строки и табуляции";
    failAt(node, message);
    return std::nullopt;
  }

  // An optional integer of the root or a case in `lowest`..`highest`.
  bool boundedInteger(std::string_view key, uint64_t lowest, uint64_t highest, uint64_t& value) {
    return boundedInteger(root_, key, lowest, highest, value);
  }
  // An absent key succeeds and leaves `value` as the caller set it; a present one must be a TOML
  // integer, so 5.0 is refused. The sign is tested before the cast, which would turn -1 into a
  // huge number.
  bool boundedInteger(const toml::table& table, std::string_view key, uint64_t lowest,
                      uint64_t highest, uint64_t& value) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return true;
    std::optional<int64_t> given = node->value_exact<int64_t>();
    if (!node->is_integer() || !given || *given < 0 || static_cast<uint64_t>(*given) < lowest ||
        static_cast<uint64_t>(*given) > highest)
      return failAt(*node, std::string(key) + " ждёт целое число от " + std::to_string(lowest) +
                               " до " + std::to_string(highest));
    value = static_cast<uint64_t>(*given);
    return true;
  }

  // Records the problem at the node (the file's start for the whole file); false.
  bool failAt(const toml::node& node, std::string message) {
    toml::source_position at = node.source().begin;
    // The root is known by its address, so callers must pass root_ itself and not a copy. A node
    // without a position is also placed at 1:1.
    if (&node == &root_ || !at) at = {1, 1};
    problem_ = {at, std::move(message)};
    return false;
  }

  // Held by reference: the parsed table must outlive the reader, as it does in parseGradeTask.
  const toml::table& root_;
  TaskProblem problem_;
};

FileProblem positioned(const std::string& path, toml::source_position at, std::string_view message) {
  return {path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
              std::string(message),
          true};
}

}  // namespace

// The parser counts the value innermost in nested arrays and inline tables as a level
// too, and refuses more in words of its own.
const std::size_t kTaskNestingLimit = TOML_MAX_NESTED_VALUES - 1;

GradeTaskReading parseGradeTask(std::string_view text, const std::string& path) {
  // Runs before the parser, so that nesting beyond the limit is reported with this check's message
  // and place and not with the parser's.
  if (std::optional<TomlDepthProblem> deep = tomlDepthProblem(text, kTaskNestingLimit)) {
    toml::source_position at{static_cast<toml::source_index>(deep->at.line),
                             static_cast<toml::source_index>(deep->at.column)};
    return {std::nullopt, positioned(path, at, deep->message)};
  }
  toml::table root;
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& error) {
    return {std::nullopt,
            positioned(path, error.source().begin, tomlSyntaxMessage(error.description()))};
  }
  TaskReader reader(root);
  GradeTask task;
  if (!reader.read(task))
    return {std::nullopt, positioned(path, reader.problem().at, reader.problem().message)};
  return {std::move(task), {}};
}

// Summed anew at each call. A task read from a file has at least one case of at least 1 point, so
// its total is never 0.
uint64_t GradeTask::totalPoints() const {
  uint64_t total = 0;
  for (const GradeCase& graded : cases) total += graded.points;
  return total;
}

std::size_t GradeTask::sampleCases() const {
  return static_cast<std::size_t>(std::count_if(
      cases.begin(), cases.end(), [](const GradeCase& graded) { return graded.sample; }));
}

// The marks stand with the highest threshold first, so the first one reached is the answer. Both
// sides are multiplied out instead of dividing: with 6 points of 7 and thresholds 90 and 75, 600
// is below 630 but not below 525, so the mark of 75 is given.
std::optional<std::string> GradeTask::markOf(uint64_t points) const {
  uint64_t total = totalPoints();
  for (const GradeMark& mark : marks)
    if (points * 100 >= mark.percent * total) return mark.mark;
  return std::nullopt;
}

GradeTaskReading readGradeTask(const std::string& path) {
  FileProblem problem;
  std::optional<std::string> text = readInputFile(path, kTaskByteLimit, problem);
  if (!text) {
    // Only a file over the limit gets the extra sentence naming it, 1048576 bytes; any other
    // reading problem keeps its own text.
    if (problem.tooLong)
      problem.text += " Файл задания - не больше " + std::to_string(kTaskByteLimit) +
                      " байт (1 МиБ).";
    return {std::nullopt, problem};
  }
  return parseGradeTask(*text, path);
}

}  // namespace tivelka
