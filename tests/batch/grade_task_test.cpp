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

// Four cases share the work: the first fills in all the optional lists and the keys, and the other
// three carry just a name, an empty board and one of the remaining end words, so that all four
// words are seen to be read.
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
  // ASSERT rather than EXPECT, since the next line dereferences the optional; a refused text stops
  // the test here with the reader's own message. The size check before `cases[0]` guards the
  // indexing in the same way.
  ASSERT_TRUE(reading.task) << reading.error.text;
  const GradeTask& task = *reading.task;
  EXPECT_EQ(task.title, "Сумма");
  EXPECT_EQ(task.stepLimit, 500u);
  ASSERT_EQ(task.cases.size(), 4u);
  const GradeCase& first = task.cases[0];
  EXPECT_EQ(first.name, "первый");
  // Values are held as sign and magnitude, with 0x800 as the sign bit: "d-4" is decimal -4 and
  // becomes 0x800 + 4 = 0x804, while "H7FF" is hexadecimal, 2047. The lower-case address "ff" is
  // read as cell 0xFF.
  EXPECT_EQ(first.cellsToSet, (CellValues{{0x20, 5}, {0x21, 0x804}, {0xFF, 0x7FF}}));
  EXPECT_EQ(first.keys, "Aя\n");
  // Board lines are compared as text, not as numbers: the bare integer 65 turns into "65", and the
  // quoted "-0" keeps its sign instead of collapsing to 0.
  EXPECT_EQ(first.boardLines, (std::vector<std::string>{"1", "65", "-0", "2e-1"}));
  EXPECT_EQ(first.cellsAfter, (CellValues{{0x22, 1}, {0x23, 0x801}}));
  EXPECT_EQ(first.end, GradedRunEnd::overflow);
  EXPECT_EQ(task.cases[1].end, GradedRunEnd::divisionByZero);
  EXPECT_EQ(task.cases[2].end, GradedRunEnd::inputRanOut);
  EXPECT_EQ(task.cases[3].end, GradedRunEnd::finished);
  // An omitted list or key string is read as empty and is no mistake, unlike an omitted `name` or
  // `board`, which the next tests expect to be refused.
  EXPECT_TRUE(task.cases[1].keys.empty());
  EXPECT_TRUE(task.cases[1].cellsToSet.empty());
  EXPECT_TRUE(task.cases[1].cellsAfter.empty());
}

// The title is empty here and the task is still accepted: the key must be present, but its text
// may be empty. A case's name is stricter and is refused when empty.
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
  // `error` is the beginning of the expected message, not necessarily the whole of it.
  struct Broken {
    std::string text;
    std::string error;
  };
  // Lines and columns count from 1. A wrong value is named where the value starts: in "max-steps =
  // -1" the minus sign is the 13th character. A missing key has no place of its own, so it is
  // reported at 1:1 for the task and at the [[case]] header for a case. In a list the faulty
  // element is named: in `set = ["20=1", "100=1"]` the second string opens at column 16. For a
  // repeated name the place is the second name, and the line in parentheses is the first case's
  // header.
  const Broken cases[] = {
      {"title = \"T\"\n[[case]\n", "t.toml:2:"},  // TOML itself; the parser's own words follow
      {std::string(kCase), "t.toml:1:1: в задании нет ключа title"},
      {"title = 5\n" + std::string(kCase), "t.toml:1:9: title ждёт строку"},
      {head, "t.toml:1:1: в задании нет ни одного случая [[case]]"},
      {head + "case = []\n", "t.toml:2:8: в задании нет ни одного случая [[case]]"},
      {head + "case = 1\n", "t.toml:2:8: case ждёт таблицы [[case]]"},
      {head + "colour = 1\n" + kCase, "t.toml:2:1: неизвестный ключ \"colour\""},
      {head + "max-steps = -1\n" + kCase, "t.toml:2:13: max-steps ждёт целое число от 1 до 100000000"},
      {head + "max-steps = \"9\"\n" + kCase, "t.toml:2:13: max-steps ждёт целое число от 1 до 100000000"},
      {head + "max-steps = 0\n" + kCase, "t.toml:2:13: max-steps ждёт целое число от 1 до 100000000"},
      {head + "max-steps = 100000001\n" + kCase,
       "t.toml:2:13: max-steps ждёт целое число от 1 до 100000000"},
      {head + "max-steps = 9223372036854775807\n" + kCase,
       "t.toml:2:13: max-steps ждёт целое число от 1 до 100000000"},
      {head + "time-limit = 19\n" + kCase, "t.toml:2:14: time-limit ждёт целое число от 20 до 60"},
      {head + "time-limit = 61\n" + kCase, "t.toml:2:14: time-limit ждёт целое число от 20 до 60"},
      {head + "time-limit = 2.5\n" + kCase, "t.toml:2:14: time-limit ждёт целое число от 20 до 60"},
      {head + "statement = 5\n" + kCase, "t.toml:2:13: statement ждёт строку"},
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
    // Cut to the length of the expected text before comparing, because the first row gives just
    // the place. The broken text is printed on failure to tell which row it was.
    EXPECT_EQ(reading.error.text.substr(0, broken.error.size()), broken.error) << broken.text;
  }
  // The first row of the table pins no more than the line of a syntax error; here the Russian
  // lead-in before the parser's description is checked too.
  GradeTaskReading notToml = parseGradeTask("title = \"T\"\n[[case]\n", "t.toml");
  EXPECT_NE(notToml.error.text.find("неверная запись TOML: "), std::string::npos) << notToml.error.text;
}

