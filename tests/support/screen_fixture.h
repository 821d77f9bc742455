#pragma once
// The screen that tests draw on: a headless back end with the application object over
// it (console, window stack), keeping the frame shown at every key wait.
//
//   struct MyTest : ::testing::Test, test::ScreenFixture {};
//   backend.typeScript("abc{Enter}");
//   ... run the code under test ...
//   EXPECT_EQ(rowText(frameAtKey(1).screen, 3), "...");

#include <cstddef>

#include "platform/headless_backend.h"
#include "shell/application.h"

namespace tivelka::test {

struct ScreenFixture {
  ScreenFixture() { backend.keepFramesAtKeyWaits(); }
  ScreenFixture(const ScreenFixture&) = delete;
  ScreenFixture& operator=(const ScreenFixture&) = delete;

  const ScreenCells& screen() const { return console.state().screen; }
  // The frame shown when key number `n` (from 0) was asked for; the wait that found
  // the script empty comes last.
  const ShownFrame& frameAtKey(std::size_t n) const { return backend.framesAtKeyWaits().at(n); }
  std::size_t keyWaits() const { return backend.framesAtKeyWaits().size(); }

  // A screen where every cell differs from its neighbours, inside a window of its own
  // with an unusual attribute, cursor place and shape: what a screen must get back.
  void fillWithDistinctCells(int left, int top, int right, int bottom) {
    for (int cell = 0; cell < kScreenCells; ++cell)
      console.state().screen[cell] =
          makeCell(static_cast<uint8_t>('0' + cell % 43), static_cast<TextAttr>(cell / 7));
    console.setWindow(left, top, right, bottom);
    console.setTextAttr(0x5C);
    console.gotoXY(9, 8);
    console.setCursorShape(0, 13);
  }

  HeadlessBackend backend;
  Application app{backend};
  Console& console = app.console;
  WindowStack& stack = app.windowStack;
  Windows windows = app.windows();
};

}  // namespace tivelka::test
