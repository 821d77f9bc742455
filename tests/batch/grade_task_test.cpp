// The task files of "tivelka grade": every field read, every mistake named at its
// line and column.

#include "batch/grade_task.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "batch/batch_run_request.h"
#include "batch/batch_usage.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

TEST(GradeTaskTest, EveryFieldIsRead) {
  GradeTaskReading reading = parseGradeTask(
      "title = \"Сумма\"\n"
      "max-steps = 500\n"
      "[[case]]\n"
      "name = \"первый\"\n"
      "set = [\"20=5\", \"21=d-4\", \"ff=H7FF\"]\n"
      "keys = \"Aя\\n\"\n"
      "board = [\"1\", 65, \"-0\", \"2e-1\"]\n"
      "cells = [\"22=1\", \"23=-1\"]\n"
      "end = \"overflow\"\n"
      "[[case]]\n"
      "name = \"второй\"\n"
      "board = []\n"
      "end = \"division-by-zero\"\n"
      "[[case]]\n"
      "name = \"третий\"\n"
      "board = []\n"
      "end = \"input-ran-out\"\n"
      "[[case]]\n"
      "name = \"четвёртый\"\n"
      "board = []\n"
      "end = \"finished\"\n",
      "task.toml");
  ASSERT_TRUE(reading.task) << reading.error.text;
  const GradeTask& task = *reading.task;
  EXPECT_EQ(task.title, "Сумма");
  EXPECT_EQ(task.stepLimit, 500u);
  ASSERT_EQ(task.cases.size(), 4u);
  const GradeCase& first = task.cases[0];
  EXPECT_EQ(first.name, "первый");
  EXPECT_EQ(first.cellsToSet, (CellValues{{0x20, 5}, {0x21, 0x804}, {0xFF, 0x7FF}}));
  EXPECT_EQ(first.keys, "Aя\n");
  EXPECT_EQ(first.boardLines, (std::vector<std::string>{"1", "65", "-0", "2e-1"}));
  EXPECT_EQ(first.cellsAfter, (CellValues{{0x22, 1}, {0x23, 0x801}}));
  EXPECT_EQ(first.end, GradedRunEnd::overflow);
  EXPECT_EQ(task.cases[1].end, GradedRunEnd::divisionByZero);
  EXPECT_EQ(task.cases[2].end, GradedRunEnd::inputRanOut);
  EXPECT_EQ(task.cases[3].end, GradedRunEnd::finished);
  EXPECT_TRUE(task.cases[1].keys.empty());
  EXPECT_TRUE(task.cases[1].cellsToSet.empty());
  EXPECT_TRUE(task.cases[1].cellsAfter.empty());
}

TEST(GradeTaskTest, WhatIsLeftOutTakesItsDefault) {
  GradeTaskReading reading =
      parseGradeTask("title = \"\"\n[[case]]\nname = \"x\"\nboard = [\"7\"]\n", "t.toml");
  ASSERT_TRUE(reading.task) << reading.error.text;
  EXPECT_EQ(reading.task->stepLimit, kDefaultStepLimit);
  EXPECT_EQ(reading.task->cases[0].end, GradedRunEnd::finished);
  EXPECT_TRUE(reading.task->cases[0].keys.empty());
}

// A valid case to build the broken files around.
constexpr const char* kCase = "[[case]]\nname = \"a\"\nboard = []\n";