TEST(GradeTaskTest, PointsSamplesMarksTheStatementAndTheTimeLimitAreRead) {
  // TOML drops a line break that comes straight after the opening triple quotes, so the statement
  // begins with its first word; the later line break and the tab are kept. The step limit and the
  // time limit are both set to the largest values accepted. The marks are written out of order on
  // purpose, and the third has to be quoted because a bare TOML key takes no Cyrillic letters.
  GradeTaskReading reading = parseGradeTask(
      "title = \"Сумма\"\n"
      "statement = \"\"\"\nСложите\tчисла.\nНапечатайте сумму.\"\"\"\n"
      "max-steps = 100000000\n"
      "time-limit = 60\n"
      "[marks]\n"
      "4 = 75\n"
      "5 = 90\n"
      "\"зачёт\" = 0\n"
      "[[case]]\nname = \"a\"\nboard = []\npoints = 3\nsample = true\n"
      "[[case]]\nname = \"b\"\nboard = []\nsample = false\n"
      "[[case]]\nname = \"c\"\nboard = []\npoints = 1000\n",
      "t.toml");
  ASSERT_TRUE(reading.task) << reading.error.text;
  const GradeTask& task = *reading.task;
  EXPECT_EQ(task.statement, "Сложите\tчисла.\nНапечатайте сумму.");
  EXPECT_EQ(task.stepLimit, kLargestTaskStepLimit);
  EXPECT_EQ(task.timeLimitSeconds, 60u);
  ASSERT_EQ(task.marks.size(), 3u);  // the highest threshold first
  EXPECT_EQ(task.marks[0].mark, "5");
  EXPECT_EQ(task.marks[0].percent, 90u);
  EXPECT_EQ(task.marks[1].mark, "4");
  EXPECT_EQ(task.marks[2].mark, "зачёт");
  EXPECT_EQ(task.cases[0].points, 3u);
  EXPECT_TRUE(task.cases[0].sample);
  // The second case gives no points and counts as 1; the third, which does not mention `sample`,
  // is not a sample, as the count of samples below shows.
  EXPECT_EQ(task.cases[1].points, 1u);
  EXPECT_FALSE(task.cases[1].sample);
  // 3 + 1 + 1000 points: the sample case counts towards the total like the others.
  EXPECT_EQ(task.totalPoints(), 1004u);
  EXPECT_EQ(task.sampleCases(), 1u);
  EXPECT_EQ(task.markOf(904), "5");  // 90.04 %
  // 903 of 1004 is 89.94 %, which is not rounded up to the threshold of 90, so the next mark down
  // is given. With a threshold of 0 in the table even no points at all earn a mark.
  EXPECT_EQ(task.markOf(903), "4");
  EXPECT_EQ(task.markOf(0), "зачёт");
  GradeTaskReading plain = parseGradeTask("title = \"T\"\n[[case]]\nname = \"x\"\nboard = []\n", "t.toml");
  ASSERT_TRUE(plain.task);
  EXPECT_EQ(plain.task->timeLimitSeconds, kDefaultTimeLimitSeconds);
  EXPECT_TRUE(plain.task->marks.empty());
  // Without a [marks] table there is no mark to give, even for the full score: this task has one
  // case worth the default 1 point.
  EXPECT_EQ(plain.task->markOf(1), std::nullopt);
}

