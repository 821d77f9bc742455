/*
 * Runs the start-up screen against a fake hardware probe and reads the resulting report back as
 * text and attribute runs. The StartupTest cases go through the whole start-up in a temporary
 * current directory, because RANDOM.ZKR and VROK.ZKR are looked for there. The StartupReport cases
 * call only the hardware part, on a console of their own, for findings such as a mouse or an MDA
 * adapter. Attributes are written as value and run length, so 0Ex27 is 27 cells of 0E.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "base/cp866.h"
#include "platform/headless_backend.h"
#include "platform/startup_report.h"
#include "shell/system.h"
#include "support/fake_hardware_probe.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

using test::rowAttrs;
using test::rowText;
using test::glyphCount;
using test::lineAt;
using test::screenText;
using test::trimmed;
using Line = test::TextLine;

using test::FakeProbe;

// Runs the start-up screen in a fresh temporary directory holding `table` bytes as
// RANDOM.ZKR (none when negative), with an empty data directory.
class StartupTest : public ::testing::Test, public test::ScreenFixture {
 protected:
  // The current directory belongs to the whole process, so the old one is noted before it is
  // changed. The empty data directory must exist before a test hands it to start-up or writes into
  // it.
  void SetUp() override {
    original_ = std::filesystem::current_path();
    temporary_.emplace();
    directory_ = temporary_->root();
    std::filesystem::create_directories(directory_ / "data");
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    // Step out first: the temporary directory goes with the reset, and the next test would
    // otherwise begin in a deleted directory.
    std::filesystem::current_path(original_);
    temporary_.reset();
  }
  // Writes 16-bit words, low byte first, where word k holds 2k. Bytes 600 and 601 both work from
  // 600: the even one gives 0x58, the odd one 0x02, together 0x0258, which is 2 * 300. An odd
  // count cuts the last word in half.
  void writeTable(std::size_t bytes) {
    std::ofstream file("RANDOM.ZKR", std::ios::binary);
    for (std::size_t i = 0; i < bytes; ++i) file.put(static_cast<char>(i % 2 ? (i / 2 * 2) >> 8 : (i / 2 * 2) & 0xFF));
  }
  bool start() { return showStartupScreen(app, probe_, (directory_ / "data").string()); }

  FakeProbe probe_;
  std::filesystem::path original_, directory_;
  // Optional, so that SetUp chooses when the directory appears and TearDown can remove it while
  // the fixture still stands.
  std::optional<test::TemporaryDirectory> temporary_;
};

TEST_F(StartupTest, TerminalFindingsGiveTheFullReportAndLoadTheTable) {
  writeTable(4096);  // extra bytes are not read
  ASSERT_TRUE(start());
  struct Expected {
    int row;
    const char* text;
    const char* attrs;
  } expected[] = {
      {4, "Определение конфигурации...", "0Ex27"},
      {6, "CPU:", "0Ex4"},
      {7, " Intel 80386 or better.", "0Ax23"},
      {9, "Video system:", "0Ex13"},
      {10, " VGA Adapter.", "0Ax13"},
      {11, " VGA Color Display.", "0Ax19"},
      {13, "Mouse:", "0Ex6"},
      {14, " No mouse present.", "0Cx18"},
      {16, "Loading RANDOM.ZKR...", "0Ex21"},
      {17, " File RANDOM.ZKR Ok.", "0Ax20"},
      {19, "Loading VROK.ZKR...", "0Ex19"},
      {20, " Файл VROK.ZKR не найден!", "0Cx25"},
  };
  // The table must stay in rising row order: next moves on only when its row comes up, and a row
  // that is not next in the table has to be empty.
  int next = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    Line line = lineAt(screen(), row);
    if (next < int(std::size(expected)) && expected[next].row == row) {
      EXPECT_EQ(line.text, expected[next].text) << "row " << row;
      EXPECT_EQ(line.attrs, expected[next].attrs) << "row " << row;
      ++next;
    } else {
      EXPECT_EQ(line.text, "") << "row " << row;
    }
  }
  EXPECT_EQ(rowAttrs(screen(), 24), "07x80");
  // ASSERT rather than EXPECT, so a wrong table gives one failure and not one for each cell.
  for (std::size_t i = 0; i < kScreenCells; ++i)
    ASSERT_EQ(app.console.state().dissolveTable[i], 2 * i);
  // The last message stands on row 20; the cursor has since gone two rows further down.
  EXPECT_EQ(app.console.cursorRow(), 22);
  // VROK.ZKR was not found, so the directory settings keep their default values.
  EXPECT_EQ(app.directories, DirectorySettings{});
  EXPECT_EQ(app.console.window().cursorShapeStart, 32);  // hidden
  EXPECT_FALSE(app.console.window().scrollAtBottom);
}

TEST_F(StartupTest, TheWholeSystemEndsAtOnceWhenStartUpIsRefused) {
  backend.pushKey(keys::kAltX);  // no table: the report ends the program
  EXPECT_EQ(runSystem(app, probe_, (directory_ / "data").string()), kExitStartupRefused);
  // The Alt-X is a probe: had the main loop started, it would have taken the key. One key left
  // shows that the run ended before any key was read.
  EXPECT_EQ(backend.keysLeft(), 1u);
  // An empty screen reads as 24 line breaks between 25 empty rows, so the difference shows that
  // the report is still visible when the program ends.
  EXPECT_NE(screenText(backend.screen()), std::string(kScreenRows - 1, '\n'));
}

TEST_F(StartupTest, TheWholeReportIsShownWithTheUnderlineCursorBeforeTheDissolve) {
  writeTable(4000);
  ASSERT_TRUE(start());
  // The back end keeps the cursor as it was at this one present, on row 20 and visible. The
  // console's own cursor has moved on by the time start() returns, to row 22 and hidden, as the
  // first test checks.
  ASSERT_EQ(backend.presents(), 1);
  EXPECT_EQ(backend.screen(), screen());
  const CursorView& cursor = backend.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shapeStart, 6);  // an underline
  EXPECT_EQ(cursor.shapeEnd, 7);
  EXPECT_EQ(cursor.row, 20);  // after the settings file's line
  // The message for the missing settings file is 25 characters long, so the cursor stands right
  // behind it.
  EXPECT_EQ(cursor.column, 25);
}

TEST_F(StartupTest, DissolveTableProblemsEndStartUpWithTheirMessage) {
  constexpr long kFifo = -2;  // a FIFO by that name must not hold start-up up
  struct Case {
    long bytes;  // -1: no file
    const char* message;
  } cases[] = {{-1, " Нет файла RANDOM.ZKR!"},
               {3999, " Ошибка чтения файла RANDOM.ZKR!"},
               {0, " Ошибка чтения файла RANDOM.ZKR!"},
               {kFifo, " Ошибка чтения файла RANDOM.ZKR!"}};
  for (const Case& c : cases) {
    // Clears what the case before left, a short file or the FIFO. On the first round there is
    // nothing to remove, which is no error.
    std::filesystem::remove("RANDOM.ZKR");
    if (c.bytes >= 0) writeTable(std::size_t(c.bytes));
    if (c.bytes == kFifo) {
      // Nobody opens the writing end, so a plain blocking open for reading would wait here for
      // good and the test would hang instead of failing.
      ASSERT_EQ(::mkfifo("RANDOM.ZKR", 0600), 0);
    }
    // A new application for each case, so that no text of the previous report is left on the
    // screen. It hides the fixture's app, which is why the row is read from this console and not
    // through screen().
    Application app(backend);
    ASSERT_FALSE(showStartupScreen(app, probe_, (directory_ / "data").string())) << c.bytes;
    Line line = lineAt(app.console.state().screen, 17);
    EXPECT_EQ(line.text, c.message) << c.bytes;
    // Counts characters and not bytes, since a Cyrillic letter takes two bytes in UTF-8: the
    // message for the missing file has 22 characters and must give 0Cx22.
    EXPECT_EQ(line.attrs, "0Cx" + std::to_string(glyphCount(c.message))) << c.bytes;
  }
}

TEST_F(StartupTest, TheDataDirectoryServesWhenTheCurrentDirectoryHasNoTable) {
  // writeTable writes to the current directory, so the test goes into data for the write and comes
  // back, leaving the start-up directory without a table.
  std::filesystem::current_path(directory_ / "data");
  writeTable(4000);
  std::filesystem::current_path(directory_);
  EXPECT_TRUE(start());
  EXPECT_EQ(lineAt(screen(), 17).text, " File RANDOM.ZKR Ok.");
}

TEST_F(StartupTest, TheSettingsFileOfTheStartUpDirectoryIsLoaded) {
  writeTable(4000);
  // The record is two 80-byte fields filled up with zeros, the source directory at 0 and the code
  // directory at 80. Each replace puts in as many characters as it takes out, 7 and 8, so the
  // length stays 160.
  std::string record(160, '\0');
  record.replace(0, 7, "C:\\SRC\\");
  record.replace(80, 8, "C:\\CODE\\");
  // The unnamed stream closes at the end of this statement, so the record is on disk before
  // start-up reads it.
  std::ofstream("VROK.ZKR", std::ios::binary) << record;
  ASSERT_TRUE(start());
  EXPECT_EQ(lineAt(screen(), 19).text, "Loading VROK.ZKR...");
  EXPECT_EQ(lineAt(screen(), 20).text, " File VROK.ZKR Ok.");
  EXPECT_EQ(lineAt(screen(), 20).attrs, "0Ax18");
  EXPECT_EQ(directoryText(app.directories.sourceDirectory), "C:\\SRC\\");
  EXPECT_EQ(directoryText(app.directories.codeDirectory), "C:\\CODE\\");
  // The host directory in which start-up ran is the root of drive C: to the program.
  EXPECT_EQ(app.fileServices.startupHostPath, directory_.string());
  EXPECT_EQ(app.fileServices.startupDirectory, "C:\\");
}

// The report alone, for findings a terminal never has.
std::vector<Line> reportLines(FakeProbe& probe, bool expectSuitable) {
  HeadlessBackend backend;
  Console console(backend);
  HardwareInfo info;
  // The video findings must be in info before the report, which prints them and judges from them
  // whether the adapter will do.
  detectVideo(probe, info);
  EXPECT_EQ(reportHardware(console, probe, info), expectSuitable);
  std::vector<Line> lines;
  for (int row = 0; row < kScreenRows; ++row) {
    Line line = lineAt(console.state().screen, row);
    // Empty rows are dropped, so an index counts printed lines: 0 to 2 are the CPU heading, the
    // CPU and the video heading, 3 and 4 the adapter and the display, 5 the mouse heading, and the
    // mouse lines start at 6.
    if (!line.text.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(StartupReport, MouseWithInformationAnswer) {
  FakeProbe probe;
  // In order: a mouse is there, it has 2 buttons, the driver answers the information call, port
  // type 2 (COM), IRQ 4, driver version 8 and 20.
  probe.mouse = {true, 2, true, 2, 4, 8, 20};
  std::vector<Line> lines = reportLines(probe, true);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[6].text, " Has 2 buttons.");
  EXPECT_EQ(lines[7].text, " Installed in the COM Port.");
  EXPECT_EQ(lines[8].text, " Uses IRQ4.");
  EXPECT_EQ(lines[9].text, " Driver V8.20.");
  for (int i = 6; i < 10; ++i) EXPECT_EQ(lines[i].attrs.substr(0, 3), "0Ax") << i;
}

TEST(StartupReport, MouseAnswersAreNamedAsTheDriverGivesThem) {
  struct Case {
    MouseFindings mouse;
    // Without the information answer only the button line appears. IRQ 0 and 8 and port type 9
    // have no name and are printed as Unknown.
    std::vector<std::string> lines;
  } cases[] = {
      {{true, kMouseAllOnesButtons, false}, {" Has 2 buttons."}},
      {{true, 3, true, 4, 0, 6, 1},
       {" Has 3 buttons.", " Installed in the IBM PS/2 Pointing device port.",
        " Uses Unknown IRQ.", " Driver V6.1."}},
      {{true, 2, true, 9, 8, 7, 5},
       {" Has 2 buttons.", " Installed in the Unknown Port.", " Uses Unknown IRQ.",
        " Driver V7.5."}},
      {{true, 1, true, 1, 2, 1, 0},
       {" Has 1 buttons.", " Installed in the System Bus.", " Uses IRQ2.", " Driver V1.0."}},
      {{true, 2, true, 3, 7, 9, 9},
       {" Has 2 buttons.", " Installed in the Microsoft In Port.", " Uses IRQ7.",
        " Driver V9.9."}},
      {{true, 2, true, 5, 5, 9, 9},
       {" Has 2 buttons.", " Installed in the Hewlett Packard Port.", " Uses IRQ5.",
        " Driver V9.9."}},
  };
  for (const Case& c : cases) {
    FakeProbe probe;
    probe.mouse = c.mouse;
    std::vector<Line> lines = reportLines(probe, true);
    ASSERT_EQ(lines.size(), 6 + c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[6 + i].text, c.lines[i]);
  }
}

TEST(StartupReport, ProcessorAndVideoNamesWithTheirColors) {
  struct Case {
    CpuClass cpu;
    VideoAdapter adapter;
    DisplayType display;
    const char* cpuLine;
    const char* adapterLine;
    const char* adapterAttrs;
    const char* displayLine;
    const char* displayAttrs;
    // False for the MDA, both Hercules adapters and InColor; an adapter that was not recognised
    // still passes. In the attribute columns the blank before the display's name has the colour in
    // which the adapter's name ended: 0A below EGA, 0F below MDA.
    bool suitable;
  } cases[] = {
      {CpuClass::cpu8086, VideoAdapter::adapterCga, DisplayType::displayCga, " Intel 8086.",
       " CGA Adapter.", "0Ax13", " CGA Display.", "0Ax13", true},
      {CpuClass::cpu80186, VideoAdapter::adapterEga, DisplayType::displayEgaColor,
       " Intel 80186.", " EGA Adapter.", "0Ax13", " EGA Color Display.", "0Ax19", true},
      {CpuClass::cpu80286, VideoAdapter::adapterMcga, DisplayType::displayVgaMono,
       " Intel 80286.", " MCGA Adapter.", "0Ax14", " VGA Mono Display.", "0Ax18", true},
      {CpuClass::cpu80386, VideoAdapter::adapterEga, DisplayType::displayMda,
       " Intel 80386 or better.", " EGA Adapter.", "0Ax13", " MDA Display.", "0Ax1 0Fx12",
       true},
      {CpuClass::cpu80386, VideoAdapter::adapterNone, DisplayType::displayNone,
       " Intel 80386 or better.", "  Adapter.", "0Ax10", "  Display.", "0Ax10", true},
      {CpuClass::cpu80386, VideoAdapter::adapterMda, DisplayType::displayMda,
       " Intel 80386 or better.", " MDA Adapter.", "0Ax1 0Fx12", " MDA Display.", "0Fx13",
       false},
      {CpuClass::cpu80386, VideoAdapter::adapterHercules, DisplayType::displayMda,
       " Intel 80386 or better.", " HERCULES Adapter.", "0Ax1 0Fx17", " MDA Display.",
       "0Fx13", false},
      {CpuClass::cpu80386, VideoAdapter::adapterHerculesPlus, DisplayType::displayMda,
       " Intel 80386 or better.", " HERCULES+ Adapter.", "0Ax1 0Fx18", " MDA Display.",
       "0Fx13", false},
      {CpuClass::cpu80386, VideoAdapter::adapterInColor, DisplayType::displayEgaColor,
       " Intel 80386 or better.", " IN COLOR Adapter.", "0Ax1 0Cx17", " EGA Color Display.",
       "0Cx19", false},
  };
  for (const Case& c : cases) {
    FakeProbe probe;
    probe.cpu = c.cpu;
    probe.adapter = c.adapter;
    probe.display = c.display;
    std::vector<Line> lines = reportLines(probe, c.suitable);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1].text, c.cpuLine);
    EXPECT_EQ(lines[3].text, c.adapterLine);
    EXPECT_EQ(lines[3].attrs, c.adapterAttrs) << c.adapterLine;
    EXPECT_EQ(lines[4].text, c.displayLine);
    EXPECT_EQ(lines[4].attrs, c.displayAttrs) << c.adapterLine;
    // Seven lines make the report without a mouse; a refusal adds the Russian line and the English
    // one.
    EXPECT_EQ(lines.size(), c.suitable ? 7u : 9u);
  }
}

TEST(StartupReport, RefusalFillsALineAndWrapsToTheEnglishOne) {
  HeadlessBackend backend;
  Console console(backend);
  FakeProbe probe;
  probe.adapter = VideoAdapter::adapterMda;
  probe.display = DisplayType::displayMda;
  HardwareInfo info;
  detectVideo(probe, info);
  ASSERT_FALSE(reportHardware(console, probe, info));
  const ScreenCells& screen = console.state().screen;
  // The report ends on row 10 with the mouse line; two line ends, then the refusal.
  EXPECT_EQ(trimmed(rowText(screen, 10)), " No mouse present.");
  // The Russian sentence is exactly 80 characters, so writing its last one already takes the
  // cursor to row 13. A line end between the sentences would leave an empty row there.
  EXPECT_EQ(rowText(screen, 12),
            "Для работы данного програмного продукта необходим как минимум CGA - видоадаптер!");
  EXPECT_EQ(rowAttrs(screen, 12), "0Cx80");
  EXPECT_EQ(trimmed(rowText(screen, 13)), "This application requires as minimum CGA VideoAdapter!");
  EXPECT_EQ(console.cursorRow(), 13);
  // The English sentence has 54 characters and no line end after it, so the cursor stays on its
  // row.
  EXPECT_EQ(console.cursorColumn(), 54);
}

}  // namespace
}  // namespace tivelka
