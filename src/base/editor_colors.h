#pragma once
// The source editor's colours: its nine attribute slots and the attributes it starts
// with. The editor's record keeps its own copy, which a caller may change; the colour
// scheme refers to the same table.

#include <array>
#include <cstddef>

#include "base/screen_cells.h"

namespace tivelka {

enum EditorColorSlot : size_t {
  slotFrame = 0,  // frame, change mark, status
  slotTitle = 1,
  slotText = 2,
  slotBlock = 3,
  slotScrollThumb = 4,  // scroll bar arrows and thumb
  slotScrollTrack = 5,
  slotUnused = 6,
  slotMessage = 7,
  slotExecLine = 8,
};
inline constexpr size_t kEditorColorSlots = 9;

inline constexpr std::array<TextAttr, kEditorColorSlots> kDefaultEditorColors = {
    0x1F, 0x1F, 0x1E, 0x71, 0x31, 0x31, 0x12, 0x4F, 0x20};

}  // namespace tivelka
