/*
 * Builds the teachers' pages as strings of HTML. Text from outside passes through escapedText and
 * then has its special characters replaced by character references, while pieces that are already
 * HTML are joined as they are. The parameters differ in which of the two they expect, so check
 * that before passing text on. htmlPage puts the common frame round a body, and errorPage is a
 * small page made with it.
 */
#include "class/html_page.h"

#include <cstdio>

#include "base/cp866.h"
#include "base/escaped_text.h"
#include "base/source_text.h"

namespace tivelka {
namespace {

// Both kinds of quote are replaced, so the result fits inside a quoted attribute as well as
// between tags. Each input character is seen once, so the ampersand of a reference just written is
// not replaced again: "a<b" becomes "a&lt;b". Bytes of multi-byte UTF-8 characters pass unchanged,
// as all five characters are ASCII.
void appendReferenced(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
  }
}

std::string referenced(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) appendReferenced(out, c);
  return out;
}

// The class names must match those written in the markup, such as "who", "skip" and "source"
// below. In print, `!important` is needed to hide the buttons, because form.inline is more
// specific than the plain form rule.
constexpr std::string_view kStyle = R"(* { box-sizing: border-box; }
body { margin: 0; font-family: sans-serif; color: #111; background: #fff; line-height: 1.4; }
header { background: #1c3a5e; color: #fff; padding: 0.5em 1em; display: flex; gap: 1em;
         align-items: center; flex-wrap: wrap; }
header a { color: #fff; }
header .who { margin-left: auto; }
header form { display: inline; }
main { padding: 1em; max-width: 80em; }
a:focus, button:focus, input:focus, select:focus, textarea:focus { outline: 3px solid #f0a000; outline-offset: 1px; }
.skip { position: absolute; left: -100em; }
.skip:focus { left: 1em; top: 1em; background: #fff; color: #000; padding: 0.5em; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { border: 1px solid #999; padding: 0.25em 0.5em; text-align: left; vertical-align: top; }
th { background: #eee; }
td.passed { background: #c8f0c8; }
td.partly { background: #fbeeb0; }
td.none { background: #eee; color: #555; }
.error { color: #a00000; font-weight: bold; }
.note { color: #444; }
pre, .statement { background: #f6f6f6; border: 1px solid #ccc; padding: 0.5em; overflow-x: auto; }
.statement { white-space: pre-wrap; }
pre.source { font-family: monospace; }
form.inline { display: inline; }
fieldset { margin: 0.5em 0 1em; }
label { display: block; margin: 0.3em 0; }
.slips { display: flex; flex-wrap: wrap; gap: 0.5em; }
.slip { border: 1px dashed #000; padding: 0.6em; width: 18em; page-break-inside: avoid; break-inside: avoid; }
.slip .code { font-family: monospace; font-size: 1.4em; letter-spacing: 0.05em; }
@media print {
  header, form, .noprint, .skip { display: none !important; }
  main { padding: 0; max-width: none; }
  td.passed, td.partly, td.none { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

}  // namespace

// References are put in last, so that they also cover whatever escapedText writes.
std::string html(std::string_view outsideText) { return referenced(escapedText(outsideText)); }

// Keeps line breaks and tabs and passes only the text between them through html(). An empty last
// line is allowed for: after "a\n" the start equals the size, substr gives an empty piece and the
// loop ends at the break.
std::string htmlLines(std::string_view outsideText) {
  std::string out;
  std::size_t start = 0;
  while (start <= outsideText.size()) {
    std::size_t end = outsideText.find('\n', start);
    std::string_view line = outsideText.substr(start, end == std::string_view::npos ? end : end - start);
    // A tab stays a tab: split the line at them and escape the pieces.
    std::size_t piece = 0;
    // The equality lets a line that ends in a tab finish with an empty piece.
    while (piece <= line.size()) {
      std::size_t tab = line.find('\t', piece);
      out += html(line.substr(piece, tab == std::string_view::npos ? tab : tab - piece));
      if (tab == std::string_view::npos) break;
      out += '\t';
      piece = tab + 1;
    }
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

// Skips escapedText, so control characters, tabs and line breaks come through as they are.
std::string htmlReferenced(std::string_view text) { return referenced(text); }

// Lists the text up to the first kEndOfText, or all of it without one, numbering lines from 1.
// Lines end only at CR LF, and a final CR LF adds no empty row: "A\r\nB\r\n" gives "   1  A" and "
// 2  B".
std::string sourceListing(std::string_view cp866Text) {
  std::string_view text = cp866Text.substr(0, cp866Text.find(kEndOfText));
  std::string rows = "<pre class=\"source\">";
  std::size_t number = 1;
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    std::string line(text.substr(0, end));
    // A tab becomes a single space, not a jump to a tab stop, so the line keeps its number of
    // characters.
    for (char& c : line)
      if (c == '\t') c = ' ';
    char label[16];
    std::snprintf(label, sizeof label, "%4zu  ", number++);
    rows += label + referenced(cp866ToUtf8(line)) + "\n";
    // A last line without CR LF takes all that is left, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
  }
  return rows + "</pre>\n";
}

// Only referenced, as the browser turns the references back and so returns the token exactly.
std::string formTokenField(const std::string& formToken) {
  return "<input type=\"hidden\" name=\"form-token\" value=\"" + referenced(formToken) + "\">";
}

// `action` is plain text and is referenced here; `label` and `hiddenFields` go in as HTML, so the
// caller must already have escaped any outside text in them.
std::string postButton(const std::string& action, const std::string& label,
                       const std::string& formToken, const std::string& hiddenFields) {
  return "<form class=\"inline\" method=\"post\" action=\"" + referenced(action) + "\">" +
         formTokenField(formToken) + hiddenFields + "<button type=\"submit\">" + label +
         "</button></form>";
}

// `title` and `body` are inserted as HTML, the title twice, so outside text in either must have
// gone through html() first. The teacher's name is escaped here.
std::string htmlPage(const std::string& title, const std::string& body, const PageFrame& frame) {
  std::string page =
      "<!doctype html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" + title + " - Тивелька</title>\n"
      "<link rel=\"stylesheet\" href=\"/teacher/style.css\">\n</head>\n<body>\n"
      "<a class=\"skip\" href=\"#main\">К содержанию</a>\n<header>\n"
      "<a href=\"/teacher/\">Тивелька: классы</a>\n";
  // An empty name stands for nobody signed in: the header then has no sign-out button, and the
  // form token goes unused.
  if (!frame.teacherName.empty())
    page += "<span class=\"who\">" + html(frame.teacherName) + "</span>\n" +
            postButton("/teacher/sign-out", "Выйти", frame.formToken) + "\n";
  page += "</header>\n<main id=\"main\">\n<h1>" + title + "</h1>\n" + body + "</main>\n</body>\n</html>\n";
  return page;
}

// Takes the message as plain text and escapes it. The empty frame means that no session is needed
// to show an error.
std::string errorPage(int status, const std::string& message) {
  return htmlPage("Ошибка " + std::to_string(status),
                  "<p class=\"error\">" + html(message) + "</p>\n"
                  "<p><a href=\"/teacher/\">К списку классов</a></p>\n",
                  {});
}

// The view is of a constant, so it stays valid as long as the program runs.
std::string_view pageStyle() { return kStyle; }

}  // namespace tivelka
