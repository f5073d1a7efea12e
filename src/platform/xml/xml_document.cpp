/*
 * Keeps one libxml2 tree and gives out handles that point into it. The tree comes from text by way
 * of ParseStrictly, or from an element that is created and then appended, and it goes back to text
 * by serialising. The document owns the tree and the created elements still outside it, while a
 * handle is just a pointer: once Reset has run, as loading and destruction make it do, earlier
 * handles dangle. Values leave as copied strings; names and attribute values to be written are
 * checked or cleaned first.
 */
#include "platform/xml/xml_document.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <memory>

#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/xml/node_path.h"
#include "platform/xml/strict_parser.h"

namespace q7 {
namespace {

xmlDocPtr AsDoc(void* doc) { return static_cast<xmlDocPtr>(doc); }
xmlNodePtr AsNode(void* node) { return static_cast<xmlNodePtr>(node); }
// The pointer borrows the string's buffer, so the string must outlive the call that uses it.
const xmlChar* AsXmlText(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// Takes over a string that libxml2 allocated and frees it with xmlFree once copied; null becomes
// an empty string.
std::string TakeText(xmlChar* text) {
  const std::unique_ptr<xmlChar, XmlFree> owned(text);
  return owned ? std::string(reinterpret_cast<const char*>(owned.get())) : std::string();
}

// Names come from the system's own code; one that XML cannot carry would
// serialise to text that no parser reads back.
std::string CheckedName(std::string_view name) {
  std::string text(name);
  // The 0 allows no surrounding blanks: "a:b" passes, " a" and "1a" do not.
  if (text.empty() || xmlValidateQName(AsXmlText(text), 0) != 0) {
    throw Error(errnum::kInvalidArgument, "Invalid XML name: '" + text + "'");
  }
  return text;
}

// Needs no upper limit, because NextUtf8Char already reports values past U+10FFFF as not valid.
bool IsXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

// A value as XML can carry it: descriptions may come from a database or a
// library in any state, and a byte that is not UTF-8 or a control character
// would make the result document unreadable. Each becomes "?".
std::string XmlSafeText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t pos = 0; pos < value.size();) {
    const Utf8Char c = NextUtf8Char(value, pos);
    if (c.valid && IsXmlCharacter(c.code)) {
      out.append(value.substr(pos, c.length));
    } else {
      out.push_back('?');
    }
    pos += c.length;
  }
  return out;
}

// A handle may hold an attribute cast to a node, which has no attribute list of its own to read or
// extend, so this check must come before any such access.
xmlNodePtr RequireElement(void* node) {
  xmlNodePtr element = AsNode(node);
  if (element->type != XML_ELEMENT_NODE) throw Error::ObjectNotSet();
  return element;
}

struct BufferDeleter {
  void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};

}  // namespace

bool XmlNode::IsElement() const { return AsNode(node_)->type == XML_ELEMENT_NODE; }

std::string XmlNode::Value() const { return TakeText(xmlNodeGetContent(AsNode(node_))); }

// An absent attribute gives Null and a present but empty one gives "", so callers can tell them
// apart.
Variant XmlNode::GetAttribute(std::string_view name) const {
  xmlAttrPtr attribute = FindAttribute(RequireElement(node_), name);
  if (attribute == nullptr) return Variant::Null();
  return Variant(TakeText(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute))));
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value) {
  xmlNodePtr element = RequireElement(node_);
  const std::string checkedName = CheckedName(name);
  const std::string text = XmlSafeText(value);
  // xmlSetProp keeps the value as plain text (no entity parsing) and, for a
  // name already there, replaces the value in its place.
  xmlSetProp(element, AsXmlText(checkedName), AsXmlText(text));
}

XmlDocument::XmlDocument(size_t maxTextBytes) : max_text_bytes_(maxTextBytes) {}

XmlDocument::~XmlDocument() { Reset(); }

