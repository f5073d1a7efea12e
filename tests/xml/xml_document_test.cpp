/*
 * Pins down how XmlDocument and XmlNode take in requests and write results. Loading is tested with
 * a table of texts that must be accepted or refused, followed by tests of size, encoding,
 * reloading and libxml2's global state. Path selection runs against one request laid out so that
 * wrong matches show. The last group builds documents from elements, serialises them and reads
 * them back. Faults of the caller are expected as Error numbers, whereas bad input is expected as
 * a false result and an empty document.
 */
#include "platform/xml/xml_document.h"

#include <gtest/gtest.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/error.h"

namespace q7 {
namespace {

// Returns 0 when the call raises nothing, so a missing error shows up as a mismatch with the
// expected number. Exceptions other than Error pass through.
int32_t ErrorNumberOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Nine levels of entities, each made of ten references to the level below; the first refers to
// plain `lol`. Expanding &lol9; would give 10^9 copies of "lol", about 3 GB, from a text of less
// than a kilobyte.
std::string BillionLaughs() {
  std::string text = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    text += "<!ENTITY lol" + std::to_string(i) + " \"" +
            Repeat("&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";", 10) + "\">";
  }
  return text + "]><lolz>&lol9;</lolz>";
}

// One entity without nesting, repeated in an attribute and in the content: 20,000 references to
// 50,000 characters make 10^9 characters in each place, from about 250 KB of text. A bound on
// nesting depth alone would not catch it.
std::string QuadraticBlowUp() {
  return "<!DOCTYPE r [<!ENTITY big \"" + Repeat("x", 50000) + "\">]><r a=\"" +
         Repeat("&big;", 20000) + "\">" + Repeat("&big;", 20000) + "</r>";
}

// 4,000 attribute defaults applied to each of 4,000 elements: over a
// minute of libxml2's time, were it ever to see the text.
std::string AttributeDefaultsTimesElements() {
  std::string text = "<!DOCTYPE r [";
  for (int i = 0; i < 4000; ++i) text += "<!ATTLIST e a" + std::to_string(i) + " CDATA \"x\">";
  return text + "]><r>" + Repeat("<e/>", 4000) + "</r>";
}

// A file that a parse reaching beyond its text would read.
class SecretFile {
 public:
  // The process id in the name keeps test processes running side by side from deleting each
  // other's file.
  SecretFile()
      : path_(std::filesystem::temp_directory_path() /
              ("q7_xml_secret_" + std::to_string(getpid()) + ".txt")) {
    std::ofstream(path_) << "SECRET";
  }
  ~SecretFile() { std::filesystem::remove(path_); }
  std::string Url() const { return "file://" + path_.string(); }

