// Floor of request parsing: the same bytes read by bare libxml2 with the
// options the system uses, into a document that is then freed.
//   q7floor_xml_parse REQUEST_FILE
#include <libxml/parser.h>

#include "floors/floor_clock.h"
#include "floors/floor_input.h"

int main(int argc, char** argv) {
  if (argc != 2) q7::bench::Fail("usage: REQUEST_FILE");
  const std::string text = q7::bench::ReadWhole(argv[1]);
  xmlInitParser();
  q7::bench::FloorClock clock;
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                    XML_PARSE_IGNORE_ENC);
  xmlFreeDoc(doc);
  clock.Report();
  xmlCleanupParser();
  return 0;
}
