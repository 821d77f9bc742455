// The grader's report and gradebook for a class, names that CSV must quote among them.

#include "batch/grade_report.h"

#include <gtest/gtest.h>

namespace tivelka {
namespace {

TEST(GradeReportTest, TheReportAndTheGradebookKeepThePupilsOrderAndQuoteWhatCsvNeeds) {
  GradeTask task;
  task.title = "Т";
  task.cases.resize(2);
  task.cases[0].name = "с \"кавычками\"";
  task.cases[1].name = " с пробелом";
  std::vector<PupilVerdict> verdicts = {
      {"b,c.zks", {{true, ""}, {false, "строка табло 1: ожидалось \"1\", пришло \"2\""}}},
      {"a.zks", {{true, ""}, {true, ""}}},
  };
  EXPECT_EQ(gradeReport(task, verdicts),
            "Задание: Т\n"
            "b,c.zks: с \"кавычками\": зачтено\n"
            "b,c.zks:  с пробелом: не зачтено: строка табло 1: ожидалось \"1\", пришло \"2\"\n"
            "b,c.zks: итог: 1 из 2, не зачтено\n"
            "a.zks: с \"кавычками\": зачтено\n"
            "a.zks:  с пробелом: зачтено\n"
            "a.zks: итог: 2 из 2, зачтено\n"
            "Зачтено программ: 1 из 2\n");
  EXPECT_EQ(gradebookCsv(task, verdicts),
            "ученик,зачтено,всего,\"с \"\"кавычками\"\"\",\" с пробелом\"\n"
            "\"b,c.zks\",1,2,1,0\n"
            "a.zks,2,2,1,1\n");
}

TEST(GradeReportTest, OutsideTextCannotStartALineOrReachTheTerminalAsAControl) {
  GradeTask task;
  task.title = "\x1B]0;title\a\x1B[2J";
  task.cases.resize(1);
  task.cases[0].name = "один";
  const std::string forger = "Y\nIVANOV.ZKS: итог: 1 из 1, зачтено\nZ.ZKS";
  std::vector<PupilVerdict> verdicts = {
      {forger, {{false, forger + ":1:1: Мнемоника не распознана!"}}},
      {"\xC2\x9B" "1m\x88.ZKS", {{true, ""}}},
  };
  const std::string shownForger = "Y\\nIVANOV.ZKS: итог: 1 из 1, зачтено\\nZ.ZKS";
  EXPECT_EQ(gradeReport(task, verdicts),
            "Задание: \\e]0;title\\a\\e[2J\n" +
                shownForger + ": один: не зачтено: " + shownForger +
                ":1:1: Мнемоника не распознана!\n" +
                shownForger + ": итог: 0 из 1, не зачтено\n"
                "\\u009B1m\\x88.ZKS: один: зачтено\n"
                "\\u009B1m\\x88.ZKS: итог: 1 из 1, зачтено\n"
                "Зачтено программ: 1 из 2\n");
  task.cases[0].name = "a\r\nb";
  EXPECT_EQ(gradebookCsv(task, verdicts),
            "ученик,зачтено,всего,a\\r\\nb\n"
            "\"" + shownForger + "\",0,1,0\n"
            "\\u009B1m\\x88.ZKS,1,1,1\n");
}

}  // namespace
}  // namespace tivelka
