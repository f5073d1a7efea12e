#pragma once
// The paths that the system selects nodes by: "//A/@b", "//A/B/@c", "//A/B"
// and, generally, "//" then element names joined by "/", optionally ended by
// "/@" and an attribute name. The first element may stand at any depth (the
// document element included); each further one is a child of the one before.
#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

namespace q7 {

struct NodePath {
  std::vector<std::string> elements;  // at least one
  std::string attribute;              // empty when the path selects an element

  // The path in `text`. Throws Error 5 for any other form: the paths are part
  // of the system, so another form is a fault of the caller.
  static NodePath Parse(std::string_view text);
};

// The qualified name ("prefix:local" or "local") of an element or attribute.
std::string QualifiedName(const xmlNode* node);
std::string QualifiedName(const xmlAttr* attribute);

// The element's attribute of that qualified name, or null.
xmlAttrPtr FindAttribute(xmlNodePtr element, std::string_view name);

// The first node in document order that `path` selects in `doc` (an element,
// or an attribute node cast to xmlNodePtr), or null.
xmlNodePtr SelectFirst(xmlDocPtr doc, const NodePath& path);

}  // namespace q7
