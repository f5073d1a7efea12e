#pragma once
// The XML document operations the system uses, over libxml2. Loading is
// strict and closed to the outside: no network, no external entity, no DTD
// loading, a bounded text size and bounded entity expansion; any text beyond
// those loads as not well-formed.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/variant.h"

namespace q7 {

class XmlDocument;

// A node of a document (element or attribute). Valid while its document lives
// and is not loaded again.
class XmlNode {
 public:
  bool IsElement() const;
  // An attribute's text, or an element's text content.
  std::string Value() const;
  // The attribute's text, or Null when the element has no such attribute.
  // Throws 91 on a node that is not an element.
  Variant GetAttribute(std::string_view name) const;
  // Sets the attribute, replacing its value in place so that it keeps its
  // position among the attributes. Bytes that are not UTF-8 and characters
  // that XML cannot carry (control characters) are stored as "?". Throws 91 on
  // a node that is not an element, 5 for a name that XML cannot carry.
  void SetAttribute(std::string_view name, std::string_view value);

 private:
  friend class XmlDocument;
  explicit XmlNode(void* node) : node_(node) {}
  void* node_;
};

class XmlDocument : public Object {
 public:
  // `maxTextBytes` bounds what LoadXml accepts.
  explicit XmlDocument(size_t maxTextBytes = 1024u * 1024u);
  ~XmlDocument() override;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Replaces the content with the document in `text` (UTF-8, whatever its
  // declaration says). True when it is well-formed; otherwise the document is
  // left empty and false returned. Never throws for bad input.
  bool LoadXml(std::string_view text);
  // The document element, or nothing in an empty document.
  std::optional<XmlNode> DocumentElement() const;
  // The first node in document order that `path` selects, or nothing. `path` is
  // one of the forms "//A/@b", "//A/B/@c", "//A/B" (built into the system, never
  // taken from input); any other form throws Error 5.
  std::optional<XmlNode> SelectSingleNode(std::string_view path) const;
  // A new element of this document, not yet in the tree. Throws 5 for a name
  // that XML cannot carry.
  XmlNode CreateElement(std::string_view name);
  // Makes `node` the last child of the document; on an empty document it
  // becomes the document element. Throws 5 for a node of another document, an
  // attribute, or a second document element.
  void AppendChild(XmlNode node);
  // The markup of the document, without an XML declaration.
  std::string Xml() const;

 private:
  void Reset();
  void* EnsureDocument();
  size_t max_text_bytes_;
  void* doc_ = nullptr;  // xmlDocPtr
  // Elements made by CreateElement; those never appended belong to no tree,
  // so the document frees them itself when it is emptied.
  std::vector<void*> created_;
};

// Helpers for the reads that the system makes over and over: the node's value,
// Error 91 when the selection found no node.
std::string NodeValue(const std::optional<XmlNode>& node);
// The element's attribute as a Variant (Null when absent); 91 without a node.
Variant NodeAttribute(const std::optional<XmlNode>& node, std::string_view name);

}  // namespace q7
