// The grader's runs: what a pupil's program is failed for, case by case, and a
// class graded over threads in the pupils' order.

#include "batch/grade_runner.h"

#include <gtest/gtest.h>

#include "files/formats/memory_image.h"
#include "support/temporary_directory.h"
#include "translate/assembler.h"

namespace tivelka {
namespace {

// Cells 20 and 21 hold the data, after seven cells of code and a filler.
std::string program(const std::string& code, int codeCells = 7) {
  return "ENT\n" + code + "DS " + std::to_string(0x20 - codeCells) + "\nA: DW 0\nB: DW 0\nC: DW 0\n";
}

// The translation of a source as the editor holds it: CR LF line ends and a final 0x1A.
AssemblyResult translation(const std::string& source) {
  std::string text;
  for (char c : source) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return assembleSource(text + "\x1A");
}

GradeTask sumAndKeyTask() {
  GradeCase sum;
  sum.name = "сумма";
  sum.cellsToSet = {{0x20, 5}, {0x21, 7}};
  sum.keys = "A";
  sum.boardLines = {"12", "65"};
  GradeTask task;
  task.title = "Сумма и код клавиши";
  task.stepLimit = 1000;
  task.cases = {sum};
  return task;
}

TEST(GradeRunnerTest, EachWayOfFailingHasItsReason) {
  struct Pupil {
    std::string source;
    std::string reason;  // empty: passed
  };
  const std::string stepLimit = "Достигнут предел числа команд (max-steps = 1000).";
  const Pupil pupils[] = {
      {program("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nHLT\n"), ""},
      {program("LDA (A)\nADD (A)\nIPRT\nIN\nIPRT\nHLT\n"),
       "строка табло 1: ожидалось \"12\", пришло \"10\""},
      // The right lines, then it runs on: the end is what fails it.
      {program("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nL: JMP L\n"),
       "конец выполнения \"" + stepLimit + "\", ожидался \"Ошибок нет.\""},
      // Printing without end stops at the first line too many.
      {program("LDA (A)\nADD (B)\nIPRT\nIN\nL: IPRT\nJMP L\n"),
       "строка табло 3: лишняя, пришло \"65\""},
      {program("LDA (A)\nADD (B)\nIPRT\nHLT\nDS 2\n"), "строка табло 2: ожидалось \"65\", строки нет"},
      {program("LDA (A)\nADD (B)\nIPRT\nIN\nIN\nIPRT\nHLT\n", 8),
       "конец выполнения \"Нет ввода для IN.\", ожидался \"Ошибок нет.\""},
      {program("LDA (A)\nADD (B)\nIPRT\nLDA (M)\nADD (M)\nHLT\nM: DW 2047\n", 8),
       "конец выполнения \"Переполнение!\", ожидался \"Ошибок нет.\""},
      {program("LDA (A)\nADD (B)\nIPRT\nLDA (C)\n1DIV\nHLT\n"),
       "конец выполнения \"Деление на ноль!\", ожидался \"Ошибок нет.\""},
  };
  test::TemporaryDirectory dir;
  GradeTask task = sumAndKeyTask();
  for (const Pupil& pupil : pupils) {
    ASSERT_TRUE(translation(pupil.source).succeeded()) << pupil.source;
    PupilVerdict verdict = gradePupil(task, dir.put("p.zks", pupil.source));
    ASSERT_EQ(verdict.cases.size(), 1u);
    EXPECT_EQ(verdict.cases[0].passed, pupil.reason.empty()) << pupil.source;
    EXPECT_EQ(verdict.cases[0].reason, pupil.reason) << pupil.source;
  }
}

TEST(GradeRunnerTest, TheExpectedEndAndCellsAreChecked) {
  test::TemporaryDirectory dir;
  GradeTask task = sumAndKeyTask();
  GradeCase& sum = task.cases[0];
  sum.keys = "";
  sum.boardLines = {"12"};
  sum.cellsAfter = {{0x22, 12}, {0x20, 5}};
  std::string stores = dir.put("stores.zks", program("LDA (A)\nADD (B)\nSTA (C)\nIPRT\nHLT\nDS 1\n"));
  std::string keeps = dir.put("keeps.zks", program("LDA (A)\nADD (B)\nIPRT\nHLT\nDS 2\n"));
  std::string waits = dir.put("waits.zks", program("LDA (A)\nADD (B)\nSTA (C)\nIPRT\nIN\nHLT\n"));
  EXPECT_EQ(gradePupil(task, stores).cases[0].reason, "");
  EXPECT_EQ(gradePupil(task, keeps).cases[0].reason, "ячейка 22: ожидалось 12 (00C), в ней 0 (000)");
  sum.end = GradedRunEnd::inputRanOut;
  EXPECT_EQ(gradePupil(task, waits).cases[0].reason, "");
  EXPECT_EQ(gradePupil(task, stores).cases[0].reason,
            "конец выполнения \"Ошибок нет.\", ожидался \"Нет ввода для IN.\"");
  // The cells are those at the end of the run, after what was set before it.
  sum.end = GradedRunEnd::finished;
  sum.cellsAfter = {{0x21, 8}};
  EXPECT_EQ(gradePupil(task, stores).cases[0].reason, "ячейка 21: ожидалось 8 (008), в ней 7 (007)");
}

TEST(GradeRunnerTest, AnImageIsRunAndAFileThatCannotBeUsedFailsEveryCase) {
  test::TemporaryDirectory dir;
  GradeTask task = sumAndKeyTask();
  task.cases.push_back(task.cases[0]);
  task.cases[1].name = "снова";
  AssemblyResult right = translation(program("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nHLT\n"));
  std::string image = dir.put("RIGHT.ZKB", memoryImageBytes(right.memory));
  EXPECT_EQ(gradePupil(task, image).passedCases(), 2u);
  struct Unusable {
    std::string path;
    std::string reason;
  };
  const Unusable files[] = {
      {dir.put("broken.zks", "ENT\nLDA A\n"), dir.path("broken.zks") + ":2:1: Пропущена открывающая скобка!"},
      {dir.path("missing.zks"), dir.path("missing.zks") + ": Файл не найден."},
      {dir.put("SHORT.ZKB", "\x01\x00"), dir.path("SHORT.ZKB") + ": Неверная длина файла."},
  };
  for (const Unusable& file : files) {
    PupilVerdict verdict = gradePupil(task, file.path);
    ASSERT_EQ(verdict.cases.size(), 2u);
    for (const CaseVerdict& graded : verdict.cases) {
      EXPECT_FALSE(graded.passed);
      EXPECT_EQ(graded.reason, file.reason);
    }
  }
}

TEST(GradeRunnerTest, AClassOverThreadsComesBackInTheOrderGiven) {
  test::TemporaryDirectory dir;
  GradeTask task = sumAndKeyTask();
  std::vector<std::string> pupils;
  for (int i = 0; i < 40; ++i) {
    // Every third loops until the step limit, so that the threads finish out of order.
    std::string ending = i % 3 == 0 ? "L: JMP L\n" : "HLT\n";
    pupils.push_back(dir.put("p" + std::to_string(i) + ".zks",
                             program("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\n" + ending)));
  }
  task.stepLimit = 200000;
  std::vector<PupilVerdict> verdicts = gradeClass(task, pupils, 8);
  ASSERT_EQ(verdicts.size(), pupils.size());
  for (std::size_t i = 0; i < pupils.size(); ++i) {
    EXPECT_EQ(verdicts[i].pupil, pupils[i]);
    EXPECT_EQ(verdicts[i].passed(), i % 3 != 0) << i;
  }
  EXPECT_TRUE(gradeClass(task, {}, 8).empty());
  EXPECT_EQ(gradeClass(task, {pupils[1]}, 0).size(), 1u);  // no thread count still grades
}

}  // namespace
}  // namespace tivelka
