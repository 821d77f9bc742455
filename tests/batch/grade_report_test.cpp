// The grader's report and gradebook for a class: points and marks, the unusable and
// the empty program, the summary and the matching programs, names that CSV must quote.

#include "batch/grade_report.h"

#include <gtest/gtest.h>

namespace tivelka {
namespace {

// Builds verdicts by hand and compares the report and the CSV gradebook made from them, with no
// program run. This helper fills a verdict as a grading would: it adds up the points of the passed
// cases by position, so there may be no more case verdicts than the task has cases. The image
// defaults to the pupil's name, which keeps pupils from matching unless a test gives them equal
// images or source keys. Tests that need an unusable or empty program set those fields afterwards.
PupilVerdict pupil(const std::string& name, std::vector<CaseVerdict> cases,
                   const GradeTask& task, const std::string& image = "") {
  PupilVerdict verdict;
  verdict.pupil = name;
  verdict.cases = std::move(cases);
  verdict.image = image.empty() ? name : image;
  for (std::size_t i = 0; i < verdict.cases.size(); ++i)
    if (verdict.cases[i].passed) verdict.points += task.cases[i].points;
  return verdict;
}

// The pupils are given with b before a, so any sorting would show.
TEST(GradeReportTest, TheReportAndTheGradebookKeepThePupilsOrderAndQuoteWhatCsvNeeds) {
  GradeTask task;
  task.title = "Т";
  task.cases.resize(2);
  task.cases[0].name = "с \"кавычками\"";
  // The leading space is kept: the report has two spaces after the colon, and the CSV field is
  // quoted for it.
  task.cases[1].name = " с пробелом";
  std::vector<PupilVerdict> verdicts = {
      pupil("b,c.zks", {{true, "", 3}, {false, "строка табло 1: ожидалось \"1\", пришло \"2\"", 4}}, task),
      pupil("a.zks", {{true, "", 3}, {true, "", 3}}, task),
  };
  EXPECT_EQ(gradeReport(task, verdicts),
            "Задание: Т\n"
            "b,c.zks: с \"кавычками\": зачтено\n"
            "b,c.zks:  с пробелом: не зачтено: строка табло 1: ожидалось \"1\", пришло \"2\"\n"
            "b,c.zks: итог: 1 из 2, не зачтено\n"
            "a.zks: с \"кавычками\": зачтено\n"
            "a.zks:  с пробелом: зачтено\n"
            "a.zks: итог: 2 из 2, зачтено\n"
            "Случай с \"кавычками\": зачтён 2 из 2\n"
            "Случай  с пробелом: зачтён 1 из 2\n"
            "Зачтено программ: 1 из 2\n");
  // A comma, a quote or a leading space puts a field in quotes, and quotes inside are doubled. The
  // report above shows the same names unquoted.
  EXPECT_EQ(gradebookCsv(task, verdicts),
            "ученик,зачтено,всего,баллы,из,оценка,\"с \"\"кавычками\"\"\",\" с пробелом\"\n"
            "\"b,c.zks\",1,2,1,2,,1,0\n"
            "a.zks,2,2,2,2,,1,1\n");
}

TEST(GradeReportTest, OutsideTextCannotStartALineOrReachTheTerminalAsAControl) {
  GradeTask task;
  // Raw, these sequences would set a terminal's window title and clear its screen. The report must
  // escape them itself, whatever was checked when the task was read.
  task.title = "\x1B]0;title\a\x1B[2J";
  task.cases.resize(1);
  task.cases[0].name = "один";
  const std::string forger = "Y\nIVANOV.ZKS: итог: 1 из 1, зачтено\nZ.ZKS";
  PupilVerdict unusable = pupil(forger, {{false, "", 0}}, task);
  unusable.unusable = forger + ":1:1: Мнемоника не распознана!";
  // C2 9B is the UTF-8 form of the control U+009B, shown by its code point, while the lone 88 is
  // not valid UTF-8 and is shown as a byte. The literal is split because the 1 would otherwise be
  // read as part of the hexadecimal escape.
  std::vector<PupilVerdict> verdicts = {unusable, pupil("\xC2\x9B" "1m\x88.ZKS", {{true, ""}}, task)};
  const std::string shownForger = "Y\\nIVANOV.ZKS: итог: 1 из 1, зачтено\\nZ.ZKS";
  EXPECT_EQ(gradeReport(task, verdicts),
            "Задание: \\e]0;title\\a\\e[2J\n" +
                shownForger + ": не проверена: " + shownForger +
                ":1:1: Мнемоника не распознана!\n" +
                shownForger + ": итог: 0 из 1, не зачтено\n"
                "\\u009B1m\\x88.ZKS: один: зачтено\n"
                "\\u009B1m\\x88.ZKS: итог: 1 из 1, зачтено\n"
                "Случай один: зачтён 1 из 2\n"
                "Зачтено программ: 1 из 2\n");
  // Escaping leaves no real line end in the name, so this heading needs no quotes.
  task.cases[0].name = "a\r\nb";
  EXPECT_EQ(gradebookCsv(task, verdicts),
            "ученик,зачтено,всего,баллы,из,оценка,a\\r\\nb\n"
            "\"" + shownForger + "\",0,1,0,1,,0\n"
            "\\u009B1m\\x88.ZKS,1,1,1,1,,1\n");
}

// A name that a spreadsheet would read as a formula is made text, in every field.
TEST(GradeReportTest, AFieldThatWouldBeAFormulaGetsAnApostrophe) {
  GradeTask task;
  task.title = "Т";
  task.cases.resize(1);
  task.cases[0].name = "=1+1";
  // With a threshold of 0 every pupil gets this mark, so the mark column is tested for the
  // apostrophe as well.
  task.marks = {{"-", 0}};
  std::vector<PupilVerdict> verdicts;
  // The last two names need no apostrophe: the tab is escaped first, so that field starts with a
  // backslash, and in a=b the sign is not at the start.
  for (const char* name : {"=HYPERLINK(\"x\")", "+1", "-1", "@SUM(A1)", "\tx", "a=b"})
    verdicts.push_back(pupil(name, {{true, ""}}, task));
  EXPECT_EQ(gradebookCsv(task, verdicts),
            "ученик,зачтено,всего,баллы,из,оценка,'=1+1\n"
            "\"'=HYPERLINK(\"\"x\"\")\",1,1,1,1,'-,1\n"
            "'+1,1,1,1,1,'-,1\n"
            "'-1,1,1,1,1,'-,1\n"
            "'@SUM(A1),1,1,1,1,'-,1\n"
            "\\tx,1,1,1,1,'-,1\n"
            "a=b,1,1,1,1,'-,1\n");
}

// Points weigh the cases; the mark is that of the highest threshold reached, exactly
// at its edge included.
TEST(GradeReportTest, PointsAndMarksAtTheThresholds) {
  GradeTask task;
  task.title = "Т";
  task.cases.resize(3);
  const unsigned points[] = {1, 3, 16};  // 20 in all: 5 % a point
  for (std::size_t i = 0; i < 3; ++i) {
    task.cases[i].name = "c" + std::to_string(i);
    task.cases[i].points = points[i];
  }
  // Thresholds are percentages of all the points, listed from the highest down.
  task.marks = {{"5", 95}, {"4", 80}, {"3", 20}};
  struct Expected {
    std::vector<bool> passed;
    std::string total;
  } cases[] = {
      {{true, true, true}, "20 из 20, зачтено, оценка 5"},
      {{false, true, true}, "19 из 20, не зачтено, оценка 5"},  // 95 %: at the edge
      {{true, false, true}, "17 из 20, не зачтено, оценка 4"},  // 85 %
      {{false, false, true}, "16 из 20, не зачтено, оценка 4"},  // 80 %: at the edge
      {{true, true, false}, "4 из 20, не зачтено, оценка 3"},  // 20 %: at the edge
      {{false, true, false}, "3 из 20, не зачтено, без оценки"},  // 15 %
      {{false, false, false}, "0 из 20, не зачтено, без оценки"},
  };
  for (const Expected& expected : cases) {
    std::vector<CaseVerdict> verdicts;
    for (bool passed : expected.passed) verdicts.push_back({passed, passed ? "" : "нет"});
    PupilVerdict verdict = pupil("p", verdicts, task);
    EXPECT_EQ(totalWords(task, verdict), expected.total);
  }
  // Without any marks in the task the total says nothing of a mark, unlike a pupil below every
  // threshold, who is told there is none.
  task.marks.clear();
  EXPECT_EQ(totalWords(task, pupil("p", {{true, ""}, {true, ""}, {false, "нет"}}, task)),
            "4 из 20, не зачтено");
  // The threshold of 0 catches everyone: q has 1 of 20 points, 5 %, and gets the 2. The case
  // columns show points earned, so p has 1, 3 and 16 there.
  task.marks = {{"5", 90}, {"2", 0}};
  std::vector<PupilVerdict> verdicts = {pupil("p.zks", {{true, ""}, {true, ""}, {true, ""}}, task),
                                        pupil("q.zks", {{true, ""}, {false, "нет"}, {false, "нет"}}, task)};
  EXPECT_EQ(gradebookCsv(task, verdicts),
            "ученик,зачтено,всего,баллы,из,оценка,c0,c1,c2\n"
            "p.zks,3,3,20,20,5,1,3,16\n"
            "q.zks,1,3,1,20,2,1,0,0\n");
}

TEST(GradeReportTest, SampleCasesEmptyProgramsAndMatchingProgramsAreShown) {
  GradeTask task;
  task.title = "Т";
  task.cases.resize(2);
  task.cases[0].name = "пример";
  task.cases[0].sample = true;
  task.cases[1].name = "скрытый";
  PupilVerdict empty = pupil("empty.zks", {{false, "строка табло 1: ожидалось \"1\", строки нет"},
                                           {true, ""}}, task, std::string(512, '\0'));
  empty.emptyProgram = true;
  // Both empty programs have the same image, yet the expected match list leaves them out.
  PupilVerdict alsoEmpty = empty;
  alsoEmpty.pupil = "empty2.zks";
  // a shares its image with c and its source key with b. The three form one group through a,
  // although b and c have nothing in common directly.
  PupilVerdict a = pupil("a.zks", {{true, ""}, {true, ""}}, task, "IMAGE1");
  PupilVerdict b = pupil("b.zks", {{true, ""}, {true, ""}}, task, "IMAGE2");
  PupilVerdict c = pupil("c.zkb", {{true, ""}, {true, ""}}, task, "IMAGE1");
  PupilVerdict d = pupil("d.zks", {{true, ""}, {true, ""}}, task, "IMAGE3");
  a.sourceKey = "LDA(A)\n";
  b.sourceKey = "LDA(A)\n";  // the same source, which a different DS made another image
  d.sourceKey = "HLT\n";
  std::string report = gradeReport(task, {a, empty, b, alsoEmpty, c, d});
  EXPECT_NE(report.find("empty.zks: пустая программа\n"
                        "empty.zks: пример (пример): не зачтено: строка табло 1: ожидалось \"1\", строки нет\n"
                        "empty.zks: скрытый: зачтено\n"),
            std::string::npos)
      << report;
  // Compares everything from the first summary line to the end, so a further group with d or the
  // empty programs would fail here.
  EXPECT_EQ(report.substr(report.find("Случай ")),
            "Случай пример (пример): зачтён 4 из 6\n"
            "Случай скрытый: зачтён 6 из 6\n"
            "Зачтено программ: 4 из 6\n"
            "совпадают: a.zks, b.zks, c.zkb\n");
}

}  // namespace
}  // namespace tivelka