 private:
  std::filesystem::path path_;
};

// `label` also becomes the name of the test, so it must be unique and made of letters, digits and
// underscores. `text` is a function so that the very large inputs are built when their case runs,
// not when the table is set up.
struct LoadCase {
  const char* label;
  std::function<std::string()> text;
  bool wellFormed;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }

class LoadXmlTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadXmlTest, AcceptsOnlyWellFormedSelfContainedDocuments) {
  const LoadCase& c = GetParam();
  const std::string text = c.text();
  XmlDocument doc;
  // libxml2 reports errors on stderr unless told otherwise; the capture spans just the load, so
  // whatever it holds was printed by that call.
  testing::internal::CaptureStderr();
  const bool loaded = doc.LoadXml(text);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(loaded, c.wellFormed);
  // The document must agree with the returned verdict: a root element after success, none after
  // refusal.
  EXPECT_EQ(doc.DocumentElement().has_value(), c.wellFormed);
  EXPECT_EQ(printed, "") << "bad input is an answer, not a message";
  if (!c.wellFormed) {
    EXPECT_EQ(doc.Xml(), "");
  }
}

// Wraps a ready text in the function LoadCase expects; the lambda holds its own copy, so the case
// does not depend on the argument's lifetime.
LoadCase LoadText(const char* label, std::string text, bool wellFormed) {
  return {label, [text] { return text; }, wellFormed};
}

// The accepted cases with a DOCTYPE inside a comment, an instruction or CDATA show that a plain
// search for the word would refuse too much. The refused ones in lower and mixed case show that an
// exact match would be too narrow. nul_character gives its length, 8, explicitly, because a string
// built from the bare literal would end at the NUL and become "<a>", testing an unclosed tag
// instead.
INSTANTIATE_TEST_SUITE_P(
    Texts, LoadXmlTest,
    testing::Values(
        LoadText("element", "<a/>", true),
        LoadText("declaration_and_blanks", "<?xml version=\"1.0\"?>\n<a>\n</a>\n", true),
        LoadText("byte_order_mark", "\xEF\xBB\xBF<a/>", true),
        LoadText("comment_and_instruction_around", "<!-- c --><a/><?pi x?>", true),
        LoadText("doctype_named_in_a_comment_first", "<!-- <!DOCTYPE a> --><a/>", true),
        LoadText("doctype_named_in_an_instruction_first", "<?pi <!DOCTYPE a>?><a/>", true),
        LoadText("doctype_text_in_cdata", "<a><![CDATA[<!DOCTYPE a>]]></a>", true),
        // No DTD at all: libxml2 would apply its attribute defaults to every
        // element, at a cost that grows with both counts.
        LoadText("doctype_without_subset", "<!DOCTYPE a><a/>", false),
        LoadText("doctype_with_element_declaration", "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", false),
        LoadText("doctype_after_declaration_comment_and_instruction",
                 "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><?pi x?> <!DOCTYPE a><a/>", false),
        LoadText("doctype_in_lower_case", "<!doctype a><a/>", false),
        LoadText("doctype_in_mixed_case", "<!DocType a><a/>", false),
        LoadText("declaration_of_another_kind_first", "<!ELEMENT a ANY><a/>", false),
        LoadCase{"attribute_defaults_times_elements", AttributeDefaultsTimesElements, false},
        LoadText("declared_namespace", "<p:a xmlns:p=\"urn:x\"/>", true),
        LoadText("empty", "", false), LoadText("blanks_only", "  \n", false),
        LoadText("unclosed_tag", "<x", false),
        LoadText("truncated", "<request account=\"001\"><Notify mail=\"checked\"", false),
        LoadText("mismatched_end", "<a><b></a>", false), LoadText("two_roots", "<a/><b/>", false),
        LoadText("plain_text", "account=001", false), LoadText("text_after_root", "<a/>x", false),
        LoadText("duplicate_attribute", "<a b=\"1\" b=\"2\"/>", false),
        LoadText("undeclared_entity", "<a>&nbsp;</a>", false),
        LoadText("undeclared_prefix", "<p:a/>", false),
        LoadText("invalid_utf8", "<a>\xFF</a>", false),
        LoadText("nul_character", std::string("<a>\0</a>", 8), false),
        // Every entity declaration is refused, harmless or not, before any
        // reference is expanded.
        LoadText("internal_entity", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false),
        LoadText("parameter_entity", "<!DOCTYPE a [<!ENTITY % p \"\"> %p;]><a/>", false),
        LoadText("unparsed_entity",
                 "<!DOCTYPE a [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]><a/>",
                 false),
        LoadCase{"billion_laughs", BillionLaughs, false},
        LoadCase{"quadratic_blow_up", QuadraticBlowUp, false},
        LoadText("external_dtd", "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", false),
        LoadText("public_dtd",
                 "<!DOCTYPE a PUBLIC \"-//x//y\" \"http://127.0.0.1:9/none.dtd\"><a/>", false)),
    [](const auto& test) { return std::string(test.param.label); });

TEST(LoadXmlTest, ExternalEntitiesAreNeverRead) {
  const SecretFile secret;
  // The ways to name an outside file: a general entity, a parameter entity and an external subset.
  // The first three point at a file that exists and is readable, so a parser that followed them
  // would succeed in reading it, and a refusal cannot be put down to a missing file.
  const std::string texts[] = {
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + secret.Url() + "\">]><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + secret.Url() + "\"> %p;]><a/>",
      "<!DOCTYPE a SYSTEM \"" + secret.Url() + "\"><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    XmlDocument doc;
    EXPECT_FALSE(doc.LoadXml(text));
    // Looks for the file's content as well as the verdict, in case a refused load still left text
    // behind.
    EXPECT_EQ(doc.Xml().find("SECRET"), std::string::npos);
  }
}

TEST(LoadXmlTest, LeavesLibxml2ProcessStateAsItWas) {
  // These handlers belong to libxml2 and not to a document, so a load that replaced them and did
  // not put them back would change parsing elsewhere in the process. One refused and one accepted
  // load follow, to cover both ways out of LoadXml.
  const xmlExternalEntityLoader loader = xmlGetExternalEntityLoader();
  const xmlStructuredErrorFunc structured = xmlStructuredError;
  XmlDocument doc;
  doc.LoadXml("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>");
  doc.LoadXml("<a/>");
  EXPECT_EQ(xmlGetExternalEntityLoader(), loader);
  EXPECT_EQ(xmlStructuredError, structured);
}

TEST(LoadXmlTest, TextSizeIsBounded) {
  const std::string text = "<a>" + Repeat("x", 10) + "</a>";  // 17 bytes
  // The limit is inclusive: 17 bytes pass under a limit of 17 and are refused under 16.
  EXPECT_TRUE(XmlDocument(text.size()).LoadXml(text));
  XmlDocument small(text.size() - 1);
  EXPECT_FALSE(small.LoadXml(text));
  EXPECT_FALSE(small.DocumentElement().has_value());
}

TEST(LoadXmlTest, ReadsTheTextAsUtf8WhateverTheDeclarationSays) {
  for (const char* encoding : {"ISO-8859-1", "UTF-16", "GBK"}) {
    SCOPED_TRACE(encoding);
    XmlDocument doc;
    // The value holds two characters in five UTF-8 bytes. Were the declared ISO-8859-1 believed,
    // each byte would become a character of its own and the comparison below would fail.
    ASSERT_TRUE(doc.LoadXml(std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                            "\"?><a b=\"\xE4\xB8\xAD\xC3\xA9\"/>"));
    EXPECT_EQ(NodeAttribute(doc.DocumentElement(), "b"), Variant("\xE4\xB8\xAD\xC3\xA9"));
  }
}

TEST(LoadXmlTest, FailedLoadEmptiesAndLaterLoadReplaces) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXml("<first account=\"001\"><Notify mail=\"checked\"/></first>"));
  // A failed load must not leave the earlier document in place, or a caller that ignored the
  // result would go on with the previous request.
  EXPECT_FALSE(doc.LoadXml("<broken"));
  EXPECT_FALSE(doc.DocumentElement().has_value());
  EXPECT_FALSE(doc.SelectSingleNode("//Notify/@mail").has_value());
  ASSERT_TRUE(doc.LoadXml("<second year=\"2009\"/>"));
  EXPECT_EQ(NodeAttribute(doc.DocumentElement(), "year"), Variant("2009"));
  // `account` stood on the first root, so finding it here would mean that the old tree had
  // survived.
  EXPECT_TRUE(NodeAttribute(doc.DocumentElement(), "account").IsNull());
  EXPECT_EQ(doc.Xml(), "<second year=\"2009\"/>");
}

