/*
 * Keeps the marked block and the clipboard in step with the text. Cursor moves are bracketed by
 * `selectBeforeMove` and `selectAfterMove`, edits by `blockBeforeEdit` and `blockAfterEdit`; the
 * first of each pair leaves a note in `ed.block` that the second reads, so they must be called in
 * that order around one change. Copying puts a short block in memory and a longer one in the
 * `ClipStore`, and pasting reads from whichever `CLIP_ON_DISK` names.
 */
#include "editor/block_commands.h"

#include <algorithm>
#include <cstring>

#include "editor/cursor_moves.h"

namespace tivelka {

namespace {

int32_t trailingBlanks(const SourceEditor& ed) {
  int32_t k = 0;
  while (k < ed.CUR_STR_LENGTH && ed.TEXT_BUF[ed.lineEnd() - 1 - k] == kBlank) ++k;
  return k;
}

// The growth of the text if the clipboard were pasted at the cursor now: the line is
// first trimmed, then padded to the cursor column.
int32_t pasteGrowth(const SourceEditor& ed) {
  // For "ab" with two trailing blanks, the cursor at column 6 and 3 bytes to paste: 2 are trimmed,
  // 4 blanks pad from column 2 to 6, and the growth is 4 + 3 - 2 = 5.
  const int32_t trimmed = trailingBlanks(ed);
  const int32_t endAfterTrim = ed.lineEnd() - trimmed;
  const int32_t cursorAfterTrim = std::min(ed.CUR_OFF, endAfterTrim);
  const int32_t pad = std::max(0, ed.CUR_STR_OFF + ed.column() - cursorAfterTrim);
  return pad + ed.clip.CLIP_SIZE - trimmed;
}

// How many of `count` bytes removed at `removedAt` lay in [start, start + length).
int32_t overlap(int32_t removedAt, int32_t count, int32_t start, int32_t length) {
  // Ranges that do not meet give a negative difference, hence the 0.
  return std::max(0, std::min(removedAt + count, start + length) - std::max(removedAt, start));
}

}  // namespace

void selectBeforeMove(SourceEditor& ed, bool shiftHeld) {
  if (!shiftHeld) return;
  // In an empty block at the cursor both marks match; the end is then the one that follows.
  if (ed.CUR_OFF == ed.MARK_END) {
    ed.block.MARK_FOLLOWS = MarkFollows::markEnd;
  } else if (ed.CUR_OFF == ed.MARK_BEG) {
    ed.block.MARK_FOLLOWS = MarkFollows::markBeg;
  } else {
    ed.MARK_BEG = ed.MARK_END = ed.CUR_OFF;
    ed.block.MARK_FOLLOWS = MarkFollows::markEnd;
  }
}

void selectAfterMove(SourceEditor& ed, bool shiftHeld) {
  if (!shiftHeld) return;
  (ed.block.MARK_FOLLOWS == MarkFollows::markEnd ? ed.MARK_END : ed.MARK_BEG) = ed.CUR_OFF;
  // The cursor may cross the fixed mark: [10, 14) with its end moved to 7 becomes [7, 10).
  // MARK_FOLLOWS is stale after the swap, but the next `selectBeforeMove` finds the cursor at
  // MARK_BEG and sets it anew.
  if (ed.MARK_BEG > ed.MARK_END) std::swap(ed.MARK_BEG, ed.MARK_END);
  ed.draw.text = true;
}

void blockBeforeEdit(SourceEditor& ed) {
  BlockState& block = ed.block;
  block.EDIT_SIZE = ed.SIZE;
  if (ed.MARK_BEG == ed.MARK_END) {
    block.EDIT_PLACE = EditPlace::none;
  } else if (ed.CUR_OFF < ed.MARK_BEG) {
    // A cursor on MARK_BEG is inside, so text typed there joins the block; on MARK_END it is
    // after, and the block stays as it is.
    block.EDIT_PLACE = EditPlace::before;
  } else if (ed.CUR_OFF > ed.MARK_END - 1) {
    block.EDIT_PLACE = EditPlace::after;
  } else {
    block.EDIT_PLACE = EditPlace::inside;
  }
}

void blockAfterEdit(SourceEditor& ed) {
  // Negative when the edit removed more than it added.
  const int32_t d = ed.SIZE - ed.block.EDIT_SIZE;
  switch (ed.block.EDIT_PLACE) {
    case EditPlace::before:
      ed.MARK_BEG += d;
      ed.MARK_END += d;
      break;
    case EditPlace::inside: ed.MARK_END += d; break;
    case EditPlace::after:
    case EditPlace::none: break;
  }
  keepBlockInText(ed);
}

bool copyBlock(SourceEditor& ed, ClipStore& store, ErrorReport& report) {
  Clipboard& clip = ed.clip;
  clip.PASTE_SELECTS = false;
  const int32_t n = ed.MARK_END - ed.MARK_BEG;
  // Counts as success, so `cutBlock` goes on to `deleteBlock`, which finds nothing to remove.
  if (n <= 0) return true;
  const char* from = ed.TEXT_BUF.data() + ed.MARK_BEG;
  if (n <= kClipMemoryCapacity) {
    std::memcpy(clip.CLIP_DATA.data(), from, size_t(n));
    clip.CLIP_SIZE = n;
    clip.CLIP_ON_DISK = false;
    return true;
  }
  if (std::optional<DosErrorCode> error = store.keep({from, size_t(n)})) {
    // With size 0 a later paste returns at once instead of asking the store for a block it did not
    // keep.
    clip.CLIP_SIZE = 0;
    clip.CLIP_ON_DISK = false;
    report.showDosError(*error);
    return false;
  }
  clip.CLIP_SIZE = n;
  clip.CLIP_ON_DISK = true;
  return true;
}

void deleteBlock(SourceEditor& ed) {
  keepBlockInText(ed);
  if (ed.MARK_BEG == ed.MARK_END) return;
  ed.CHANGED = kChangedAll;
  goToOffset(ed, ed.MARK_BEG);
  removeBytes(ed, ed.MARK_BEG, ed.MARK_END - ed.MARK_BEG, false);
  ed.MARK_END = ed.MARK_BEG;
  recountText(ed);
  // Line, column and view are worked out again from the text as it is after the removal.
  goToOffset(ed, ed.MARK_BEG);
}

void cutBlock(SourceEditor& ed, ClipStore& store, ErrorReport& report) {
  if (!copyBlock(ed, store, report)) return;
  deleteBlock(ed);
  // Must follow `copyBlock`, which clears the flag.
  ed.clip.PASTE_SELECTS = true;
}

void pasteClip(SourceEditor& ed, ClipStore& store, ErrorReport& report) {
  Clipboard& clip = ed.clip;
  if (clip.CLIP_SIZE <= 0) return;
  // Checked before the first change, so a refused paste leaves the text untouched.
  if (!fitsInBuffer(ed, pasteGrowth(ed))) {
    report.showDosError(kErrorSourceTooLong);
    return;
  }
  // Comes before the trimming and padding so that their size changes count in the block's shift
  // too.
  blockBeforeEdit(ed);
  trimLine(ed);
  padToCursor(ed);
  const int32_t start = ed.CUR_OFF;
  insertGap(ed, start, clip.CLIP_SIZE, kBlank);
  ed.CHANGED = kChangedAll;
  std::optional<DosErrorCode> failure;
  if (clip.CLIP_ON_DISK) {
    // The store writes straight into the gap; on failure the gap is taken out again.
    failure = store.fetch({ed.TEXT_BUF.data() + start, size_t(clip.CLIP_SIZE)});
    if (failure) removeBytes(ed, start, clip.CLIP_SIZE, false);
  } else {
    std::memcpy(ed.TEXT_BUF.data() + start, clip.CLIP_DATA.data(), size_t(clip.CLIP_SIZE));
  }
  recountText(ed);
  const int32_t trimmed = trimLine(ed);
  // Pasted blanks that end up at the line's end are trimmed and must not be selected: 4 bytes
  // pasted at 20, the last 2 trimmed, select [20, 22).
  const int32_t trimmedFromPaste = failure ? 0 : overlap(ed.lineEnd(), trimmed, start, clip.CLIP_SIZE);
  blockAfterEdit(ed);
  if (failure) {
    report.showDosError(*failure);
  } else if (clip.PASTE_SELECTS) {
    // Follows `blockAfterEdit`, which would otherwise shift these new marks.
    ed.MARK_BEG = ed.CUR_OFF;
    ed.MARK_END = ed.CUR_OFF + clip.CLIP_SIZE - trimmedFromPaste;
    keepBlockInText(ed);
  }
}

}  // namespace tivelka
