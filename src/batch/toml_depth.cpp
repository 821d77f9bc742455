#include "batch/toml_depth.h"

namespace tivelka {
namespace {

class DepthScan {
 public:
  DepthScan(std::string_view text, std::size_t nestingLimit)
      : text_(text), nestingLimit_(nestingLimit) {}

  std::optional<TomlDepthProblem> run() {
    if (startsHere("\xEF\xBB\xBF")) at_ = 3;  // a byte order mark, which the parser skips
    while (!problem_ && at_ < text_.size()) step(text_[at_]);
    return problem_;
  }

 private:
  void step(char c) {
    switch (c) {
      case '#': return skipComment();
      case '"':
      case '\'': return skipString(c);
      case ' ':
      case '\t': inWord_ = false; return advance();
      case '.': return dot();
      case '[':
      case '{': return open();
      case ']':
      case '}':
        endRun();
        if (nesting_ > 0) --nesting_;
        return advance();
      case '=':
      case ',':
      case '\r':
      case '\n': endRun(); return advance();
      default:
        if (!inWord_) partBegins();
        inWord_ = true;
        return advance();
    }
  }

  // Moves past one byte; a column is a character, so a UTF-8 continuation byte
  // takes none.
  void advance() {
    char c = text_[at_++];
    if (c == '\n') {
      position_ = {position_.line + 1, 1};
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++position_.column;
    }
  }

  void advance(std::size_t bytes) {
    for (std::size_t i = 0; i < bytes && at_ < text_.size(); ++i) advance();
  }

  bool startsHere(std::string_view what) const { return text_.substr(at_, what.size()) == what; }

  void endRun() {
    parts_ = 0;
    afterDot_ = false;
    inWord_ = false;
  }

  // A word or a quoted key begins: the next part of the run after a dot, or a run
  // of its own.
  void partBegins() {
    if (afterDot_ && parts_ > 0) {
      ++parts_;
    } else {
      parts_ = 1;
      runStart_ = position_;
    }
    afterDot_ = false;
    if (parts_ > kTomlKeyPartLimit)
      fail(runStart_, "в ключе больше " + std::to_string(kTomlKeyPartLimit) +
                          " частей, разделённых точками");
  }

  void dot() {
    if (parts_ == 0) {  // an empty first part
      parts_ = 1;
      runStart_ = position_;
    }
    afterDot_ = true;
    inWord_ = false;
    advance();
  }

  void open() {
    endRun();
    if (++nesting_ > nestingLimit_)
      fail(position_, "массивы и встроенные таблицы вложены друг в друга глубже " +
                          std::to_string(nestingLimit_) + " уровней");
    advance();
  }

  void skipComment() {
    endRun();
    while (at_ < text_.size() && text_[at_] != '\n') advance();
  }

  // A string, a part of a dotted key as a word is. A one-line string ends at its
  // line's end, closed or not; a multi-line one may end in up to two quotes more.
  void skipString(char quote) {
    partBegins();
    inWord_ = false;
    const std::string three(3, quote);
    const bool multiLine = startsHere(three);
    advance(multiLine ? 3 : 1);
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '\\' && quote == '"') {
        advance(2);
      } else if (multiLine && startsHere(three)) {
        advance(3);
        for (int more = 0; more < 2 && at_ < text_.size() && text_[at_] == quote; ++more) advance();
        return;
      } else if (!multiLine && (c == quote || c == '\n')) {
        if (c == quote) advance();
        return;
      } else {
        advance();
      }
    }
  }

  void fail(SourcePosition at, std::string message) {
    if (!problem_) problem_ = TomlDepthProblem{at, std::move(message)};
  }

  std::string_view text_;
  std::size_t nestingLimit_;
  std::size_t at_ = 0;
  SourcePosition position_;
  std::size_t nesting_ = 0;
  std::size_t parts_ = 0;  // of the dotted run going on; 0 outside one
  SourcePosition runStart_;
  bool afterDot_ = false;
  bool inWord_ = false;
  std::optional<TomlDepthProblem> problem_;
};

}  // namespace

std::optional<TomlDepthProblem> tomlDepthProblem(std::string_view text, std::size_t nestingLimit) {
  return DepthScan(text, nestingLimit).run();
}

}  // namespace tivelka
