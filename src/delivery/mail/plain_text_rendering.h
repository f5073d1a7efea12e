#pragma once
// The plain-text alternative of an HTML mail: what its reader sees, without
// markup, for mail clients that show no HTML and for filters that read text.
//
// The rendering is made for the documents the alert sends (a title, a date
// paragraph and one table whose first row holds the labels) and stays sound
// for any HTML:
// - the text of head, title, style and script elements and of comments is
//   left out; tags never show;
// - runs of white space become one blank, as a browser shows them; character
//   references (&amp; &lt; &gt; &quot; &apos; &nbsp; and numeric ones) become
//   their characters, so "&lt;b&gt;" reads "<b>";
// - p, div, br, li, headings and table rows each end a line; lines are trimmed
//   and empty lines dropped; a table starts after an empty line;
// - the first row of a table gives the labels; each later row becomes one line
//   "label: value | label: value | ..." (a cell without a label shows its value
//   alone); a table that has only the label row shows the labels as one line
//   "label | label | ...". Nested tables read as one table.
#include <string>
#include <string_view>

namespace q7 {

// The text of `html` (UTF-8; a byte that starts no valid character reads as
// U+FFFD) in UTF-8, every line ended by CRLF.
std::string PlainTextOfHtml(std::string_view html);

}  // namespace q7