TEST(GradeTaskTest, EachMistakeIsNamedAtItsPlace) {
  const std::string head = "title = \"T\"\n";
  struct Broken {
    std::string text;
    std::string error;
  };
  const Broken cases[] = {
      {"title = \"T\"\n[[case]\n", "t.toml:2:"},  // TOML itself; the parser's own words follow
      {std::string(kCase), "t.toml:1:1: в задании нет ключа title"},
      {"title = 5\n" + std::string(kCase), "t.toml:1:9: title ждёт строку"},
      {head, "t.toml:1:1: в задании нет ни одного случая [[case]]"},
      {head + "case = []\n", "t.toml:2:8: в задании нет ни одного случая [[case]]"},
      {head + "case = 1\n", "t.toml:2:8: case ждёт таблицы [[case]]"},
      {head + "colour = 1\n" + kCase, "t.toml:2:1: неизвестный ключ \"colour\""},
      {head + "max-steps = -1\n" + kCase, "t.toml:2:13: max-steps ждёт неотрицательное целое число"},
      {head + "max-steps = \"9\"\n" + kCase, "t.toml:2:13: max-steps ждёт неотрицательное целое число"},
      {head + "[[case]]\nboard = []\n", "t.toml:2:1: у случая нет ключа name"},
      {head + "[[case]]\nname = \"\"\nboard = []\n", "t.toml:3:8: name не может быть пустым"},
      {head + "[[case]]\nname = \"a\\tb\"\nboard = []\n",
       "t.toml:3:8: в name не может быть управляющих знаков"},
      {head + kCase + kCase, "t.toml:6:8: случай \"a\" уже есть (строка 2)"},
      {head + "[[case]]\nname = \"a\"\n", "t.toml:2:1: у случая нет ключа board"},
      {head + "[[case]]\nname = \"a\"\nboard = \"1\"\n", "t.toml:4:9: board ждёт массив строк табло"},
      {head + "[[case]]\nname = \"a\"\nboard = [1.5]\n",
       "t.toml:4:10: строка табло - строка или целое число"},
      {head + "[[case]]\nname = \"a\"\nboard = []\nkey = \"A\"\n", "t.toml:5:1: неизвестный ключ \"key\""},
      {head + "[[case]]\nname = \"a\"\nboard = []\nkeys = 5\n", "t.toml:5:8: keys ждёт строку"},
      {head + "[[case]]\nname = \"a\"\nboard = []\nkeys = \"A€\"\n",
       "t.toml:5:8: keys: Знак не из кодовой страницы 866."},
      {head + "[[case]]\nname = \"a\"\nboard = []\nset = \"20=1\"\n",
       "t.toml:5:7: set ждёт массив строк \"ЯЧЕЙКА=ЧИСЛО\""},
      {head + "[[case]]\nname = \"a\"\nboard = []\nset = [20]\n",
       "t.toml:5:8: set ждёт массив строк \"ЯЧЕЙКА=ЧИСЛО\""},
      {head + "[[case]]\nname = \"a\"\nboard = []\nset = [\"20\"]\n",
       "t.toml:5:8: set ждёт ЯЧЕЙКА=ЧИСЛО, а не \"20\""},
      {head + "[[case]]\nname = \"a\"\nboard = []\nset = [\"20=1\", \"100=1\"]\n",
       "t.toml:5:16: set 100=1: ячейки 100 нет, адреса памяти от 00 до FF"},
      {head + "[[case]]\nname = \"a\"\nboard = []\nset = [\"2=1\"]\n",
       "t.toml:5:8: set 2=1: адрес ячейки - две шестнадцатеричные цифры, а не \"2\""},
      {head + "[[case]]\nname = \"a\"\nboard = []\nset = [\"20=4096\"]\n",
       "t.toml:5:8: set 20=4096: Очень большое число!"},
      {head + "[[case]]\nname = \"a\"\nboard = []\ncells = [\"20=A\"]\n",
       "t.toml:5:10: cells 20=A: Это не очень похоже на число!"},
      {head + "[[case]]\nname = \"a\"\nboard = []\ncells = [\"20=1\", \"20=2\"]\n",
       "t.toml:5:18: cells: ячейка 20 задана дважды"},
      {head + "[[case]]\nname = \"a\"\nboard = []\nend = \"halt\"\n",
       "t.toml:5:7: end ждёт одно из слов finished, overflow, division-by-zero, input-ran-out"},
      {head + "[[case]]\nname = \"a\"\nboard = []\nend = 1\n",
       "t.toml:5:7: end ждёт одно из слов finished, overflow, division-by-zero, input-ran-out"},
  };
  for (const Broken& broken : cases) {
    GradeTaskReading reading = parseGradeTask(broken.text, "t.toml");
    EXPECT_FALSE(reading.task) << broken.text;
    EXPECT_EQ(reading.error.text.substr(0, broken.error.size()), broken.error) << broken.text;
  }
  GradeTaskReading notToml = parseGradeTask("title = \"T\"\n[[case]\n", "t.toml");
  EXPECT_NE(notToml.error.text.find("неверная запись TOML: "), std::string::npos) << notToml.error.text;
}

