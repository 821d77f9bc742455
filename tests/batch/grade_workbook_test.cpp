// "tivelka grade --xlsx": the spreadsheet read back from its own XML, unpacked with
// unzip: the title and the date, a row a pupil with the points of each case and the
// steps, the reasons on a sheet of their own, and every text a string, never a formula.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "batch/batch_command_fixture.h"

namespace tivelka {
namespace {

using test::BatchCommandTest;
using test::Outcome;

// The output of a command, read whole.
std::string commandOutput(const std::string& command) { return test::shellOutput(".", command).first; }

std::string unescapedXml(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (auto [entity, character] : entities)
    text = std::regex_replace(text, std::regex(entity), character);
  return text;
}

// A sheet as its cells say: "B5" -> the text or the number as written, and which
// cells are strings.
struct Sheet {
  std::map<std::string, std::string> cells;
  std::map<std::string, bool> isText;
  std::string xml;
};

Sheet readSheet(const std::string& file, int number) {
  const std::string quoted = "'" + file + "'";
  std::vector<std::string> strings;
  std::string shared = commandOutput("unzip -p " + quoted + " xl/sharedStrings.xml");
  const std::regex item("<si>(.*?)</si>"), run("<t[^>]*>([^<]*)</t>");
  for (std::sregex_iterator it(shared.begin(), shared.end(), item), end; it != end; ++it) {
    std::string whole = (*it)[1].str(), text;
    for (std::sregex_iterator t(whole.begin(), whole.end(), run); t != end; ++t) text += (*t)[1].str();
    strings.push_back(unescapedXml(text));
  }
  Sheet sheet;
  sheet.xml = commandOutput("unzip -p " + quoted + " xl/worksheets/sheet" + std::to_string(number) + ".xml");
  const std::regex cell("<c r=\"([A-Z]+[0-9]+)\"([^>]*?)(/>|>(.*?)</c>)"), value("<v>([^<]*)</v>");
  for (std::sregex_iterator it(sheet.xml.begin(), sheet.xml.end(), cell), end; it != end; ++it) {
    std::string name = (*it)[1].str(), inner = (*it)[4].str();
    bool text = (*it)[2].str().find("t=\"s\"") != std::string::npos;
    std::smatch v;
    if (!std::regex_search(inner, v, value)) continue;
    sheet.cells[name] = text ? strings.at(std::stoul(v[1].str())) : v[1].str();
    sheet.isText[name] = text;
  }
  return sheet;
}

class GradeWorkbookTest : public BatchCommandTest {
 protected:
  void SetUp() override { ::setenv("SOURCE_DATE_EPOCH", "1756771200", 1); }  // 2 September 2025
  void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_F(GradeWorkbookTest, TheSpreadsheetHoldsTheRowsAndTheReasons) {
  ASSERT_NE(commandOutput("command -v unzip"), "") << "unzip is needed to read the file back";
  std::string task = put("task.toml",
                         "title = \"Сумма & <ячейки>\"\n"
                         "[marks]\n5 = 100\n3 = 50\n"
                         "[[case]]\nname = \"пример\"\nsample = true\nset = [\"20=5\"]\nboard = [5]\n"
                         "[[case]]\nname = \"вес\"\npoints = 3\nset = [\"20=-2\"]\nboard = [-2]\n");
  const std::string code = "ENT\nLDA (A)\nIPRT\nHLT\nDS 28\nA: DW 0\n";
  std::string right = put("=HYPERLINK(\"x\").zks", code);
  std::string half = put("half.zks", "ENT\nLDA (K)\nIPRT\nHLT\nK: DW 5\n");
  std::string broken = put("broken.zks", "ENT\nLDA A\n");
  std::string copy = put("copy.zks", "; тот же\n" + code);
  Outcome graded = tivelka({"grade", task, right, half, broken, copy, "--xlsx", path("class.xlsx")});
  ASSERT_EQ(graded.exitStatus, 1) << graded.err;
  EXPECT_EQ(graded.err, "");

  Sheet points = readSheet(path("class.xlsx"), 1);
  const std::map<std::string, std::string> expected = {
      {"A1", "Задание: Сумма & <ячейки>"}, {"A2", "Дата: 02.09.2025"},
      {"A4", "ученик"}, {"B4", "баллы"}, {"C4", "из"}, {"D4", "оценка"},
      {"E4", "пример (пример) (1)"}, {"F4", "вес (3)"}, {"G4", "шаги: пример"}, {"H4", "шаги: вес"},
      {"I4", "замечания"},
      {"A5", right}, {"B5", "4"}, {"C5", "4"}, {"D5", "5"}, {"E5", "1"}, {"F5", "3"}, {"G5", "3"},
      {"H5", "3"}, {"I5", "совпадает: " + copy},
      {"A6", half}, {"B6", "1"}, {"C6", "4"}, {"D6", ""}, {"E6", "1"}, {"F6", "0"}, {"G6", "3"},
      {"H6", "2"},
      {"A7", broken}, {"B7", "0"}, {"C7", "4"}, {"E7", "0"}, {"F7", "0"}, {"I7", "не проверена"},
      {"A8", copy}, {"B8", "4"}, {"D8", "5"}, {"I8", "совпадает: " + right},
  };
  for (const auto& [cell, value] : expected) {
    if (value.empty()) {
      EXPECT_EQ(points.cells.count(cell), 0u) << cell;
    } else {
      EXPECT_EQ(points.cells[cell], value) << cell;
    }
  }
  EXPECT_EQ(points.cells.count("G7"), 0u);  // no steps for a program that never ran
  EXPECT_EQ(points.cells.count("A9"), 0u);
  EXPECT_TRUE(points.isText["A5"]);  // a name like a formula is a string
  EXPECT_FALSE(points.isText["B5"]);  // a number is a number
  Sheet reasons = readSheet(path("class.xlsx"), 2);
  const std::map<std::string, std::string> why = {
      {"A1", "ученик"}, {"B1", "случай"}, {"C1", "причина"},
      {"A2", half}, {"B2", "вес"}, {"C2", "строка табло 1: ожидалось \"-2\", пришло \"5\""},
      {"A3", broken}, {"B3", "все случаи"}, {"C3", broken + ":2:1: Пропущена открывающая скобка!"},
  };
  for (const auto& [cell, value] : why) EXPECT_EQ(reasons.cells[cell], value) << cell;
  EXPECT_EQ(reasons.cells.count("A4"), 0u);
  for (const Sheet* sheet : {&points, &reasons})
    EXPECT_EQ(sheet->xml.find("<f>"), std::string::npos) << "a formula in the sheet";
  EXPECT_NE(commandOutput("unzip -p '" + path("class.xlsx") + "' xl/workbook.xml").find("Ведомость"),
            std::string::npos);

  // The spreadsheet goes to standard output for "-", in place of the report, as the
  // CSV does; never both, and never over a pupil's file.
  Outcome toStandardOutput = tivelka({"grade", task, right, "--xlsx", "-", "--csv", path("c.csv")});
  EXPECT_EQ(toStandardOutput.out.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(test::contentOf(path("c.csv")).substr(0, 12), "ученик");
  Outcome csvOut = tivelka({"grade", task, right, "--csv", "-"});
  EXPECT_EQ(csvOut.out.substr(0, 12), "ученик");
  Outcome both = tivelka({"grade", task, right, "--csv", "-", "--xlsx", "-"});
  EXPECT_EQ(both.exitStatus, 2);
  EXPECT_EQ(both.err, "tivelka: --csv и --xlsx не могут оба идти в стандартный вывод (tivelka --help)\n");
  Outcome refused = tivelka({"grade", task, right, half, "--xlsx", half});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.err, "tivelka: --xlsx " + half +
                             ": это программа ученика, она не будет перезаписана (tivelka --help)\n");
}

}  // namespace
}  // namespace tivelka
