// Requests of every shape within the size limit load or are refused, and what
// libxml2 would handle in more than linear time (many attributes on one
// element) is refused before it is parsed. Timings of these shapes are the
// benchmark's; here only the verdicts count.
#include <gtest/gtest.h>

#include <string>

#include "platform/settings.h"
#include "platform/xml/markup_bounds.h"
#include "platform/xml/xml_document.h"

namespace q7 {
namespace {

constexpr size_t kLimit = Settings::Xml{}.max_text_bytes;

// `open` + as many `piece`s as fit + `close`, within kLimit.
std::string Fill(const std::string& open, const std::string& piece, const std::string& close) {
  std::string text = open;
  while (text.size() + piece.size() + close.size() <= kLimit) text += piece;
  return text + close;
}

std::string ElementWithAttributes(size_t count, const std::string& prefix = "a") {
  std::string text = "<r";
  for (size_t i = 0; i < count; ++i) text += " " + prefix + std::to_string(i) + "=\"\"";
  return text + "/>";
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

bool Loads(const std::string& text) {
  XmlDocument doc(kLimit);
  return doc.LoadXml(text);
}

TEST(RequestShapes, DefaultLimitIsOneMebibyte) { EXPECT_EQ(kLimit, 1024u * 1024u); }

TEST(RequestShapes, AttributesPerElementAreBounded) {
  EXPECT_TRUE(Loads(ElementWithAttributes(kMaxAttributesPerElement)));
  EXPECT_FALSE(Loads(ElementWithAttributes(kMaxAttributesPerElement + 1)));
  EXPECT_FALSE(Loads("<r xmlns:p=\"u\"" + ElementWithAttributes(kMaxAttributesPerElement, "p:a").substr(2)))
      << "namespace declarations count as attributes";
  EXPECT_FALSE(Loads(ElementWithAttributes(kMaxAttributesPerElement + 1, "xmlns:p")));
  EXPECT_FALSE(Loads("<r>" + ElementWithAttributes(kMaxAttributesPerElement + 1) + "</r>"))
      << "on any element, not only the root";
  EXPECT_FALSE(Loads("<r v=\"a>b\" " + ElementWithAttributes(kMaxAttributesPerElement).substr(3)))
      << "a '>' in a value does not end the tag";
}

TEST(RequestShapes, OnlyRealAttributesCount) {
  const std::string many = std::string(3000, '=');
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"equals signs in a value", "<r v=\"" + many + "\" w='" + many + "'/>"},
      {"in text", "<r>" + many + "</r>"},
      {"in a comment", "<r><!-- " + many + " --></r>"},
      {"in a CDATA section", "<r><![CDATA[<x " + many + ">]]></r>"},
      {"in a processing instruction", "<r><?p " + many + "?></r>"},
      {"in a comment before the root", "<!-- > " + many + " --><r/>"},
      {"spread over many elements", Fill("<r>", "<e a=\"\" b=\"\" c=\"\"/>", "</r>")},
  };
  for (const Case& c : cases) EXPECT_TRUE(Loads(c.text)) << c.what;
}

// The worst shapes found, each filling the limit: all load (or, for nesting
// past libxml2's depth bound, are refused) in time linear in their size.
TEST(RequestShapes, WorstShapesWithinTheLimitAreAnswered) {
  std::string bounded;
  for (size_t i = 0; i < kMaxAttributesPerElement; ++i) bounded += " a" + std::to_string(i) + "=\"\"";
  struct Case {
    const char* what;
    std::string text;
    bool loads;
  } cases[] = {
      {"elements with the most attributes allowed", Fill("<r>", "<e" + bounded + "/>", "</r>"), true},
      {"empty elements", Fill("<r>", "<e/>", "</r>"), true},
      {"one long attribute value", "<r v=\"" + std::string(kLimit - 10, 'x') + "\"/>", true},
      {"namespaces declared and used", Fill("<r xmlns:p=\"u\">", "<p:e p:a=\"\"/>", "</r>"), true},
      {"character references", Fill("<r v=\"", "&#60;", "\"/>"), true},
      {"comments", Fill("<r>", "<!---->", "</r>"), true},
      {"one element's attributes, unbounded", ElementWithAttributes(90000), false},
      {"deep nesting", Repeat("<e>", kLimit / 7) + Repeat("</e>", kLimit / 7), false},
  };
  for (const Case& c : cases) {
    ASSERT_LE(c.text.size(), kLimit) << c.what;
    EXPECT_EQ(Loads(c.text), c.loads) << c.what;
  }
}

}  // namespace
}  // namespace q7
