// "tivelka check" as the built program: a pupil sees the sample cases in full, side
// by side with what the program did, and of the hidden ones only how many there are.

#include <gtest/gtest.h>

#include <string>

#include "batch/batch_command_fixture.h"

namespace tivelka {
namespace {

using test::BatchCommandTest;
using test::Outcome;

// One sample case and two hidden ones, which are hidden because they lack "sample = true". The
// tests below depend on these numbers: 5 + 7 = 12 for the sample, and -1003 + -1004 = -2007 for
// the first hidden case. The names and figures of the hidden cases are searched for in the output,
// so they must not occur in the sample or the statement, and a change here has to be repeated in
// those searches.
const std::string kTask =
    "title = \"Сумма\"\n"
    "statement = \"\"\"\nСложите ячейки 20 и 21,\n\tнапечатайте сумму.\"\"\"\n"
    "[[case]]\n"
    "name = \"пример\"\n"
    "sample = true\n"
    "set = [\"20=5\", \"21=7\"]\n"
    "keys = \"A\"\n"
    "board = [12]\n"
    "cells = [\"22=12\"]\n"
    "[[case]]\n"
    "name = \"СКРЫТЫЙ\"\n"
    "points = 5\n"
    "set = [\"20=-1003\", \"21=-1004\"]\n"
    "board = [-2007]\n"
    "[[case]]\n"
    "name = \"ТАЙНЫЙ\"\n"
    "board = [\"7FF\"]\n";

// The data at 20, 21 and 22, after the entry, seven cells of code and a filler.
std::string program(const std::string& code) { return "ENT\n" + code + "DS 24\nA: DW 0\nB: DW 0\nC: DW 0\n"; }

// Adds nothing to the base; it gives these tests a suite name of their own.
class CheckCommandTest : public BatchCommandTest {};

TEST_F(CheckCommandTest, ASampleIsShownInFullBesideWhatTheProgramDid) {
  std::string task = put("task.toml", kTask);
  // Five instructions and DS 2 make the seven cells program() counts on: ENT in cell 00, code in
  // 01 to 07, DS 24 in 08 to 1F, so that A lands on 20.
  std::string right = put("right.zks", program("LDA (A)\nADD (B)\nSTA (C)\nIPRT\nHLT\nDS 2\n"));
  Outcome passed = tivelka({"check", task, right});
  // The status rests on the samples alone. The last hidden case sets no cells, so this program
  // would print 0 there and not 7FF, and still the status is 0.
  EXPECT_EQ(passed.exitStatus, 0) << passed.err;
  EXPECT_EQ(passed.err, "");
  // The whole text is compared. The tab in the statement comes out as eight spaces, and a cell is
  // shown in decimal with its word in hexadecimal, 12 as 00C.
  EXPECT_EQ(passed.out,
            "Задание: Сумма\n"
            "Сложите ячейки 20 и 21,\n"
            "        напечатайте сумму.\n"
            "\n"
            "Пример \"пример\": зачтено\n"
            "  до запуска: 20=5, 21=7\n"
            "  клавиши: \"A\"\n"
            "  табло:         ожидалось          пришло\n"
            "    1            12                 12\n"
            "  ячейки:        ожидалось          в ней\n"
            "    22           12 (00C)           12 (00C)\n"
            "  конец:         ожидался           вышел\n"
            "                 Ошибок нет.        Ошибок нет.\n"
            "\n"
            "Примеры: зачтено 1 из 1.\n"
            "Кроме примеров, учитель проверит ещё 2 случая (скрытые случаи не показываются).\n");

  // Printing more than expected: the lines past them, as far as shown, and the mark
  // on each that differs; the cells and the end as the stopped run left them.
  std::string printing = put("printing.zks", program("LDA (A)\nL: ADD (B)\nIPRT\nSTA (C)\nJMP L\nDS 2\n"));
  // STA comes after IPRT, so the cell lags one sum behind the board: 12, 19 and 26 are printed and
  // stored, 33 is printed, and the run is stopped with 26 still in cell 22.
  Outcome failed = tivelka({"check", task, printing});
  EXPECT_EQ(failed.exitStatus, 1);
  // Must be fatal when missing, since substr throws on npos.
  std::size_t table = failed.out.find("  табло:");
  ASSERT_NE(table, std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.substr(table, failed.out.find("\nПримеры:") - table),
            "  табло:         ожидалось          пришло\n"
            "    1            12                 12\n"
            "    2            -                  19           <- не то\n"
            "    3            -                  26           <- не то\n"
            "    4            -                  33           <- не то\n"
            "    (программа печатала дальше, выполнение остановлено)\n"
            "  ячейки:        ожидалось          в ней\n"
            "    22           12 (00C)           26 (01A)     <- не то\n"
            "  конец:         ожидался           вышел\n"
            "                 Ошибок нет.        (остановлена) <- не то\n"
            "  причина: строка табло 2: лишняя, пришло \"19\"\n");
  EXPECT_NE(failed.out.find("Примеры: зачтено 0 из 1.\n"), std::string::npos);
}

// Whatever the program does, nothing of a hidden case reaches the pupil.
TEST_F(CheckCommandTest, HiddenCasesAreNeverShown) {
  std::string task = put("task.toml", kTask);
  // A program that passes the sample, one that prints the right sum but then loops forever without
  // storing it, one that does not translate, and an empty one.
  const std::string programs[] = {
      program("LDA (A)\nADD (B)\nSTA (C)\nIPRT\nHLT\nDS 2\n"),
      program("LDA (A)\nADD (B)\nIPRT\nL: JMP L\nDS 3\n"),
      "ENT\nLDA A\n",
      "",
  };
  for (const std::string& text : programs) {
    Outcome checked = tivelka({"check", task, put("p.zks", text)});
    // The set values are sought without their minus sign, so they are found in either form.
    for (const char* secret : {"СКРЫТЫЙ", "ТАЙНЫЙ", "-2007", "7FF", "1003", "1004"})
      EXPECT_EQ(checked.out.find(secret), std::string::npos) << secret << "\n" << checked.out;
    // Without this an empty output would pass the search above.
    EXPECT_NE(checked.out.find("ещё 2 случая"), std::string::npos) << checked.out;
  }
}

// Status 1 speaks of the pupil's program, 2 of a wrong command line or task file.
TEST_F(CheckCommandTest, StatusesForAnUnusableProgramABrokenTaskAndNoSamples) {
  std::string task = put("task.toml", kTask);
  std::string broken = put("broken.zks", "ENT\nLDA A\n");
  Outcome unusable = tivelka({"check", task, broken});
  EXPECT_EQ(unusable.exitStatus, 1);
  EXPECT_NE(unusable.out.find("Программа не проверена: " + broken + ":2:1: Пропущена открывающая скобка!\n"),
            std::string::npos)
      << unusable.out;
  std::string noSamples = put("plain.toml", "title = \"T\"\n[[case]]\nname = \"x\"\nboard = [1]\n");
  // With no sample to fail, a program that does not translate still gives 1.
  Outcome none = tivelka({"check", noSamples, broken});
  EXPECT_EQ(none.exitStatus, 1);
  // This program prints nothing although the hidden case expects 1, yet the status is 0: hidden
  // cases are only counted.
  Outcome halts = tivelka({"check", noSamples, put("h.zks", "ENT\nHLT\n")});
  EXPECT_EQ(halts.exitStatus, 0);
  EXPECT_EQ(halts.out,
            "Задание: T\nВ задании нет примеров.\n"
            "Кроме примеров, учитель проверит ещё 1 случай (скрытые случаи не показываются).\n");
  struct Bad {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"check", task}, "tivelka: команде check нужны файл задания и одна программа (tivelka --help)\n"},
      {{"check", task, broken, broken},
       "tivelka: команде check нужны файл задания и одна программа (tivelka --help)\n"},
      {{"check", task, broken, "--csv", "x"}, "tivelka: неизвестный ключ --csv (tivelka --help)\n"},
      {{"check", path("none.toml"), broken}, "tivelka: " + path("none.toml") + ": Файл не найден.\n"},
      {{"check", put("bad.toml", "title = 1\n"), broken}, path("bad.toml") + ":1:9: title ждёт строку\n"},
  };
  // The program in these calls is broken too, but only the error of the arguments or the task is
  // reported, and nothing goes to standard output.
  for (const Bad& bad : cases) {
    Outcome outcome = tivelka(bad.arguments);
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.err;
    EXPECT_EQ(outcome.err, bad.error);
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
}  // namespace tivelka