// Every string is checked for controls, every board line for being one that a print
// instruction prints, the new keys for their values; each at its place.
TEST(GradeTaskTest, ControlsUnprintableLinesAndBadPointsOrMarksAreNamedAtTheirPlace) {
  const std::string head = "title = \"T\"\n";
  const std::string caseHead = head + "[[case]]\nname = \"a\"\n";
  struct Broken {
    std::string text;
    std::string error;
  };
  const std::string controls = "не может быть управляющих знаков";
  const Broken cases[] = {
      {"title = \"a\\u0007b\"\n" + std::string(kCase), "t.toml:1:9: в title " + controls},
      {"title = \"a\\u0085b\"\n" + std::string(kCase), "t.toml:1:9: в title " + controls},  // C1
      {"title = \"\"\"a\nb\"\"\"\n" + std::string(kCase), "t.toml:1:9: в title " + controls},
      {head + "statement = \"a\\rb\"\n" + kCase,
       "t.toml:2:13: в statement " + controls + ", кроме перевода строки и табуляции"},
      {head + "[[case]]\nname = \"a\\tb\"\nboard = []\n", "t.toml:3:8: в name " + controls},
      {caseHead + "board = [\"1\", \"\\u001B[2J\"]\n", "t.toml:4:15: в строке табло " + controls},
      {caseHead + "board = []\nset = [\"20=1\\u0007\"]\n", "t.toml:5:8: в set " + controls},
      {caseHead + "board = []\ncells = [\"\\u001B20=1\"]\n", "t.toml:5:10: в cells " + controls},
      {caseHead + "board = [5000]\n", "t.toml:4:10: IPRT печатает целые числа от -2047 до 2047"},
      {caseHead + "board = [1, -2048]\n", "t.toml:4:13: IPRT печатает целые числа от -2047 до 2047"},
      {caseHead + "board = [\"€\"]\n", "t.toml:4:10: в строке табло знак не из кодовой страницы 866"},
      {caseHead + "board = [\"1111111111111\"]\n",
       "t.toml:4:10: строка табло длиннее 12 знаков (ширины табло)"},
      {caseHead + "board = [\"12 \"]\n",
       "t.toml:4:10: такой строки не печатает ни IPRT, ни RPRT, ни HPRT, ни BPRT"},
      {caseHead + "board = [\"привет\"]\n",
       "t.toml:4:10: такой строки не печатает ни IPRT, ни RPRT, ни HPRT, ни BPRT"},
      {caseHead + "board = []\npoints = 0\n", "t.toml:5:10: points ждёт целое число от 1 до 1000"},
      {caseHead + "board = []\npoints = 1001\n", "t.toml:5:10: points ждёт целое число от 1 до 1000"},
      {caseHead + "board = []\npoints = \"2\"\n", "t.toml:5:10: points ждёт целое число от 1 до 1000"},
      {caseHead + "board = []\nsample = \"yes\"\n", "t.toml:5:10: sample ждёт true или false"},
      {head + "marks = 5\n" + kCase, "t.toml:2:9: marks ждёт таблицу [marks] с порогами: ОЦЕНКА = ПРОЦЕНТ"},
      {head + "marks = { 5 = 90 }\n" + kCase,
       "t.toml:2:9: marks ждёт таблицу [marks] с порогами: ОЦЕНКА = ПРОЦЕНТ"},
      {head + "[marks]\n" + kCase, "t.toml:2:1: marks ждёт таблицу [marks] с порогами: ОЦЕНКА = ПРОЦЕНТ"},
      {head + "[marks]\n5 = 101\n" + kCase,
       "t.toml:3:5: порог оценки \"5\" - целое число процентов от 0 до 100"},
      {head + "[marks]\n5 = \"90%\"\n" + kCase,
       "t.toml:3:5: порог оценки \"5\" - целое число процентов от 0 до 100"},
      {head + "[marks]\n5 = 90\n4 = 90\n" + kCase, "t.toml:3:5: у оценок \"4\" и \"5\" один порог 90"},
      {head + "[marks]\n\"\\u0007\" = 90\n" + kCase,
       "t.toml:3:1: оценка - непустое имя без управляющих знаков"},
      {head + "[marks]\n\"\" = 90\n" + kCase, "t.toml:3:1: оценка - непустое имя без управляющих знаков"},
  };
  for (const Broken& broken : cases) {
    GradeTaskReading reading = parseGradeTask(broken.text, "t.toml");
    EXPECT_FALSE(reading.task) << broken.text;
    // The whole message is compared here, not just its beginning, so a change of wording at the
    // end of one shows up as well.
    EXPECT_EQ(reading.error.text, broken.error) << broken.text;
  }
  // Every line a print instruction prints is taken, however written.
  GradeTaskReading printable = parseGradeTask(
      caseHead + "board = [-2047, 2047, \"-0\", \"7FF\", \"011111111111\", \"2e-1\", \"-68e3\"]\n", "t.toml");
  // The list holds the edges of what is taken: -2047 and 2047 are the last integers in range, and
  // "011111111111" is exactly 12 characters, the full width of the board.
  EXPECT_TRUE(printable.task) << printable.error.text;
}