void XmlDocument::Reset() {
  // Unattached elements first: freeing one reads its document's dictionary.
  for (void* node : created_) {
    // An appended element has the document as its parent and is freed with the tree below; freeing
    // it here too would free it twice.
    if (AsNode(node)->parent == nullptr) xmlFreeNode(AsNode(node));
  }
  created_.clear();
  xmlFreeDoc(AsDoc(doc_));
  doc_ = nullptr;
}

void* XmlDocument::EnsureDocument() {
  if (doc_ == nullptr) {
    doc_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (doc_ == nullptr) throw Error(errnum::kCannotCreateObject, "Cannot create XML document");
  }
  return doc_;
}

bool XmlDocument::LoadXml(std::string_view text) {
  // The old tree goes before the parse, so a failed load leaves the document empty rather than
  // unchanged.
  Reset();
  doc_ = ParseStrictly(text, max_text_bytes_);
  return doc_ != nullptr;
}

std::optional<XmlNode> XmlDocument::DocumentElement() const {
  if (doc_ == nullptr) return std::nullopt;
  xmlNodePtr root = xmlDocGetRootElement(AsDoc(doc_));
  if (root == nullptr) return std::nullopt;
  return XmlNode(root);
}

std::optional<XmlNode> XmlDocument::SelectSingleNode(std::string_view path) const {
  // Parsed before the tree is looked at, so an unsupported path throws even when no document is
  // loaded.
  const NodePath parsed = NodePath::Parse(path);
  xmlNodePtr found = SelectFirst(AsDoc(doc_), parsed);
  if (found == nullptr) return std::nullopt;
  return XmlNode(found);
}

// The element belongs to the document but is not yet in its tree. After a successful LoadXml a
// root already exists, so AppendChild would refuse it.
XmlNode XmlDocument::CreateElement(std::string_view name) {
  const std::string checkedName = CheckedName(name);
  xmlNodePtr element =
      xmlNewDocNode(AsDoc(EnsureDocument()), nullptr, AsXmlText(checkedName), nullptr);
  if (element == nullptr) throw Error(errnum::kCannotCreateObject, "Cannot create XML element");
  // Recorded so that Reset can free it if it is never appended.
  created_.push_back(element);
  return XmlNode(element);
}

void XmlDocument::AppendChild(XmlNode node) {
  xmlNodePtr child = AsNode(node.node_);
  if (child->type != XML_ELEMENT_NODE || doc_ == nullptr || child->doc != AsDoc(doc_)) {
    throw Error(errnum::kInvalidArgument, "The node cannot be appended to this document");
  }
  xmlNodePtr root = xmlDocGetRootElement(AsDoc(doc_));
  // Appending the current root again is allowed: it is unlinked and added back as the last
  // top-level node.
  if (root != nullptr && root != child) {
    throw Error(errnum::kInvalidArgument, "Only one top level element is allowed in an XML document");
  }
  xmlUnlinkNode(child);
  xmlAddChild(reinterpret_cast<xmlNodePtr>(doc_), child);
}

// Serialises the tree alone, so created elements that were never appended do not show.
std::string XmlDocument::Xml() const {
  if (doc_ == nullptr) return "";
  const std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
  if (!buffer) throw Error(errnum::kCannotCreateObject, "Cannot create XML buffer");
  // Naming UTF-8 keeps characters beyond ASCII as they are rather than as
  // character references; the declaration is left out.
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL);
  if (save == nullptr) throw Error(errnum::kCannotCreateObject, "Cannot create XML writer");
  xmlSaveDoc(save, AsDoc(doc_));
  // Closing flushes the writer into the buffer, so the buffer must not be read before this.
  xmlSaveClose(save);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                   static_cast<size_t>(xmlBufferLength(buffer.get())));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string NodeValue(const std::optional<XmlNode>& node) {
  if (!node) throw Error::ObjectNotSet();
  return node->Value();
}

// A missing node throws, whereas a missing attribute on a found element gives Null.
Variant NodeAttribute(const std::optional<XmlNode>& node, std::string_view name) {
  if (!node) throw Error::ObjectNotSet();
  return node->GetAttribute(name);
}

}  // namespace q7
