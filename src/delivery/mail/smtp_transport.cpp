#include "delivery/mail/smtp_transport.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <cstring>
#include <memory>

#include "delivery/mail/mail_error_numbers.h"
#include "platform/error.h"

namespace q7 {
namespace {

// curl_easy_setopt is variadic and reads its argument as the type the option expects, so callers
// pass exactly that type: 1L rather than 1, a typed null pointer rather than a bare one.
template <class Value>
void SetOption(CURL* handle, CURLoption option, Value value) {
  if (curl_easy_setopt(handle, option, value) != CURLE_OK) {
    throw Error(mailerr::kTransferSetUp, "The mail transfer cannot be set up");
  }
}

struct SmtpUrlParts {
  std::string scheme;
  std::string host;
  std::string port;
};

SmtpUrlParts ParseServerUrl(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), curl_url_cleanup);
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  bool parsed = parts && curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                curl_url_get(parts.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                curl_url_get(parts.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
  SmtpUrlParts server{scheme ? scheme : "", host ? host : "", port ? port : ""};
  // libcurl allocated these strings for the caller. They are copied by now and must be freed
  // before the throws below; curl_free accepts null.
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  if (!parsed) throw Error(mailerr::kInvalidSetting, "The mail server URL is not an smtp:// or smtps:// URL");
  // The URL parser also accepts other schemes, such as http, so a URL that parsed can still be the
  // wrong kind.
  if (server.scheme != "smtp" && server.scheme != "smtps") {
    throw Error(mailerr::kInvalidSetting, "The mail server URL is not an smtp:// or smtps:// URL");
  }
  return server;
}

bool IsLoopbackHost(const std::string& host) {
  // The URL parser returns an IPv6 host with its brackets.
  return host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]";
}

// Credentials in clear text could be read on the way to another machine, so
// with a login and a remote server a missing STARTTLS ends the transfer.
long TlsPolicy(const MailSettings& settings, const SmtpUrlParts& server) {
  bool login = !settings.username.empty();
  // A username with host mail.example requires TLS; the same username with localhost, or no
  // username at all, uses TLS when offered and otherwise continues without it.
  return login && !IsLoopbackHost(server.host) ? CURLUSESSL_ALL : CURLUSESSL_TRY;
}

struct MessageCursor {
  const std::string* message;
  std::size_t offset;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* cursor = static_cast<MessageCursor*>(user);
  // Copies no more than is left, so the offset cannot pass the end. With a 16384-byte buffer a
  // message of 20000 bytes goes as 16384, then 3616, then 0, which tells libcurl that the body is
  // complete.
  std::size_t take = std::min(size * count, cursor->message->size() - cursor->offset);
  std::memcpy(buffer, cursor->message->data() + cursor->offset, take);
  cursor->offset += take;
  return take;
}

// Owns the one-entry list. libcurl keeps the pointer, not a copy, so the list must live as long as
// the handle refers to it.
class RecipientList {
 public:
  explicit RecipientList(const std::string& mailbox) : list_(curl_slist_append(nullptr, mailbox.c_str())) {
    if (list_ == nullptr) throw Error(mailerr::kTransferSetUp, "The mail transfer cannot be set up");
  }
  ~RecipientList() { curl_slist_free_all(list_); }
  RecipientList(const RecipientList&) = delete;
  RecipientList& operator=(const RecipientList&) = delete;
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_;
};

// Takes back from the handle everything that belonged to one message, so
// that the handle holds no caller data and no pointer to a freed list.
class TransactionScope {
 public:
  explicit TransactionScope(CURL* handle) : handle_(handle) {}
  ~TransactionScope() {
    curl_easy_setopt(handle_, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(handle_, CURLOPT_MAIL_FROM, static_cast<char*>(nullptr));
    curl_easy_setopt(handle_, CURLOPT_READDATA, static_cast<void*>(nullptr));
  }
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

 private:
  CURL* handle_;
};

long ResponseCode(CURL* handle) {
  long code = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

bool ConnectionWasReused(CURL* handle) {
  // libcurl counts the connections newly made for the latest transfer; zero means that it ran on a
  // kept one.
  long new_connections = 0;
  curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &new_connections);
  return new_connections == 0;
}

constexpr long kServiceClosing = 421;

// TLS failures count as well: a server without the required STARTTLS ends in CURLE_USE_SSL_FAILED
// and is reported as unreachable, unless a failure reply decides the outcome first.
bool IsConnectionFailure(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
    case CURLE_PEER_FAILED_VERIFICATION:
      return true;
    default:
      return false;
  }
}

// A kept connection that the server closed while the session was idle breaks
// off before the server has answered anything of this transaction, or with
// 421. Failures to connect at all are not retried: they would only double the
// wait for a server that is down.
bool LostKeptConnection(CURL* handle, CURLcode code) {
  bool broken_off = code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING;
  // Response 0 means that the server sent no reply code. Another code, such as 250, shows that the
  // transaction had begun, and repeating it could deliver the mail twice.
  long response = ResponseCode(handle);
  return broken_off && (response == 0 || response == kServiceClosing) && ConnectionWasReused(handle);
}

// A reply line of 400 or more: the server refused a command.
bool IsFailureReply(std::string_view reply) {
  return reply.size() >= 3 && (reply[0] == '4' || reply[0] == '5') &&
         std::isdigit(static_cast<unsigned char>(reply[1])) && std::isdigit(static_cast<unsigned char>(reply[2]));
}

// Keeps the last failure reply line of the server, its answer to the command
// that failed (libcurl may still say QUIT after it). Only what the server
// says is kept: the client's own lines, AUTH with the credentials among them,
// never are.
int KeepServerReply(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string_view line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A later failure line replaces an earlier one, while a success such as 221 after QUIT leaves
  // the stored line alone.
  if (IsFailureReply(line)) static_cast<std::string*>(user)->assign(line);
  return 0;
}

SendOutcome OutcomeOf(CURL* handle, CURLcode code) {
  if (code == CURLE_OK) return SendOutcome::kSent;
  // Must precede the reply check: a refused login usually carries a 535 reply, which would
  // otherwise count as kRefused.
  if (code == CURLE_LOGIN_DENIED) return SendOutcome::kLoginRefused;
  long response = ResponseCode(handle);
  // A reply outweighs the transfer code: 550 gives kRefused whatever libcurl reports, while 421
  // means the service is closing and falls through to kUnreachable.
  if (response >= 400 && response != kServiceClosing) return SendOutcome::kRefused;
  if (IsConnectionFailure(code) || response == kServiceClosing) return SendOutcome::kUnreachable;
  return SendOutcome::kFailed;
}


void SetServerOptions(CURL* handle, const MailSettings& settings, const SmtpUrlParts& server) {
  SetOption(handle, CURLOPT_URL, settings.url.c_str());
  SetOption(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  SetOption(handle, CURLOPT_USE_SSL, TlsPolicy(settings, server));
  SetOption(handle, CURLOPT_PROXY, "");
  // Verbose only feeds KeepServerReply; nothing is printed.
  SetOption(handle, CURLOPT_VERBOSE, 1L);
  SetOption(handle, CURLOPT_DEBUGFUNCTION, &KeepServerReply);
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process and
  // its other threads.
  SetOption(handle, CURLOPT_NOSIGNAL, 1L);
  SetOption(handle, CURLOPT_TCP_KEEPALIVE, 1L);
  SetOption(handle, CURLOPT_CONNECTTIMEOUT, settings.timeout_s);
  SetOption(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings.timeout_s);
  // Together with the next option this ends a transfer that stays below one byte per second for
  // timeout_s seconds.
  SetOption(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  SetOption(handle, CURLOPT_LOW_SPEED_TIME, settings.timeout_s);
  SetOption(handle, CURLOPT_UPLOAD, 1L);
  SetOption(handle, CURLOPT_READFUNCTION, &ReadMessage);
  if (!settings.username.empty()) {
    SetOption(handle, CURLOPT_USERNAME, settings.username.c_str());
    SetOption(handle, CURLOPT_PASSWORD, settings.password.c_str());
  }
}

}  // namespace

SmtpTransport::SmtpTransport(const MailSettings& settings) : handle_(nullptr) {
  SmtpUrlParts server = ParseServerUrl(settings.url);
  server_name_ = server.host + ":" + server.port;
  handle_ = curl_easy_init();
  if (handle_ == nullptr) throw Error(mailerr::kTransferSetUp, "The mail transfer cannot be set up");
  try {
    SetServerOptions(handle_, settings, server);
    // The handle stores the addresses of these two members, so the object must stay where it is
    // while the handle lives.
    SetOption(handle_, CURLOPT_DEBUGDATA, static_cast<void*>(&last_reply_));
    SetOption(handle_, CURLOPT_ERRORBUFFER, error_text_);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the handle is
    // released here.
    curl_easy_cleanup(handle_);
    throw;
  }
}

// Closing the connection can still call KeepServerReply; last_reply_ is alive then, because
// members are destroyed after this body.
SmtpTransport::~SmtpTransport() { curl_easy_cleanup(handle_); }

CURLcode SmtpTransport::Transfer(const std::string& message) {
  // A new cursor for each attempt makes a retry send the message from its first byte. The handle
  // keeps its address after the return, until TransactionScope clears it.
  MessageCursor cursor{&message, 0};
  last_reply_.clear();
  error_text_[0] = '\0';
  SetOption(handle_, CURLOPT_READDATA, static_cast<void*>(&cursor));
  return curl_easy_perform(handle_);
}

void SmtpTransport::CutConnection() {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD) {
    return;
  }
  // libcurl still owns and closes the socket; shut down, it takes no command
  // any more, so QUIT fails at once and the next mail connects afresh.
  shutdown(socket, SHUT_RDWR);
}

std::string SmtpTransport::ReasonOf(CURLcode code) const {
  std::string reason = "SMTP server " + server_name_;
  // The server's own words come first, then libcurl's detailed text, then its general text for the
  // code. Transfer clears both buffers, so after a retry the reason describes the second attempt.
  if (IsFailureReply(last_reply_)) return reason + " replied: " + last_reply_;
  return reason + ": " + (error_text_[0] != '\0' ? error_text_ : curl_easy_strerror(code));
}

Delivery SmtpTransport::Deliver(const std::string& from, const std::string& to,
                                const std::string& message) {
  RecipientList recipients("<" + to + ">");
  TransactionScope transaction(handle_);
  SetOption(handle_, CURLOPT_MAIL_FROM, ("<" + from + ">").c_str());
  SetOption(handle_, CURLOPT_MAIL_RCPT, recipients.get());
  SetOption(handle_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  CURLcode code = Transfer(message);
  if (LostKeptConnection(handle_, code)) {
    SetOption(handle_, CURLOPT_FRESH_CONNECT, 1L);
    code = Transfer(message);
    SetOption(handle_, CURLOPT_FRESH_CONNECT, 0L);
  }
  SendOutcome outcome = OutcomeOf(handle_, code);
  if (outcome == SendOutcome::kUnreachable) CutConnection();
  return {outcome, outcome == SendOutcome::kSent ? std::string() : ReasonOf(code)};
}

}  // namespace q7
