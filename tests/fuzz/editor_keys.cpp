// Arbitrary key scripts over arbitrary texts (up to the editor's capacity): the
// editor never crashes, and after every key its record keeps its invariants.
//
// Input: a size byte (the text is that many times 80 bytes), 64 bytes the text is
// woven from, two bytes for the cursor and the block, then two bytes per key.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screens/editor/text_editor.h"
#include "platform/headless_backend.h"
#include "shell/application.h"

namespace {

using namespace tivelka;

class MemoryClipStore : public ClipStore {
 public:
  std::optional<DosErrorCode> keep(std::string_view bytes) override {
    kept_ = bytes;
    return std::nullopt;
  }
  std::optional<DosErrorCode> fetch(std::span<char> into) override {
    if (into.size() != kept_.size()) return kErrorShortTransfer;
    std::copy(kept_.begin(), kept_.end(), into.begin());
    return std::nullopt;
  }

 private:
  std::string kept_;
};

// The text woven from the pattern: control bytes become line breaks, except TAB.
std::string textFrom(const uint8_t* pattern, size_t patternSize, size_t length) {
  std::string text;
  for (size_t i = 0; patternSize > 0 && text.size() < length; ++i) {
    const uint8_t byte = pattern[i % patternSize];
    if (byte < 0x20 && byte != '\t') {
      if (text.size() + 2 > length) break;
      text += "\r\n";
    } else {
      text += char(byte);
    }
  }
  return text + char(kEndOfText);
}

Key keyFrom(uint8_t kind, uint8_t parameter) {
  static constexpr Key kMoves[] = {keys::kUp,   keys::kDown, keys::kLeft,     keys::kRight,
                                   keys::kHome, keys::kEnd,  keys::kPgUp,     keys::kPgDn,
                                   keys::kCtrlPgUp, keys::kCtrlPgDn};
  static constexpr Key kExits[] = {keys::kF1, keys::kF2, keys::kShiftF2, keys::kF3,
                                   keys::kF9, keys::kAltX, Key{0, 0x77}, Key{0x1B, 0x01}};
  const bool shift = parameter & 0x80;
  switch (kind % 16) {
    case 6: return keys::kEnter;
    case 7: return keys::kBackspace;
    case 8: return Key{25, 0x15};
    case 9: {
      Key key = kMoves[parameter % std::size(kMoves)];
      key.shift = shift;
      if (parameter & 0x40) key.character = 0xE0;
      return key;
    }
    case 10: return shift ? keys::shifted(keys::kDel) : keys::kDel;
    case 11: return shift ? keys::shifted(keys::kIns) : keys::kIns;
    case 12: return keys::kCtrlIns;
    case 13: return keys::kCtrlDel;
    case 14: return keys::kTab;
    case 15: return kExits[parameter % std::size(kExits)];
    default: return keys::typed(uint8_t(0x20 + parameter % 0xE0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 67) return 0;
  HeadlessBackend backend;
  Application app(backend);
  TextEditor editor(app.sourceEditor, app.windows());
  MemoryClipStore store;
  editor.setClipStore(&store);
  SourceEditor& ed = app.sourceEditor;

  editor.reqSetText(textFrom(data + 1, 64, size_t(data[0]) * 80));
  editor.reqGoToOffset(size_t(data[65]) * size_t(ed.SIZE) / 256);
  ed.MARK_BEG = int32_t(size_t(data[66]) * size_t(ed.SIZE) / 256);
  ed.MARK_END = ed.MARK_BEG + data[66] * 16;
  keepBlockInText(ed);
  for (size_t at = 67; at + 1 < size; at += 2) backend.pushKey(keyFrom(data[at], data[at + 1]));

  editor.setKeyObserver([](const SourceEditor& record) {
    const std::string fault = invariantFault(record);
    if (fault.empty()) return;
    std::fprintf(stderr, "broken invariant: %s\n", fault.c_str());
    std::abort();
  });
  try {
    while (backend.keysLeft() > 0) editor.edit();
  } catch (const KeyScriptExhausted&) {
  }
  return 0;
}
