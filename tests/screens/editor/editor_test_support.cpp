/*
 * Translates between the marked UTF-8 form of the tests and the bytes of the editor's record, so
 * that a test states its start and its result in the same way. load parses a marked text and puts
 * text, cursor and block into the record; run queues a key script and edits until a key ends the
 * activation or the script runs out; markedText then writes the record back. During a run the
 * observer set by the constructor checks the invariants after each key.
 */
#include "screens/editor/editor_test_support.h"

#include "editor/cursor_moves.h"
#include "base/cp866.h"

namespace tivelka::test {

namespace {

constexpr std::string_view kCursorMark = "‸";
constexpr std::string_view kBlockBegin = "«";
constexpr std::string_view kBlockEnd = "»";
constexpr std::string_view kVisibleBlank = "·";

// Tells trailing blanks from inner ones: both blanks of "ab··" qualify, the one in "a b" does not.
bool blanksToLineEnd(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == kEndOfText) return true;
    if (text[i] != ' ') return false;
  }
  return true;
}

}  // namespace

std::string markedText(const SourceEditor& ed) {
  const std::string_view text = ed.text();
  const bool block = ed.MARK_BEG < ed.MARK_END;
  std::string out;
  for (int32_t p = 0; p < int32_t(text.size()); ++p) {
    // Marks come before the character at their offset, and before the terminator ends the loop, so
    // marks at the text's end show too. With the block end and the cursor both there, the order is
    // "»‸".
    if (block && p == ed.MARK_BEG) out += kBlockBegin;
    if (block && p == ed.MARK_END) out += kBlockEnd;
    if (p == ed.CUR_OFF) out += kCursorMark;
    const char c = text[size_t(p)];
    if (c == kEndOfText) break;
    if (c == '\r' && p + 1 < int32_t(text.size()) && text[size_t(p) + 1] == '\n') {
      out += '\n';
      // Steps over the LF, so a mark on it would not show.
      ++p;
    } else if (c == ' ' && blanksToLineEnd(text, size_t(p))) {
      out += kVisibleBlank;
    } else {
      out += cp866ToUtf8(std::string_view(&c, 1));
    }
  }
  return out;
}

std::string cursorPlace(const SourceEditor& ed) {
  return std::to_string(ed.CUR_STR) + ":" + std::to_string(ed.column());
}

MarkedText parseMarkedText(std::string_view utf8) {
  MarkedText result;
  std::string plain;
  // Marks add no bytes, so an offset is the number of bytes made so far: in "ab\n‸c" the cursor is
  // 4, as the break counts two.
  auto position = [&] { return int32_t(result.bytes.size()); };
  while (!utf8.empty()) {
    if (utf8.starts_with(kCursorMark)) {
      result.cursor = position();
      utf8.remove_prefix(kCursorMark.size());
    } else if (utf8.starts_with(kBlockBegin)) {
      result.markBeg = position();
      utf8.remove_prefix(kBlockBegin.size());
    } else if (utf8.starts_with(kBlockEnd)) {
      result.markEnd = position();
      utf8.remove_prefix(kBlockEnd.size());
    } else if (utf8.starts_with(kVisibleBlank)) {
      result.bytes += ' ';
      utf8.remove_prefix(kVisibleBlank.size());
    } else if (utf8.front() == '\n') {
      result.bytes += "\r\n";
      utf8.remove_prefix(1);
    } else {
      const Utf8Step step = decodeUtf8(utf8);
      std::string byte;
      EXPECT_TRUE(utf8ToCp866(utf8.substr(0, step.length), byte)) << "not in code page 866";
      result.bytes += byte;
      // Moves on by one byte when nothing could be decoded; otherwise the loop would not end.
      utf8.remove_prefix(step.length ? step.length : 1);
    }
  }
  result.bytes += kEndOfText;
  return result;
}

// Key names in braces other than "{CtrlY}" pass through as they are, for typeScript to read.
std::string keyScript(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    if (utf8.starts_with(kVisibleBlank)) {
      out += ' ';
      utf8.remove_prefix(kVisibleBlank.size());
    } else if (utf8.starts_with("{CtrlY}")) {
      out += '\x19';
      utf8.remove_prefix(7);
    } else {
      const Utf8Step step = decodeUtf8(utf8);
      std::string byte;
      EXPECT_TRUE(utf8ToCp866(utf8.substr(0, step.length), byte)) << "not in code page 866";
      out += byte;
      utf8.remove_prefix(step.length ? step.length : 1);
    }
  }
  return out;
}

EditorFixture::EditorFixture() {
  editor.setKeyObserver([this](const SourceEditor& record) {
    ++keysHandled;
    const std::string fault = invariantFault(record);
    if (!fault.empty()) ADD_FAILURE() << "after key " << keysHandled << ": " << fault;
  });
}

void EditorFixture::load(std::string_view markedUtf8) {
  const MarkedText marked = parseMarkedText(markedUtf8);
  clearText(ed);
  editor.reqSetText(marked.bytes);
  goToOffset(ed, marked.cursor.value_or(0));
  // Without block marks both ends are 0, an empty block.
  ed.MARK_BEG = marked.markBeg;
  ed.MARK_END = marked.markEnd;
  ASSERT_EQ(invariantFault(ed), "") << "the loaded text";
}

std::optional<EditorExitCode> EditorFixture::run(std::string_view utf8Script) {
  backend.typeScript(keyScript(utf8Script));
  try {
    return editor.edit();
  } catch (const KeyScriptExhausted&) {
    // Keys left after an exit code stay queued, and a later run goes on with them.
    return std::nullopt;
  }
}

}  // namespace tivelka::test