TEST(LoadXmlTest, ManyReloadsAndUnattachedElementsLeaveNothingBehind) {
  // Under the address sanitizer a leak or a double free here fails the run.
  XmlDocument doc;
  // On even turns the failing load empties the document while `stray` is still in scope; on odd
  // turns `stray` is gone before the next load replaces the tree. Both orders have to release the
  // unattached elements exactly once.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(doc.LoadXml("<r n=\"" + std::to_string(i) + "\"><c/></r>"));
    doc.CreateElement("loose");
    XmlNode stray = doc.CreateElement("stray");
    // The attribute gives the unattached element memory of its own below it, which must be
    // released along with it.
    stray.SetAttribute("k", "v");
    if (i % 2 == 0) doc.LoadXml("<bad");
  }
  // Covers the end of a document that owns an attached root and an element that was never
  // appended.
  XmlDocument built;
  built.CreateElement("never_appended");
  built.AppendChild(built.CreateElement("root"));
}

// A request laid out to tell the path forms apart: the first Notify lacks
// some switches that a deeper one has, and a deep Notify comes before a
// shallow one in document order.
constexpr const char* kRequest =
    "<request account=\"001\" year=\"2009\">"
    "<Deep><Notify mail=\"deep first\"><Object all=\"list\" ids=\"u01,u02\"/></Notify></Deep>"
    "<Notify mail=\"shallow\" sms=\"checked\" infocenter=\"\">"
    "<Object all=\"checked\" filter=\"f\"/></Notify>"
    "<Communication><Sms server=\"http://first\">first sms</Sms></Communication>"
    "<Other><Communication><Sms server=\"http://second\"/></Communication></Other>"
    "<Sms server=\"outside communication\"/>"
    "</request>";

