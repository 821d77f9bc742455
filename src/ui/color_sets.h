#pragma once
// The colour scheme: one short constant table of text attributes per kind of window,
// read by role index.

#include <cstddef>
#include <span>

#include "base/screen_cells.h"

namespace tivelka {

inline constexpr TextAttr kPlainAttr = 0x07;   // light grey on black
inline constexpr TextAttr kShadowAttr = 0x07;  // the shadow of most windows

// A view of a colour table. An index past its end reads as the plain attribute, so a
// wrong role shows in grey instead of reading foreign memory.
class ColorSet {
 public:
  constexpr ColorSet(std::span<const TextAttr> attrs) : attrs_(attrs) {}

  constexpr TextAttr operator[](size_t role) const {
    return role < attrs_.size() ? attrs_[role] : kPlainAttr;
  }
  // The set from `first` on, as the scroll bars, gauges and buttons take it.
  constexpr ColorSet from(size_t first) const {
    return ColorSet(first < attrs_.size() ? attrs_.subspan(first) : std::span<const TextAttr>());
  }
  constexpr size_t size() const { return attrs_.size(); }

 private:
  std::span<const TextAttr> attrs_;
};

namespace colour_tables {
inline constexpr TextAttr kDialog[] = {0x7F, 0x7F, 0x70, 0x1F, 0x2F, 0x12, 0x30,
                                       0x2F, 0x3E, 0x13, 0x13, 0x31, 0x13, 0x20,
                                       0x2E, 0x1F, 0x1B, 0x70, 0x7E, 0x7F, 0x7E};
inline constexpr TextAttr kMenuBar[] = {0x70, 0x20, 0x74, 0x24};
inline constexpr TextAttr kMenu[] = {0x70, 0x70, 0x74, 0x78, 0x78, 0x20, 0x24};
inline constexpr TextAttr kWarning[] = {0x7F, 0x70, 0x07, 0x70, 0x20, 0x1E};
inline constexpr TextAttr kNumberError[] = {0x40, 0x4F, 0x07};
inline constexpr TextAttr kMemoryEditor[] = {0x81, 0x8E, 0x87, 0x8E, 0x8F};
inline constexpr TextAttr kDisplayBoard[] = {0x84, 0x8E, 0x87, 0x87};
inline constexpr TextAttr kEditor[] = {0x1F, 0x1F, 0x1E, 0x71, 0x31, 0x31, 0x12, 0x4F, 0x20};
inline constexpr TextAttr kHelp[] = {0x7F, 0x7F, 0x07, 0x13, 0x13, 0x70, 0x7E, 0x74, 0x7A, 0x7F};
inline constexpr TextAttr kCompileInfo[] = {0x7F, 0x70, 0x7E, 0x70, 0x00};
inline constexpr TextAttr kProcessorWindow[] = {0x2F, 0x20, 0x2F};
inline constexpr TextAttr kRunResult[] = {0x7F, 0x70, 0x74, 0x7E, 0x7A};
inline constexpr TextAttr kRunStatus[] = {0x70, 0x70};
inline constexpr TextAttr kBreakpoint[] = {0x5F, 0x5F};
}  // namespace colour_tables

// File dialogs, directories window, About box, number-entry dialog. 0 frame and the
// About and directories titles, 1 file dialog title, 2 body, 3 input field, 4 input
// field all selected, 5 input field end marks, 6 file list, 7 selected entry with
// focus, 8 without focus, 9 list scroll bar arrows and thumb, 10 its track, 11 list
// column separator, 12 file information lines, 13-16 buttons (text, hot letter,
// focused text, focused hot letter), 17 label, 18 label hot letter, 19 focused
// label, 20 focused label hot letter.
inline constexpr ColorSet DialogColors{colour_tables::kDialog};
inline constexpr size_t kDialogButtonColors = 13;  // buttons take the set from here
// Menu bar and status line: 0 text, 1 highlighted item, 2 hot letter, 3 hot letter
// in the highlighted item.
inline constexpr ColorSet MenuBarColors{colour_tables::kMenuBar};
// Pull-down menus: 0 frame and margins, 1 item, 2 hot letter, 3 disabled item,
// 4 its hot letter, 5 selected item, 6 its hot letter.
inline constexpr ColorSet MenuColors{colour_tables::kMenu};
// Warning box: 0 frame, 1 title, 2 shadow, 3 body and button row, 4 button,
// 5 selected button.
inline constexpr ColorSet WarningColors{colour_tables::kWarning};
// Number message box: 0 frame, 1 text, 2 unused.
inline constexpr ColorSet NumberErrorColors{colour_tables::kNumberError};
inline constexpr ColorSet MemoryEditorColors{colour_tables::kMemoryEditor};
// Display board: 0 frame, 1 title, 2 board text.
inline constexpr ColorSet DisplayBoardColors{colour_tables::kDisplayBoard};
inline constexpr ColorSet EditorColors{colour_tables::kEditor};
// Help pages; 2 is their shadow.
inline constexpr ColorSet HelpColors{colour_tables::kHelp};
// Compilation information box: 0 frame, title and closing prompt, 1 body, 2 success
// line, 3 and 4 the gauge.
inline constexpr ColorSet CompileInfoColors{colour_tables::kCompileInfo};
inline constexpr ColorSet ProcessorWindowColors{colour_tables::kProcessorWindow};
// Run-result information box: 0 frame, 1 title and body, 2 error heading, 3 error
// detail, 4 success line.
inline constexpr ColorSet RunResultColors{colour_tables::kRunResult};
inline constexpr ColorSet RunStatusColors{colour_tables::kRunStatus};
// Breakpoints, in a colour no other role uses: 0 a marked line's row in the text
// editor, 1 a marked cell's address in the code editor.
inline constexpr ColorSet BreakpointColors{colour_tables::kBreakpoint};

// The DOS error box uses no set.
inline constexpr TextAttr kDosErrorFrameAttr = 0x40;
inline constexpr TextAttr kDosErrorTextAttr = 0x4F;

}  // namespace tivelka
