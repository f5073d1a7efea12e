#include "platform/xml/strict_parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>

#include "platform/xml/doctype_check.h"
#include "platform/xml/markup_bounds.h"

namespace q7 {
namespace {

// What the parse hooks found, reached through the context's private pointer.
struct ParseVerdict {
  bool refused = false;
};

void Refuse(void* context) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  if (auto* verdict = static_cast<ParseVerdict*>(parser->_private)) verdict->refused = true;
  xmlStopParser(parser);
}

// No DOCTYPE reaches the parser (doctype_check.h); should one ever do, one
// that names an external subset is refused, as that subset is never read.
void OnInternalSubset(void* context, const xmlChar* name, const xmlChar* externalId,
                      const xmlChar* systemId) {
  if (externalId != nullptr || systemId != nullptr) {
    Refuse(context);
    return;
  }
  xmlSAX2InternalSubset(context, name, nullptr, nullptr);
}

// Requests have no use for entities of their own, and every expansion attack
// (nested "billion laughs", one large entity referenced many times, external
// files) starts with a declaration, so the parse stops at the first one,
// before anything is expanded.
void OnEntityDecl(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  Refuse(context);
}

void OnUnparsedEntityDecl(void* context, const xmlChar*, const xmlChar*, const xmlChar*,
                          const xmlChar*) {
  Refuse(context);
}

// The per-parse replacements of libxml2's loaders: whatever asks for outside
// input gets none, and the parse is refused. libxml2 announces the external
// subset after every DOCTYPE; only one that names something is refused.
void OnExternalSubset(void* context, const xmlChar*, const xmlChar* externalId,
                      const xmlChar* systemId) {
  if (externalId != nullptr || systemId != nullptr) Refuse(context);
}

xmlParserInputPtr OnResolveEntity(void* context, const xmlChar*, const xmlChar*) {
  Refuse(context);
  return nullptr;
}

// Bad input is an answer (the document does not load), not a message.
void IgnoreError(void*, xmlErrorPtr) {}

void InstallHooks(xmlParserCtxtPtr parser, ParseVerdict& verdict) {
  // The hooks live in this context's own handler, so no process-wide loader
  // or error function of libxml2 is changed, even for a moment.
  parser->_private = &verdict;
  xmlSAXHandler* sax = parser->sax;
  sax->internalSubset = OnInternalSubset;
  sax->externalSubset = OnExternalSubset;
  sax->entityDecl = OnEntityDecl;
  sax->unparsedEntityDecl = OnUnparsedEntityDecl;
  sax->resolveEntity = OnResolveEntity;
  sax->serror = IgnoreError;
}

void EnsureLibraryInitialised() {
  static const bool initialised = (xmlInitParser(), true);
  (void)initialised;
}

struct ParserDeleter {
  void operator()(xmlParserCtxtPtr parser) const { xmlFreeParserCtxt(parser); }
};

// No XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or XML_PARSE_HUGE:
// entities stay unexpanded, no DTD is loaded or applied, and libxml2 keeps its
// own limits on depth and node sizes. The request reaches the system as
// characters, so the declared encoding is ignored.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;

}  // namespace

xmlDocPtr ParseStrictly(std::string_view text, size_t maxTextBytes) {
  if (text.empty() || text.size() > maxTextBytes || text.size() > size_t{INT_MAX}) return nullptr;
  if (HasMarkupDeclarationBeforeRoot(text) || !AttributesWithinBound(text)) return nullptr;
  EnsureLibraryInitialised();
  const std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(xmlNewParserCtxt());
  if (!parser) return nullptr;
  ParseVerdict verdict;
  InstallHooks(parser.get(), verdict);
  xmlDocPtr doc = xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()),
                                    nullptr, "UTF-8", kParseOptions);
  const bool accepted = doc != nullptr && !verdict.refused && parser->wellFormed &&
                        parser->nsWellFormed && parser->errNo != XML_ERR_USER_STOP &&
                        xmlDocGetRootElement(doc) != nullptr;
  if (!accepted) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  return doc;
}

}  // namespace q7