// The parser's errors read in Russian first, its own words after them in parentheses.
TEST(GradeTaskTest, SyntaxErrorsAreDescribedInRussian) {
  // Unlike the escapes in the test above, the \x07 in the first row is a raw byte in the text,
  // which TOML itself forbids, so the parser refuses it at the byte: column 11, after `title =
  // "a`. Rows that end in "TOML: " pin the place and leave the Russian wording open. A number too
  // large is named just past its last digit: 20 digits from column 5 end at 24, hence 25.
  struct Broken {
    std::string text;
    std::string error;
  } cases[] = {
      {"title = \"a\x07\"\n", "t.toml:1:11: неверная запись TOML: управляющий знак"},
      {"title = \"abc\n", "t.toml:1:13: неверная запись TOML: "},
      {"title \"T\"\n", "t.toml:1:7: неверная запись TOML: после ключа нужен знак ="},
      {"title = T\n", "t.toml:1:9: неверная запись TOML: "},
      {"x = [1 2]\n", "t.toml:1:8: неверная запись TOML: в массиве нужна запятая или ]"},
      {"x = 1\nx = 2\n", "t.toml:2:5: неверная запись TOML: ключ или таблица с этим именем уже есть"},
      {"x = 99999999999999999999\n", "t.toml:1:25: неверная запись TOML: число слишком велико"},
      {"[case\n", "t.toml:1:6: неверная запись TOML: "},
  };
  for (const Broken& broken : cases) {
    GradeTaskReading reading = parseGradeTask(broken.text, "t.toml");
    ASSERT_FALSE(reading.task) << broken.text;
    const std::string& error = reading.error.text;
    EXPECT_EQ(error.substr(0, broken.error.size()), broken.error) << error;
    // A Russian sentence, then the parser's English in parentheses at the end.
    std::size_t sentence = error.find("TOML: ") + 6, open = error.find(" (Error");
    // `open` bounds the Russian part taken out below, so the row is given up if the parser's own
    // words are not there.
    ASSERT_NE(open, std::string::npos) << error;
    // 0xD0 and 0xD1 are the bytes with which Russian letters begin in UTF-8. Finding one between
    // the lead-in and the parenthesis shows that a Russian description is present, even for rows
    // that do not spell it out.
    EXPECT_NE(error.substr(sentence, open - sentence).find_first_of("\xD0\xD1"), std::string::npos)
        << error;
    EXPECT_EQ(error.back(), ')') << error;
  }
}