struct PathCase {
  const char* label;
  const char* path;
  // An empty string is a different answer: the node exists and its value is empty, as with
  // infocenter.
  std::optional<std::string> value;  // nothing when no node is selected
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.label; }

class SelectSingleNodeTest : public testing::TestWithParam<PathCase> {
 protected:
  // A fatal failure here keeps the test body from running, so the path cases never report on a
  // request that did not load.
  void SetUp() override { ASSERT_TRUE(doc_.LoadXml(kRequest)); }
  XmlDocument doc_;
};

TEST_P(SelectSingleNodeTest, SelectsTheFirstMatchInDocumentOrder) {
  const PathCase& c = GetParam();
  const std::optional<XmlNode> node = doc_.SelectSingleNode(c.path);
  // Fatal on purpose: past this line either both have a value or neither has, which makes reading
  // *c.value valid.
  ASSERT_EQ(node.has_value(), c.value.has_value());
  if (node) {
    EXPECT_EQ(node->Value(), *c.value);
  }
}

// A match is the first node that fits the whole path, not the first element with the rest looked
// up on it. //Notify/@mail gives "deep first", since the nested Notify opens earlier in the text.
// //Notify/@sms gives "checked", because that Notify has no sms and the search goes on to the next
// one. //Notify/Object/@filter likewise passes over the first Object.
INSTANTIATE_TEST_SUITE_P(
    Paths, SelectSingleNodeTest,
    testing::Values(PathCase{"attribute_at_any_depth", "//Notify/@mail", "deep first"},
                    PathCase{"attribute_only_on_a_later_element", "//Notify/@sms", "checked"},
                    PathCase{"empty_attribute", "//Notify/@infocenter", ""},
                    PathCase{"child_attribute", "//Notify/Object/@all", "list"},
                    PathCase{"child_attribute_only_later", "//Notify/Object/@filter", "f"},
                    PathCase{"child_attribute_first", "//Notify/Object/@ids", "u01,u02"},
                    PathCase{"child_element", "//Communication/Sms", "first sms"},
                    PathCase{"deeper_child_attribute", "//Other/Communication/Sms/@server",
                             "http://second"},
                    PathCase{"element_anywhere", "//Sms/@server", "http://first"},
                    PathCase{"document_element_itself", "//request/@account", "001"},
                    PathCase{"absent_attribute", "//Notify/@fax", std::nullopt},
                    PathCase{"absent_element", "//Missing/@mail", std::nullopt},
                    PathCase{"child_under_wrong_parent", "//Notify/Sms", std::nullopt},
                    PathCase{"letter_case_counts", "//notify/@mail", std::nullopt}),
    [](const auto& test) { return std::string(test.param.label); });

