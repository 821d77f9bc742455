#include "batch/grade_task.h"

#include <map>

#include "base/cp866.h"
#include "batch/batch_files.h"
#include "batch/batch_run_request.h"
#include "batch/source_decoding.h"
#include "batch/toml_depth.h"
#include "batch/toml_parser.h"

namespace tivelka {
namespace {

// A task file is a page of text; anything much longer is not one.
constexpr std::size_t kTaskByteLimit = 1 << 20;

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

class TaskReader {
 public:
  explicit TaskReader(const toml::table& root) : root_(root) {}

  bool read(GradeTask& task) {
    if (!knownKeysOnly(root_, {"title", "max-steps", "case"})) return false;
    if (!requiredString(root_, "title", task.title)) return false;
    task.stepLimit = kDefaultStepLimit;
    if (const toml::node* limit = root_.get("max-steps")) {
      std::optional<int64_t> value = limit->value_exact<int64_t>();
      if (!limit->is_integer() || !value || *value < 0)
        return failAt(*limit, "max-steps ждёт неотрицательное целое число");
      task.stepLimit = static_cast<uint64_t>(*value);
    }
    const toml::node* cases = root_.get("case");
    bool none = cases == nullptr || (cases->is_array() && cases->as_array()->empty());
    if (none) return failAt(cases ? *cases : root_, "в задании нет ни одного случая [[case]]");
    if (!cases->is_array_of_tables()) return failAt(*cases, "case ждёт таблицы [[case]]");
    std::map<std::string, toml::source_position> names;
    for (const toml::node& entry : *cases->as_array()) {
      GradeCase graded;
      if (!readCase(*entry.as_table(), graded)) return false;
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
    if (!knownKeysOnly(table, {"name", "set", "keys", "board", "cells", "end"})) return false;
    if (!requiredString(table, "name", graded.name)) return false;
    const toml::node& name = *table.get("name");
    if (graded.name.empty()) return failAt(name, "name не может быть пустым");
    for (char c : graded.name)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        return failAt(name, "в name не может быть управляющих знаков");
    return readCells(table, "set", graded.cellsToSet) && readKeys(table, graded.keys) &&
           readBoard(table, graded.boardLines) && readCells(table, "cells", graded.cellsAfter) &&
           readEnd(table, graded.end);
  }

  bool readKeys(const toml::table& table, std::string& keys) {
    const toml::node* node = table.get("keys");
    if (node == nullptr) return true;
    if (!node->is_string()) return failAt(*node, "keys ждёт строку");
    keys = node->as_string()->get();
    DecodedSource decoded = decodeUtf8Text(keys);
    if (decoded.error == SourceDecodingError::none) return true;
    return failAt(*node, "keys: " + cp866ToUtf8(sourceDecodingMessage(decoded.error)));
  }

  bool readBoard(const toml::table& table, std::vector<std::string>& lines) {
    const toml::node* node = table.get("board");
    if (node == nullptr) return failAt(table, "у случая нет ключа board");
    if (!node->is_array()) return failAt(*node, "board ждёт массив строк табло");
    for (const toml::node& line : *node->as_array()) {
      if (line.is_string())
        lines.push_back(line.as_string()->get());
      else if (line.is_integer())
        lines.push_back(std::to_string(line.as_integer()->get()));
      else
        return failAt(line, "строка табло - строка или целое число");
    }
    return true;
  }

  // "set" and "cells": arrays of "AA=VALUE" as --set takes them.
  bool readCells(const toml::table& table, std::string_view key, CellValues& cells) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return true;
    std::string expects = std::string(key) + " ждёт массив строк \"ЯЧЕЙКА=ЧИСЛО\"";
    if (!node->is_array()) return failAt(*node, expects);
    CellSettingReader reader{std::string(key)};
    for (const toml::node& setting : *node->as_array()) {
      if (!setting.is_string()) return failAt(setting, expects);
      std::string error;
      if (!reader.add(setting.as_string()->get(), error)) return failAt(setting, error);
    }
    cells = reader.settings;
    return true;
  }

  bool readEnd(const toml::table& table, GradedRunEnd& end) {
    const toml::node* node = table.get("end");
    if (node == nullptr) return true;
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
      return failAt(table, (&table == &root_ ? "в задании нет ключа " : "у случая нет ключа ") +
                               std::string(key));
    }
    if (!node->is_string()) return failAt(*node, std::string(key) + " ждёт строку");
    value = node->as_string()->get();
    return true;
  }

  // Records the problem at the node (the file's start for the whole file); false.
  bool failAt(const toml::node& node, std::string message) {
    toml::source_position at = node.source().begin;
    if (&node == &root_ || !at) at = {1, 1};
    problem_ = {at, std::move(message)};
    return false;
  }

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
            positioned(path, error.source().begin,
                       "неверная запись TOML: " + std::string(error.description()))};
  }
  TaskReader reader(root);
  GradeTask task;
  if (!reader.read(task))
    return {std::nullopt, positioned(path, reader.problem().at, reader.problem().message)};
  return {std::move(task), {}};
}

GradeTaskReading readGradeTask(const std::string& path) {
  FileProblem problem;
  std::optional<std::string> text = readInputFile(path, kTaskByteLimit, problem);
  if (!text) return {std::nullopt, problem};
  return parseGradeTask(*text, path);
}

}  // namespace tivelka