std::string dotted(int parts, const std::string& part = "a", const std::string& dot = ".") {
  std::string key = part;
  for (int i = 1; i < parts; ++i) key += dot + part;
  return key;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// What would take the parser deeper than it goes safely is refused before it parses,
// at its place; the parser's own limit for nesting is 256 values, the innermost
// value included.
TEST(GradeTaskTest, KeysOfManyPartsAndDeepNestingAreRefusedAtTheirPlace) {
  const std::string head = "title = \"T\"\n";
  const std::string tooManyParts = "в ключе больше 16 частей, разделённых точками";
  const std::string tooDeep = "массивы и встроенные таблицы вложены друг в друга глубже 255 уровней";
  struct Deep {
    std::string text;
    std::string error;
  } cases[] = {
      {head + "[" + dotted(250000) + "]\n", "t.toml:2:2: " + tooManyParts},
      {head + "[[" + dotted(17) + "]]\n", "t.toml:2:3: " + tooManyParts},
      {head + kCase + dotted(17) + " = 1\n", "t.toml:5:1: " + tooManyParts},
      {head + dotted(17, "\"a.\"") + " = 1\n", "t.toml:2:1: " + tooManyParts},
      {head + dotted(17, "'a'", " . ") + " = 1\n", "t.toml:2:1: " + tooManyParts},
      {head + "x = { b = 1, " + dotted(17, "ж") + " = 1 }\n", "t.toml:2:14: " + tooManyParts},
      {head + "x = " + repeated("[", 256) + repeated("]", 256) + "\n", "t.toml:2:260: " + tooDeep},
      {head + "x = " + repeated("{a=", 256) + "1" + repeated("}", 256) + "\n",
       "t.toml:2:770: " + tooDeep},
      {head + "x = [\n" + repeated("{a=[\n", 127) + "[\n", "t.toml:130:1: " + tooDeep},
  };
  for (const Deep& deep : cases) {
    GradeTaskReading reading = parseGradeTask(deep.text, "t.toml");
    EXPECT_FALSE(reading.task);
    EXPECT_EQ(reading.error.text, deep.error) << deep.text.substr(0, 200);
  }
}

// The number grade --help gives after `before`.
int numberInUsage(const std::string& before) {
  const std::string usage = usageText(UsageTopic::grade);
  std::smatch found;
  if (!std::regex_search(usage, found, std::regex(before + " ([0-9]+)"))) return -1;
  return std::stoi(found[1].str());
}

// The limits grade --help names are the reader's: as many dotted parts and levels of
// nesting as it says pass the look before the parse, one more is refused.
TEST(GradeTaskTest, TheUsageNamesTheLimitsTheReaderApplies) {
  const int parts = numberInUsage("заголовок таблицы - не больше");
  const int levels = numberInUsage("вложены не глубже");
  ASSERT_GT(parts, 1);
  ASSERT_GT(levels, 1);
  const std::string head = "title = \"T\"\n";
  const auto refusal = [](const std::string& text) {
    return parseGradeTask(text, "t.toml").error.text.substr(0, 40);
  };
  const std::string partsRefused = "t.toml:2:2: в ключе больше";
  const std::string nestingRefused = "t.toml:2:" + std::to_string(5 + levels) + ": массивы";
  EXPECT_NE(refusal(head + "[" + dotted(parts) + "]\n").substr(0, partsRefused.size()),
            partsRefused);
  EXPECT_EQ(refusal(head + "[" + dotted(parts + 1) + "]\n").substr(0, partsRefused.size()),
            partsRefused);
  const auto nested = [&](int depth) {
    return head + "x = " + repeated("[", depth) + "1" + repeated("]", depth) + "\n";
  };
  EXPECT_NE(refusal(nested(levels)).substr(0, nestingRefused.size()), nestingRefused);
  EXPECT_EQ(refusal(nested(levels + 1)).substr(0, nestingRefused.size()), nestingRefused);
}

TEST(GradeTaskTest, AsDeepAsAllowedOrDeepOnlyInStringsAndCommentsIsRead) {
  const std::string head = "title = \"T\"\n";
  // The most the look lets through: the parser takes it, the task reader names the key.
  const std::string deepest[] = {
      head + "[" + dotted(16) + "]\n",
      head + "x = " + repeated("[", 255) + "1" + repeated("]", 255) + "\n",
      head + "x = " + repeated("{" + dotted(16) + " = ", 255) + "1" + repeated("}", 255) + "\n",
  };
  for (const std::string& text : deepest) {
    GradeTaskReading reading = parseGradeTask(text, "t.toml");
    EXPECT_EQ(reading.error.text.substr(0, 9), "t.toml:2:") << reading.error.text.substr(0, 200);
    EXPECT_NE(reading.error.text.find("неизвестный ключ"), std::string::npos)
        << reading.error.text.substr(0, 200);
  }
  // Dots, brackets and braces in strings of every kind and in comments are nothing.
  const std::string title = dotted(40) + repeated("[{", 300);
  const std::string shallow[] = {
      "title = \"" + title + "\\\"" + title + "\"\n",
      "title = '" + title + "'\n",
      "title = \"\"\"" + title + "\n\"\"" + title + "\"\"\"\"\"\n",
      "title = '''" + title + "\n''" + title + "'''''\n",
      "title = \"T\" # " + title + "\n",
      "# " + title + "\ntitle = \"T\"\n",
      "\xEF\xBB\xBFtitle = \"T\"\n",
  };
  for (const std::string& text : shallow) {
    GradeTaskReading reading = parseGradeTask(text + kCase, "t.toml");
    EXPECT_TRUE(reading.task) << reading.error.text.substr(0, 200);
  }
}

// Letters beyond ASCII where the parser asks whether they are blanks: in a quoted key,
// right after a key or a value, after a line-ending backslash in a string.
TEST(GradeTaskTest, LettersBeyondAsciiAroundKeysAndValuesAreReadOrNamedAsMistakes) {
  const std::string head = "title = \"T\"\n";
  GradeTaskReading trimmed =
      parseGradeTask("title = \"\"\"\\\n   Сумма \\\n  §\"\"\"\n" + std::string(kCase), "t.toml");
  ASSERT_TRUE(trimmed.task) << trimmed.error.text;
  EXPECT_EQ(trimmed.task->title, "Сумма §");
  struct Broken {
    std::string text;
    std::string error;
  } cases[] = {
      {head + "\"ключ\" = 1\n", "t.toml:2:1: неизвестный ключ \"ключ\""},
      {head + "[\"случай\"]\n", "t.toml:2:2: неизвестный ключ \"случай\""},
      {head + "\"k\"т = 1\n", "t.toml:2:4: неверная запись TOML: "},
      {head + "x = 1 ж\n", "t.toml:2:7: неверная запись TOML: "},
      {head + "x = tж\n", "t.toml:2:6: неверная запись TOML: "},
  };
  for (const Broken& broken : cases) {
    GradeTaskReading reading = parseGradeTask(broken.text, "t.toml");
    EXPECT_FALSE(reading.task);
    EXPECT_EQ(reading.error.text.substr(0, broken.error.size()), broken.error) << reading.error.text;
  }
}

TEST(GradeTaskTest, AFileIsReadOnlyWhenItIsAReadableTaskOfReasonableSize) {
  test::TemporaryDirectory dir;
  GradeTaskReading read = readGradeTask(dir.put("t.toml", "title = \"T\"\n" + std::string(kCase)));
  EXPECT_TRUE(read.task) << read.error.text;
  EXPECT_EQ(readGradeTask(dir.path("none.toml")).error.text, dir.path("none.toml") + ": Файл не найден.");
  std::string huge = dir.put("huge.toml", "title = \"T\"\n" + std::string(2 << 20, '#'));
  EXPECT_EQ(readGradeTask(huge).error.text, huge + ": Файл очень длинный.");
  std::string fifo = dir.path("fifo.toml");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  GradeTaskReading fromFifo = readGradeTask(fifo);  // refused at once, never waits for a writer
  EXPECT_FALSE(fromFifo.task);
  EXPECT_EQ(fromFifo.error.text, fifo + ": Ошибка доступа.");
}

}  // namespace
}  // namespace tivelka
