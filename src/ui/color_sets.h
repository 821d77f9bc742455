#pragma once
// The colour scheme: one short constant table of text attributes per kind of window,
// read by role index.

#include <cstddef>
#include <span>

#include "base/editor_colors.h"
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

namespace color_tables {
inline constexpr TextAttr kDialog[] = {0x7F, 0x7F, 0x70, 0x1F, 0x2F, 0x12, 0x30,
                                       0x2F, 0x3E, 0x13, 0x13, 0x31, 0x13, 0x20,
                                       0x2E, 0x1F, 0x1B, 0x70, 0x7E, 0x7F, 0x7E};
inline constexpr TextAttr kMenuBar[] = {0x70, 0x20, 0x74, 0x24};
inline constexpr TextAttr kMenu[] = {0x70, 0x70, 0x74, 0x78, 0x78, 0x20, 0x24};
inline constexpr TextAttr kWarning[] = {0x7F, 0x70, 0x07, 0x70, 0x20, 0x1E};
inline constexpr TextAttr kNumberError[] = {0x40, 0x4F, 0x07};
inline constexpr TextAttr kMemoryEditor[] = {0x81, 0x8E, 0x87, 0x8E, 0x8F};
inline constexpr TextAttr kDisplayBoard[] = {0x84, 0x8E, 0x87, 0x87};
inline constexpr TextAttr kHelp[] = {0x7F, 0x7F, 0x07, 0x13, 0x13, 0x70, 0x7E, 0x74, 0x7A, 0x7F};
inline constexpr TextAttr kCompileInfo[] = {0x7F, 0x70, 0x7E, 0x70, 0x00};
inline constexpr TextAttr kProcessorWindow[] = {0x2F, 0x20, 0x2F};
inline constexpr TextAttr kRunResult[] = {0x7F, 0x70, 0x74, 0x7E, 0x7A};
inline constexpr TextAttr kRunStatus[] = {0x70, 0x70};
inline constexpr TextAttr kBreakpoint[] = {0x5F, 0x5F};
}  // namespace color_tables

// Each set's roles are named beside it. Scroll bars, gauges and buttons take the part
// of a set from their first role on, and have roles of their own within it.

// Scroll bar part of a set.
enum ScrollBarRole : size_t { scrollBarArrows = 0, scrollBarTrack = 1 };  // arrows and thumb
// Gauge part of a set.
enum GaugeRole : size_t { gaugeEmpty = 0, gaugeFilled = 1 };
// Button part of a set.
enum ButtonRole : size_t { buttonText = 0, buttonHot = 1, buttonFocused = 2, buttonFocusedHot = 3 };

// File dialogs, directories window, About box, number-entry dialog.
enum DialogRole : size_t {
  dialogFrame = 0,  // also the About and directories titles
  dialogTitle = 1,  // the file dialog title
  dialogBody = 2,
  dialogField = 3,
  dialogFieldSelected = 4,  // the input field all selected
  dialogFieldEnds = 5,      // the input field end marks
  dialogList = 6,
  dialogSelectedWithFocus = 7,
  dialogSelected = 8,   // the selected entry without focus
  dialogScrollBar = 9,  // the list scroll bar: arrows and thumb, then track
  dialogListSeparator = 11,
  dialogInformation = 12,  // the file information lines
  dialogButtons = 13,      // text, hot letter, focused text, focused hot letter
  dialogLabel = 17,
  dialogLabelHot = 18,
  dialogActiveLabel = 19,
  dialogActiveLabelHot = 20,
};
inline constexpr ColorSet DialogColors{color_tables::kDialog};

// Menu bar and status line.
enum MenuBarRole : size_t { barText = 0, barHighlight = 1, barHot = 2, barHotHighlight = 3 };
inline constexpr ColorSet MenuBarColors{color_tables::kMenuBar};

// Pull-down menus.
enum MenuRole : size_t {
  menuOutside = 0,  // frame and margins
  menuItem = 1,
  menuHot = 2,
  menuDisabled = 3,
  menuDisabledHot = 4,
  menuSelected = 5,
  menuSelectedHot = 6,
};
inline constexpr ColorSet MenuColors{color_tables::kMenu};

// Warning box.
enum WarningRole : size_t {
  warningFrame = 0,
  warningTitle = 1,
  warningShadow = 2,
  warningBody = 3,  // also the button row
  warningButton = 4,
  warningCurrentButton = 5,
};
inline constexpr ColorSet WarningColors{color_tables::kWarning};

// Number message box; its third attribute is unused.
enum NumberErrorRole : size_t { numberErrorFrame = 0, numberErrorText = 1 };
inline constexpr ColorSet NumberErrorColors{color_tables::kNumberError};

// Memory editor window and popup.
enum MemoryRole : size_t {
  memoryFrame = 0,
  memoryTitle = 1,
  memoryBody = 2,
  memoryAddress = 3,
  memoryValue = 4,
};
inline constexpr ColorSet MemoryEditorColors{color_tables::kMemoryEditor};

// Display board; its fourth attribute is unused.
enum BoardRole : size_t { boardFrame = 0, boardTitle = 1, boardText = 2 };
inline constexpr ColorSet DisplayBoardColors{color_tables::kDisplayBoard};

// The source editor's starting colours; its roles are `EditorColorSlot`.
inline constexpr ColorSet EditorColors{kDefaultEditorColors};

// Help pages.
enum HelpColorSlot : size_t {
  helpSlotFrame = 0,
  helpSlotTitle = 1,
  helpSlotShadow = 2,
  helpSlotScrollBar = 3,  // arrows and thumb, then track
  helpSlotText = 5,       // "~0"; "~1" to "~4" are the slots after it
};
inline constexpr ColorSet HelpColors{color_tables::kHelp};

// Compilation information box.
enum InfoBoxRole : size_t {
  infoFrame = 0,  // also the title and the closing prompt
  infoBody = 1,
  infoSuccess = 2,
  infoGauge = 3,  // empty, then filled
};
inline constexpr ColorSet CompileInfoColors{color_tables::kCompileInfo};

// Processor window and the run message beside it.
enum ProcessorRole : size_t { processorFrame = 0, processorValues = 1, processorMessage = 2 };
inline constexpr ColorSet ProcessorWindowColors{color_tables::kProcessorWindow};

// Run-result information box.
enum ResultRole : size_t {
  resultFrame = 0,  // also the title and the closing prompt
  resultBody = 1,
  resultErrorHeading = 2,
  resultErrorDetail = 3,
  resultSuccess = 4,
};
inline constexpr ColorSet RunResultColors{color_tables::kRunResult};

// The memory cell the step run stops on.
enum RunStatusRole : size_t { runStatusAddress = 0, runStatusValue = 1 };
inline constexpr ColorSet RunStatusColors{color_tables::kRunStatus};
// Breakpoints, in a colour no other role uses: 0 a marked line's row in the text
// editor, 1 a marked cell's address in the code editor.
inline constexpr ColorSet BreakpointColors{color_tables::kBreakpoint};

// The DOS error box uses no set.
inline constexpr TextAttr kDosErrorFrameAttr = 0x40;
inline constexpr TextAttr kDosErrorTextAttr = 0x4F;

}  // namespace tivelka
