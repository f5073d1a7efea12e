#include "platform/xml/node_path.h"

#include "platform/error.h"

namespace q7 {
namespace {

[[noreturn]] void RaiseUnsupported(std::string_view text) {
  throw Error(errnum::kInvalidArgument, "Unsupported node path: '" + std::string(text) + "'");
}

std::string NameWithPrefix(const xmlNs* ns, const xmlChar* name) {
  std::string qualified;
  if (ns != nullptr && ns->prefix != nullptr) {
    qualified = reinterpret_cast<const char*>(ns->prefix);
    qualified += ':';
  }
  qualified += reinterpret_cast<const char*>(name);
  return qualified;
}

// The element after `node` in document order (depth first, parents before
// children), or null after the last one.
xmlNodePtr NextElement(xmlNodePtr node) {
  if (xmlNodePtr child = xmlFirstElementChild(node)) return child;
  for (; node != nullptr && node->type == XML_ELEMENT_NODE; node = node->parent) {
    if (xmlNodePtr sibling = xmlNextElementSibling(node)) return sibling;
  }
  return nullptr;
}

// True when `element` ends the chain of element names: its own name is the
// last, its parent's the one before, and so on up to the first name.
bool EndsChain(xmlNodePtr element, const std::vector<std::string>& names) {
  for (size_t i = names.size(); i-- > 0; element = element->parent) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE) return false;
    if (QualifiedName(element) != names[i]) return false;
  }
  return true;
}

}  // namespace

NodePath NodePath::Parse(std::string_view text) {
  if (text.substr(0, 2) != "//") RaiseUnsupported(text);
  NodePath path;
  std::string_view rest = text.substr(2);
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    if (step.empty()) RaiseUnsupported(text);
    if (step.front() == '@') {
      const bool last = slash == std::string_view::npos;
      if (!last || step.size() == 1 || path.elements.empty()) RaiseUnsupported(text);
      path.attribute = std::string(step.substr(1));
      return path;
    }
    // Predicates, wildcards and axes are beyond the forms the system uses.
    if (step.find_first_of("@[]()*=|'\" ") != std::string_view::npos) RaiseUnsupported(text);
    path.elements.emplace_back(step);
    if (slash == std::string_view::npos) return path;
    rest.remove_prefix(slash + 1);
  }
}

std::string QualifiedName(const xmlNode* node) { return NameWithPrefix(node->ns, node->name); }

std::string QualifiedName(const xmlAttr* attribute) {
  return NameWithPrefix(attribute->ns, attribute->name);
}

xmlAttrPtr FindAttribute(xmlNodePtr element, std::string_view name) {
  for (xmlAttrPtr attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    if (QualifiedName(attribute) == name) return attribute;
  }
  return nullptr;
}

xmlNodePtr SelectFirst(xmlDocPtr doc, const NodePath& path) {
  if (doc == nullptr) return nullptr;
  for (xmlNodePtr element = xmlDocGetRootElement(doc); element != nullptr;
       element = NextElement(element)) {
    if (!EndsChain(element, path.elements)) continue;
    if (path.attribute.empty()) return element;
    // An element's attributes come before its children in document order.
    if (xmlAttrPtr attribute = FindAttribute(element, path.attribute)) {
      return reinterpret_cast<xmlNodePtr>(attribute);
    }
  }
  return nullptr;
}

}  // namespace q7
