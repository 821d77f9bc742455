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
std::string withData(const std::string& code, int codeCells = 7) {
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

  const Pupil pupils[] = {
      {withData("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nHLT\n"), ""},
      {withData("LDA (A)\nADD (A)\nIPRT\nIN\nIPRT\nHLT\n"),
       "строка табло 1: ожидалось \"12\", пришло \"10\""},
      // The right lines, then it runs on: the end is what fails it.
      {withData("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nL: JMP L\n"),
       "программа не остановилась за 1000 команд"},
      // Printing without end stops at the first line too many.
      {withData("LDA (A)\nADD (B)\nIPRT\nIN\nL: IPRT\nJMP L\n"),
       "строка табло 3: лишняя, пришло \"65\""},
      {withData("LDA (A)\nADD (B)\nIPRT\nHLT\nDS 2\n"), "строка табло 2: ожидалось \"65\", строки нет"},
      {withData("LDA (A)\nADD (B)\nIPRT\nIN\nIN\nIPRT\nHLT\n", 8),
       "конец выполнения \"Нет ввода для IN.\", ожидался \"Ошибок нет.\""},
      {withData("LDA (A)\nADD (B)\nIPRT\nLDA (M)\nADD (M)\nHLT\nM: DW 2047\n", 8),
       "конец выполнения \"Переполнение!\", ожидался \"Ошибок нет.\""},
      {withData("LDA (A)\nADD (B)\nIPRT\nLDA (C)\n1DIV\nHLT\n"),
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
  std::string stores = dir.put("stores.zks", withData("LDA (A)\nADD (B)\nSTA (C)\nIPRT\nHLT\nDS 1\n"));
  std::string keeps = dir.put("keeps.zks", withData("LDA (A)\nADD (B)\nIPRT\nHLT\nDS 2\n"));
  std::string waits = dir.put("waits.zks", withData("LDA (A)\nADD (B)\nSTA (C)\nIPRT\nIN\nHLT\n"));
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
  AssemblyResult right = translation(withData("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nHLT\n"));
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
    EXPECT_EQ(verdict.unusable, file.reason);
    EXPECT_FALSE(verdict.passed());
    EXPECT_EQ(verdict.points, 0u);
    ASSERT_EQ(verdict.cases.size(), 2u);
    for (const CaseVerdict& graded : verdict.cases) EXPECT_FALSE(graded.passed);
  }
}

// A hand-in given as bytes is read as its file would be, its name telling an image
// from a source, and graded alike.
TEST(GradeRunnerTest, AProgramGivenAsBytesIsReadAsItsFileWouldBe) {
  test::TemporaryDirectory dir;
  GradeTask task = sumAndKeyTask();
  const std::string source = withData("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nHLT\n");
  const std::string image = memoryImageBytes(translation(source).memory);
  struct Bytes {
    std::string name, bytes;
  } handIns[] = {
      {"p.zks", source}, {"P.ZKB", image}, {"short.zkb", image.substr(1)}, {"broken.zks", "ENT\nLDA A\n"},
      {"huge.zks", std::string(100000, ';')}, {"binary.zks", std::string("\x01\x02\xFF", 3)},
  };
  for (const Bytes& handIn : handIns) {
    std::string path = dir.put(handIn.name, handIn.bytes);
    FileProblem fromBytes, fromFile;
    std::optional<ProgramFile> given = programOfBytes(path, handIn.bytes, fromBytes);
    std::optional<ProgramFile> read = readProgramFile(path, fromFile);
    ASSERT_EQ(given.has_value(), read.has_value()) << handIn.name;
    EXPECT_EQ(fromBytes.text, fromFile.text) << handIn.name;
    if (!given) continue;
    EXPECT_EQ(given->memory, read->memory);
    EXPECT_EQ(gradeProgram(task, path, *given).points, gradePupil(task, path).points);
  }
}

// An empty file and a source of nothing but its entry point are empty programs, and
// still graded: a case that expects nothing passes.
TEST(GradeRunnerTest, AnEmptyProgramIsFlaggedAndGraded) {
  test::TemporaryDirectory dir;
  GradeTask task = sumAndKeyTask();
  GradeCase nothing;
  nothing.name = "ничего";
  task.cases.push_back(nothing);
  for (const char* text : {"", "ENT\n; ничего\n"}) {
    PupilVerdict verdict = gradePupil(task, dir.put("EMPTY.ZKS", text));
    EXPECT_TRUE(verdict.unusable.empty()) << verdict.unusable;
    EXPECT_TRUE(verdict.emptyProgram) << text;
    EXPECT_FALSE(verdict.cases[0].passed);
    EXPECT_TRUE(verdict.cases[1].passed);
    EXPECT_EQ(verdict.points, 1u);
  }
  EXPECT_FALSE(gradePupil(task, dir.put("HALT.ZKS", "ENT\nHLT\n")).emptyProgram);
}

// The step limit decides; the time limit stops a run between slices, by the thread's
// processor time, and says so.
TEST(GradeRunnerTest, TheStepAndTimeLimitsEndALoopingProgram) {
  MemoryCells looping = translation("ENT\nL: JMP L\n").memory;
  GradeTask task = sumAndKeyTask();
  task.cases[0].boardLines.clear();
  task.stepLimit = 3'000'000;
  CaseRun run = runCase(looping, task.cases[0], task);
  EXPECT_EQ(run.end, GradedRunEnd::stepLimit);
  EXPECT_EQ(run.steps, 3'000'000u);
  EXPECT_EQ(run.reason, "программа не остановилась за 3000000 команд");
  task.timeLimitSeconds = 0;  // no reader takes it: past at the first look at the clock
  run = runCase(looping, task.cases[0], task);
  EXPECT_EQ(run.end, GradedRunEnd::timeLimit);
  EXPECT_LT(run.steps, task.stepLimit);
  EXPECT_EQ(run.reason, "превышено время: программа шла дольше 0 с");
  // A program that halts within the first slice never looks at the clock's verdict.
  MemoryCells halting = translation("ENT\nHLT\n").memory;
  EXPECT_EQ(runCase(halting, task.cases[0], task).reason, "");
}

// Asked to keep lines, the run goes on past the first wrong one, as far as asked,
// with the same reason; the memory is that at the end of the run.
TEST(GradeRunnerTest, ARunKeepsTheLinesItPrintsWhenAsked) {
  GradeTask task = sumAndKeyTask();
  MemoryCells program =
      translation(withData("LDA (A)\nL: IPRT\nSTA (C)\nADD (B)\nJMP L\n", 6)).memory;
  CaseRun graded = runCase(program, task.cases[0], task);
  EXPECT_EQ(graded.reason, "строка табло 1: ожидалось \"12\", пришло \"5\"");
  EXPECT_TRUE(graded.lines.empty());
  CaseRun shown = runCase(program, task.cases[0], task, 4);
  EXPECT_EQ(shown.reason, graded.reason);
  EXPECT_EQ(shown.lines, (std::vector<std::string>{"5", "12", "19", "26"}));
  EXPECT_TRUE(shown.stoppedAtLine);
  EXPECT_EQ(shown.memory[0x22], 19);
}

TEST(GradeRunnerTest, ProgramsOfTheSameImageOrTheSameSourceAreMatched) {
  EXPECT_EQ(comparableSource("ENT\r\n; Иванов\r\n  lda (a) ; взять\r\n\r\n\tHlt\r\n\x1A"),
            "ENT\nLDA(A)\nHLT\n");
  test::TemporaryDirectory dir;
  GradeTask task = sumAndKeyTask();
  const std::string code = "LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nHLT\n";
  std::vector<std::string> pupils = {
      dir.put("a.zks", withData(code)),
      dir.put("b.zks", "ENT\nLDA (B)\nHLT\nB: DW 7\n"),
      dir.put("c.zks", "; списал\n" + withData("lda (a)\n add (b)\nIPRT\nIN\nIPRT\nHLT\n")),
      dir.put("d.zks", ""),
      dir.put("e.zks", ""),
      dir.put("f.zks", "ENT\nLDA (X)\nHLT\nX: DW H7\n"),  // another source, the same image as b
      dir.put("g.zks", "ENT\nLDA B\n"),
      dir.put("h.zks", "ENT\nLDA B\n"),
  };
  AssemblyResult image = translation(withData(code));
  pupils.push_back(dir.put("I.ZKB", memoryImageBytes(image.memory)));
  std::vector<PupilVerdict> verdicts = gradeClass(task, pupils, 4);
  // Empty and unusable programs match nothing.
  EXPECT_EQ(matchingPrograms(verdicts), (std::vector<std::vector<std::size_t>>{{0, 2, 8}, {1, 5}}));
}

TEST(GradeRunnerTest, AClassOverThreadsComesBackInTheOrderGiven) {
  test::TemporaryDirectory dir;
  GradeTask task = sumAndKeyTask();
  std::vector<std::string> pupils;
  for (int i = 0; i < 40; ++i) {
    // Every third loops until the step limit, so that the threads finish out of order.
    std::string ending = i % 3 == 0 ? "L: JMP L\n" : "HLT\n";
    pupils.push_back(dir.put("p" + std::to_string(i) + ".zks",
                             withData("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\n" + ending)));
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