// A plain TEST does not use the fixture of the same name, so the request is loaded here. With a
// document present, error 5 can come only from the form of the path; a well-formed path that
// matches nothing gives an empty result instead.
TEST(SelectSingleNodeTest, OtherPathFormsAreAFaultOfTheCaller) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXml(kRequest));
  // Covers a missing "//" at the start, empty names, a step after an attribute, a second "//", a
  // predicate and a wildcard.
  for (const char* path : {"Notify/@mail", "/Notify/@mail", "//", "//@mail", "//Notify/@mail/x",
                           "//Notify//Object", "//Notify[1]/@mail", "//*", "//Notify/@"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ErrorNumberOf([&] { doc.SelectSingleNode(path); }), 5);
  }
}

TEST(SelectSingleNodeTest, EmptyDocumentSelectsNothing) {
  EXPECT_FALSE(XmlDocument().SelectSingleNode("//Notify/@mail").has_value());
}

TEST(XmlNodeTest, AttributesReadAsTextOrNull) {
  XmlDocument doc;
  ASSERT_TRUE(
      doc.LoadXml("<r a=\"x &amp; &lt; &quot; &#x4E2D;\" e=\"\" p:q=\"n\" "
                  "xmlns:p=\"urn:p\">text<b>more</b></r>"));
  const std::optional<XmlNode> root = doc.DocumentElement();
  // Entities and character references arrive decoded: &#x4E2D; is the character whose UTF-8 bytes
  // are E4 B8 AD.
  EXPECT_EQ(NodeAttribute(root, "a"), Variant("x & < \" \xE4\xB8\xAD"));
  // Present but empty reads as an empty text, absent as Null; callers can tell the two apart.
  EXPECT_EQ(NodeAttribute(root, "e"), Variant(""));
  // A prefixed attribute is found by its name as written, prefix included.
  EXPECT_EQ(NodeAttribute(root, "p:q"), Variant("n"));
  EXPECT_TRUE(NodeAttribute(root, "missing").IsNull());
  EXPECT_TRUE(NodeAttribute(root, "A").IsNull());
  // An element's value joins the text of its descendants in document order: "text" from the root,
  // then "more" from <b>.
  EXPECT_EQ(NodeValue(root), "textmore");
  EXPECT_TRUE(root->IsElement());
}

TEST(XmlNodeTest, AbsentNodesAndAttributeNodesRaiseObjectNotSet) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXml("<r a=\"1\"/>"));
  // An attribute selected by path is a node with a value but without attributes of its own. Asking
  // it for one raises the same error as asking an absent node, both by the method and by the
  // helper.
  const std::optional<XmlNode> attribute = doc.SelectSingleNode("//r/@a");
  ASSERT_TRUE(attribute.has_value());
  EXPECT_FALSE(attribute->IsElement());
  EXPECT_EQ(NodeValue(attribute), "1");
  const std::optional<XmlNode> none;
  EXPECT_EQ(ErrorNumberOf([&] { NodeValue(none); }), errnum::kObjectNotSet);
  EXPECT_EQ(ErrorNumberOf([&] { NodeAttribute(none, "a"); }), errnum::kObjectNotSet);
  EXPECT_EQ(ErrorNumberOf([&] { attribute->GetAttribute("a"); }), errnum::kObjectNotSet);
  EXPECT_EQ(ErrorNumberOf([&] { NodeAttribute(attribute, "a"); }), errnum::kObjectNotSet);
}

// Builds the result document the way the component does.
std::string ResultText(const std::string& success, const std::string& description) {
  XmlDocument doc;
  XmlNode alert = doc.CreateElement("alert");
  // Sets the attribute's place as well as its value: the later call with the real description
  // replaces the empty text and leaves the attribute first in the output.
  alert.SetAttribute("description", "");
  alert.SetAttribute("success", success);
  alert.SetAttribute("description", description);
  alert.SetAttribute("account", "001");
  alert.SetAttribute("year", "2009");
  // Until it is appended the element belongs to no tree, and Xml() would not show it.
  doc.AppendChild(alert);
  return doc.Xml();
}

