#pragma once
// Breakpoints on lines of the source text. Each is held as an anchor: the position of
// a byte of its line (at first the line's first byte). Bytes inserted at or before the
// anchor push it on, so a line break typed at the start of a marked line takes the
// mark down with the line's text; the mark goes when its line goes, that is when a
// removal takes the line from the anchor to its end and a line break before or after
// that part. A removal that leaves part of the line leaves the mark on what is left.
//
// The marks are the lines' part of the debugging record (breakpoints.h), which the
// text refers to. A mark stops a run before the first cell its line produced. The
// record keeps that cell of every line from the text's last translation, and the
// cells stand for the lines while the memory holds that translation and the text has
// not changed since: then a mark set or taken away acts at once, and a line that
// produced no cell takes no mark. Marks set while the cells do not stand are judged at
// the next translation, which drops those whose lines produced none.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/cp866.h"
#include "editor/breakpoints.h"

namespace tivelka {

struct SourceEditor;

// The first cell of `line`; none for a line that produced none or lies beyond them.
std::optional<uint8_t> cellOfLine(const LineCells& cells, int32_t line);

// What Ctrl-F8, run to the cursor and a translation say of a line without a cell.
inline constexpr std::string_view kLineWithoutCommand =
    " Эта строка не дала ни одной команды."_cp866;

// The marked lines, ascending, each once.
std::vector<int32_t> markedLines(const SourceEditor& ed);
bool isLineMarked(const SourceEditor& ed, int32_t line);

enum class LineMarkChange { set, cleared, refused };
// Sets or clears the breakpoint on `line`; refused (nothing set) when the cells stand
// and the line produced none.
LineMarkChange toggleLineBreakpoint(SourceEditor& ed, int32_t line);

// Whether the last translation's cells stand for the text as it is.
bool lineCellsStand(const SourceEditor& ed);
// The first cells of the marked lines, ascending, while the cells stand; else none.
std::vector<uint8_t> cellsOfMarkedLines(const SourceEditor& ed);
// Sets or clears the mark of the line whose first cell `cell` is, while the cells
// stand; false (nothing changed) when it is no line's first cell.
bool markLineOfCell(SourceEditor& ed, uint8_t cell, bool marked);
// The cells of a translation just made of the text as it is; the marks of lines that
// produced none go. True when any went.
bool takeLineCells(SourceEditor& ed, LineCells cells);
// Every mark and the cells go, with the text they stood on.
void dropLineBreakpoints(SourceEditor& ed);

// Called by the text's two primitive changes, before the bytes move.
void moveAnchorsForInsertion(SourceEditor& ed, int32_t position, int32_t count);
void moveAnchorsForRemoval(SourceEditor& ed, int32_t position, int32_t count);

}  // namespace tivelka
