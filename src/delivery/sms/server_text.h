#pragma once
// The server text of the request, which picks how a message leaves: a Kannel
// sendsms URL, or a folder that collects messages as JSON lines.
#include <string>
#include <string_view>

namespace q7::sms {

enum class Transport { kNone, kKannel, kOutbox };

struct ServerTarget {
  Transport transport = Transport::kNone;
  // kKannel: the sendsms URL; kOutbox: the folder; a part of the server text.
  // Blanks around the server text are not part of it, since the request's
  // attribute reaches us untrimmed.
  std::string_view where;
};

// "http://..." or "https://..." (any letter case) names Kannel; "file:DIR"
// names the outbox folder DIR. Anything else, an empty folder, or a text with
// control characters names no transport.
ServerTarget ParseServerText(std::string_view server);

// ParseServerText with the answer for the last text kept, since a run passes
// the same server text with every message.
class ServerTextReader {
 public:
  // ParseServerText(server); `where` points into `server`.
  ServerTarget Read(std::string_view server);

 private:
  std::string last_;
  bool read_ = false;
  Transport transport_ = Transport::kNone;
  size_t where_from_ = 0;
  size_t where_size_ = 0;
};

// The server text as it may be shown to an operator: a URL without its user
// name, password, query and fragment, which may hold secrets.
std::string ServerTextToShow(std::string_view server);

}  // namespace q7::sms