TEST(ResultDocumentTest, KeepsAttributeOrderAndOmitsTheDeclaration) {
  EXPECT_EQ(ResultText("1", "T"),
            "<alert description=\"T\" success=\"1\" account=\"001\" "
            "year=\"2009\"/>");
}

TEST(ResultDocumentTest, EscapesValuesAndReadsBackTheSame) {
  struct Case {
    const char* label;
    std::string description;
    std::string written;  // as it stands in the markup
    // Differs from `description` just where a character cannot be carried in XML and was written
    // as "?".
    std::string readBack;
  };
  // A line break and a tab are written as references because a parser turns the raw characters in
  // an attribute into spaces. "&amp;" is taken as five literal characters, so its ampersand is
  // escaped again. The literals with \x01 and \xFF are split because a hex escape takes in all
  // following hex digits: "\x01b" would be the single character 0x1B.
  const Case cases[] = {
      {"markup_characters", "A & B < \"C\" > 'D'", "A &amp; B &lt; &quot;C&quot; &gt; 'D'",
       "A & B < \"C\" > 'D'"},
      {"entity_lookalike", "&amp;", "&amp;amp;", "&amp;"},
      {"line_break_and_tab", "a\nb\tc", "a&#10;b&#9;c", "a\nb\tc"},
      {"beyond_ascii_as_is", "\xE6\x88\x90\xE5\x8A\x9F", "\xE6\x88\x90\xE5\x8A\x9F",
       "\xE6\x88\x90\xE5\x8A\x9F"},
      {"control_character",
       std::string("a\x01"
                   "b"),
       "a?b", "a?b"},
      {"invalid_utf8",
       "a\xFF"
       "b",
       "a?b", "a?b"},
      {"negative_flag_text", "-2147217900", "-2147217900", "-2147217900"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = ResultText("1", c.description);
    EXPECT_EQ(text, "<alert description=\"" + c.written +
                        "\" success=\"1\" account=\"001\" year=\"2009\"/>");
    XmlDocument reread;
    ASSERT_TRUE(reread.LoadXml(text));
    EXPECT_EQ(NodeAttribute(reread.DocumentElement(), "description"), Variant(c.readBack));
  }
}

TEST(ResultDocumentTest, AppendChildMisuseIsRefused) {
  XmlDocument doc;
  doc.AppendChild(doc.CreateElement("alert"));
  EXPECT_EQ(ErrorNumberOf([&] { doc.AppendChild(doc.CreateElement("second")); }), 5);
  doc.AppendChild(*doc.DocumentElement());  // appending the root again moves nothing
  // Also shows that the refused "second" left no trace in the document.
  EXPECT_EQ(doc.Xml(), "<alert/>");

  XmlDocument other;
  // The element belongs to the tree of `other`, so appending it here must be refused and not
  // shared or moved between documents.
  XmlNode foreign = other.CreateElement("foreign");
  EXPECT_EQ(ErrorNumberOf([&] { doc.AppendChild(foreign); }), 5);

  XmlDocument loaded;
  ASSERT_TRUE(loaded.LoadXml("<r a=\"1\"/>"));
  EXPECT_EQ(ErrorNumberOf([&] { loaded.AppendChild(*loaded.SelectSingleNode("//r/@a")); }), 5);
}

TEST(ResultDocumentTest, NamesThatXmlCannotCarryAreRefused) {
  XmlDocument doc;
  // An empty name, a blank inside, a leading digit and a markup character.
  for (const char* name : {"", "a b", "1a", "a<b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorNumberOf([&] { doc.CreateElement(name); }), 5);
    // The element name is valid here, so the error can come only from the attribute's name.
    EXPECT_EQ(ErrorNumberOf([&] { doc.CreateElement("e").SetAttribute(name, "v"); }), 5);
  }
}

// A document without a root gives an empty text, not an error, the same as after a refused load.
TEST(ResultDocumentTest, EmptyDocumentSerialisesToNothing) { EXPECT_EQ(XmlDocument().Xml(), ""); }

}  // namespace
}  // namespace q7
