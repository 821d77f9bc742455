// The task files of "tivelka grade": every field read, every mistake named at its
// line and column.

#include "batch/grade_task.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "batch/batch_run_request.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

// Parses task texts held in memory, and at the end files on disk, into either a task or an error
// text. A reading holds a task only on success, so the tests check it before they look inside. The
// first tests compare the parsed values and defaults; the later ones expect no task and an error
// that starts with the file name given to the parser, followed by line and column where the
// mistake lies in the text.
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
  // Addresses are hexadecimal, values decimal unless marked with H. A negative value sets the top
  // bit of the 12-bit cell and keeps its size in the rest: -4 becomes 0x800 + 4 = 0x804. Small
  // letters serve as well as capitals in addresses and prefixes.
  EXPECT_EQ(first.cellsToSet, (CellValues{{0x20, 5}, {0x21, 0x804}, {0xFF, 0x7FF}}));
  // The doubled backslash reaches the parser as a TOML escape, which turns into a real line break
  // among the keys.
  EXPECT_EQ(first.keys, "Aя\n");
  // The integer 65 becomes the text of a board line, while strings stay as written: \"-0\" is not
  // reduced to 0.
  EXPECT_EQ(first.boardLines, (std::vector<std::string>{"1", "65", "-0", "2e-1"}));
  // Expected cells use the same notation as the cells to set, so -1 is 0x801.
  EXPECT_EQ(first.cellsAfter, (CellValues{{0x22, 1}, {0x23, 0x801}}));
  EXPECT_EQ(first.end, GradedRunEnd::overflow);
  EXPECT_EQ(task.cases[1].end, GradedRunEnd::divisionByZero);
  EXPECT_EQ(task.cases[2].end, GradedRunEnd::inputRanOut);
  EXPECT_EQ(task.cases[3].end, GradedRunEnd::finished);
  // The second case leaves these three keys out, and nothing may carry over from the first, which
  // has them all.
  EXPECT_TRUE(task.cases[1].keys.empty());
  EXPECT_TRUE(task.cases[1].cellsToSet.empty());
  EXPECT_TRUE(task.cases[1].cellsAfter.empty());
}

// Only title, name and board are given here. The empty title is accepted, unlike an empty case
// name, which is a mistake.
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

// Each text holds one mistake. A wrong value is reported where the value starts, an unknown key
// where the key starts, a key missing from a case at that case's header, and one missing from the
// whole task at 1:1.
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
    // Only the beginning is compared, because the first entry gives just the place and leaves the
    // TOML parser's wording open.
    EXPECT_EQ(reading.error.text.substr(0, broken.error.size()), broken.error) << broken.text;
  }
  GradeTaskReading notToml = parseGradeTask("title = \"T\"\n[[case]\n", "t.toml");
  // Checks the grader's own words before the parser's message, which the table above leaves out
  // for this text.
  EXPECT_NE(notToml.error.text.find("неверная запись TOML: "), std::string::npos) << notToml.error.text;
}

TEST(GradeTaskTest, AFileIsReadOnlyWhenItIsAReadableTaskOfReasonableSize) {
  test::TemporaryDirectory dir;
  GradeTaskReading read = readGradeTask(dir.put("t.toml", "title = \"T\"\n" + std::string(kCase)));
  EXPECT_TRUE(read.task) << read.error.text;
  EXPECT_EQ(readGradeTask(dir.path("none.toml")).error.text, dir.path("none.toml") + ": Файл не найден.");
  // Two mebibytes of # are one long TOML comment after a valid title. The text has no case either,
  // so the expected error shows that size is judged before content.
  std::string huge = dir.put("huge.toml", "title = \"T\"\n" + std::string(2 << 20, '#'));
  EXPECT_EQ(readGradeTask(huge).error.text, huge + ": Файл очень длинный.");
  std::string fifo = dir.path("fifo.toml");
  // The pipe has no writer, so a plain blocking open would never return.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  GradeTaskReading fromFifo = readGradeTask(fifo);  // refused at once, never waits for a writer
  EXPECT_FALSE(fromFifo.task);
  // Errors about the file itself carry the path but no line or column, since no text was parsed.
  EXPECT_EQ(fromFifo.error.text, fifo + ": Ошибка доступа.");
}

}  // namespace
}  // namespace tivelka