// A key of `parts` equal parts: dotted(3) is "a.a.a". The first part is put in before the loop, so
// the result has at least one part even for a count of 0.
std::string dotted(int parts, const std::string& part = "a", const std::string& dot = ".") {
  std::string key = part;
  for (int i = 1; i < parts; ++i) key += dot + part;
  return key;
}

// The text written `times` times over; a count of 0 or less gives an empty string.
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
    // The first text is about half a million characters long, so a failure prints no more than its
    // first 200.
    EXPECT_EQ(reading.error.text, deep.error) << deep.text.substr(0, 200);
  }
}

// The number grade --help gives after `before`.
int numberInUsage(const std::string& before) {
  // Kept in a named string because the match refers into it and is still read on the last line.
  // `before` becomes part of a regular expression, so a character special to one would not be
  // taken literally.
  const std::string usage = usageText(UsageTopic::grade);
  std::smatch found;
  // -1 stands for a phrase the usage does not hold; the caller's checks that its numbers exceed 1
  // turn that into a failed test.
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
  // The cut is 40 bytes, not letters, and Russian letters take two each. The longer prefix
  // compared below is 38 bytes; one that did not fit could never match, and the EXPECT_NE checks
  // would then pass without testing anything.
  const auto refusal = [](const std::string& text) {
    return parseGradeTask(text, "t.toml").error.text.substr(0, 40);
  };
  const std::string partsRefused = "t.toml:2:2: в ключе больше";
  // The bracket of level n stands at column 4 + n, and the first one refused is level `levels` +
  // 1, hence 5 + `levels`: 260 for 255 levels.
  const std::string nestingRefused = "t.toml:2:" + std::to_string(5 + levels) + ": массивы";
  // The text at the limit is no valid task either, as its table is unknown. What matters is that
  // it is not refused for the number of parts.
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
  // The awkward places are where a string seems to end and does not: an escaped quote, and two
  // quotes in a row inside a triple-quoted string. Five quotes at the end are two that belong to
  // the text and three that close it. If the look took one of these for the end, the second copy
  // of the title would be counted. The last row starts with a UTF-8 byte order mark.
  const std::string shallow[] = {
      "title = \"" + title + "\\\"" + title + "\"\n",
      "title = '" + title + "'\n",
      "title = \"T\"\nstatement = \"\"\"" + title + "\n\"\"" + title + "\"\"\"\"\"\n",
      "title = \"T\"\nstatement = '''" + title + "\n''" + title + "'''''\n",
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
  // A backslash at the end of a line swallows the line break and the blanks that follow, up to the
  // next character that is not blank. The blank before the second backslash stays, which gives one
  // space between the word and the sign.
  GradeTaskReading trimmed =
      parseGradeTask("title = \"\"\"\\\n   Сумма \\\n  §\"\"\"\n" + std::string(kCase), "t.toml");
  ASSERT_TRUE(trimmed.task) << trimmed.error.text;
  EXPECT_EQ(trimmed.task->title, "Сумма §");
  // The quoted keys are well-formed TOML and reach the task reader, which names them as unknown
  // before it misses a [[case]]. In the other rows the letter itself is the mistake and its column
  // is given: in `"k"т` the key fills columns 1 to 3 and the letter is at 4.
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
  // `2 << 20` is 2097152, twice the limit of 1048576 bytes. The filler is a single TOML comment,
  // so its size is what gets the file refused, not its syntax.
  std::string huge = dir.put("huge.toml", "title = \"T\"\n" + std::string(2 << 20, '#'));
  EXPECT_EQ(readGradeTask(huge).error.text,
            huge + ": Файл очень длинный. Файл задания - не больше 1048576 байт (1 МиБ).");
  std::string fifo = dir.path("fifo.toml");
  // If the pipe could not be made, the read below would meet a missing file instead. Mode 0600
  // lets the owner read it, so the refusal expected is not one of permissions.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  GradeTaskReading fromFifo = readGradeTask(fifo);  // refused at once, never waits for a writer
  EXPECT_FALSE(fromFifo.task);
  EXPECT_EQ(fromFifo.error.text, fifo + ": Ошибка доступа.");
}

}  // namespace
}  // namespace tivelka
