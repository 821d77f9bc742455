#pragma once
// The teachers' pages as HTML: escaping of every outside text, and the frame every
// page shares (the title, the teacher's name with the sign-out button, the links to
// the classes, the style sheet). The pages carry no script at all and need none; the
// Content-Security-Policy they are sent with (class/class_site.h) allows none.

#include <string>
#include <string_view>

namespace tivelka {

// Outside text (a name, a title, a reason) for HTML text or a quoted attribute: shown
// escaped as everywhere (base/escaped_text.h: controls and malformed bytes made
// visible), then & < > " ' as character references.
std::string html(std::string_view outsideText);
// A text of several lines (a statement): each line shown as `html` does, tabs kept,
// the lines joined by LF for a <pre> or a pre-wrapped block.
std::string htmlLines(std::string_view outsideText);

// Text the program made itself, or a source's glyphs (each byte of code page 866 as
// the character it shows): only & < > " ' become character references.
std::string htmlReferenced(std::string_view text);

// A source text of code page 866 as the text editor shows it, a line a row with its
// number: each byte the glyph it shows, a tab one blank, up to the end-of-text byte.
std::string sourceListing(std::string_view cp866Text);

// The hidden field of the token against cross-site forms.
std::string formTokenField(const std::string& formToken);

// A button that posts a form of its own (sign-out, open, close, regrade).
std::string postButton(const std::string& action, const std::string& label,
                       const std::string& formToken, const std::string& hiddenFields = "");

struct PageFrame {
  std::string teacherName;  // empty on the sign-in page
  std::string formToken;
};

// The whole page: the head, the frame's header and `body` in <main>.
std::string htmlPage(const std::string& title, const std::string& body, const PageFrame& frame);

// The page of an error: what is wrong, in Russian, and the way back.
std::string errorPage(int status, const std::string& message);

// The style sheet of the pages (screen and print).
std::string_view pageStyle();

}  // namespace tivelka
