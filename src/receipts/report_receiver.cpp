/*
 * Takes delivery reports as HTTP GET calls and hands them to the receipt recorder. Access checks
 * the shape of a call and collects its arguments, and ReportHandler::Answer verifies the token,
 * maps the type and records the receipt. A report whose rows are not written yet, or that meets a
 * busy database, is held in memory, and RetryHeld tries it again. Serve alternates between the
 * HTTP server and the held reports on one thread, so the handler's counts and held list need no
 * lock. Listen must come before Serve and Address.
 */
#include "receipts/report_receiver.h"

#include <microhttpd.h>

#include <cstring>
#include <ostream>
#include <utility>

#include "platform/database/database_errors.h"
#include "platform/error.h"
#include "platform/terminal_text.h"
#include "platform/kannel_report_query.h"
#include "receipts/kannel_report.h"
#include "notify/receipt_token.h"

namespace q7 {
namespace {

// The longest wait for network activity in one pass of Serve, and so about how late an idle
// receiver notices a stop or retries held reports.
constexpr int32_t kServeSliceMs = 200;

// A call's query arguments that a report has.
struct ReportQuery {
  // The has flags tell an argument given empty from one not given, which Access passes on as a
  // null pointer.
  std::string token, type, answer;
  bool hasToken = false, hasType = false, hasAnswer = false;
  bool duplicate = false;
};

// Called by libmicrohttpd once for each query argument. One without a value counts as given with
// "". A repeated argument overwrites the earlier value but sets duplicate, on which Answer refuses
// the call. MHD_YES keeps the walk going, and unknown names are passed over.
MHD_Result TakeArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto& query = *static_cast<ReportQuery*>(cls);
  const std::string text = value ? value : "";
  auto take = [&](std::string& field, bool& has) {
    if (has) query.duplicate = true;
    field = text;
    has = true;
  };
  const std::string_view name = key ? key : "";
  if (name == kReportTokenArgument) take(query.token, query.hasToken);
  if (name == kReportTypeArgument) take(query.type, query.hasType);
  if (name == kReportAnswerArgument) take(query.answer, query.hasAnswer);
  return MHD_YES;
}

std::string PeerOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "?";
  std::string text = ListenAddressText(info->client_addr);
  // Drops the port, which follows the last colon: "[::1]:5000" becomes "[::1]".
  return text.substr(0, text.rfind(':'));
}

MHD_Result Send(MHD_Connection* connection, const ReportAnswer& answer) {
  const std::string body = answer.text + "\n";
  // The body is a local string, gone before the response is sent, so the library must copy it.
  MHD_Response* response = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                           MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
  const MHD_Result queued = MHD_queue_response(connection, answer.status, response);
  // Gives up this function's own reference. The queued response stays alive through the
  // connection's.
  MHD_destroy_response(response);
  return queued;
}

// Called several times for one request: first with callState null when the headers are in, then
// for body data if there is any, and last with a data size of 0, when the answer is made. Setting
// callState is what tells the first call from the later ones.
MHD_Result Access(void* cls, MHD_Connection* connection, const char* /*url*/, const char* method,
                  const char* /*version*/, const char* /*uploadData*/, size_t* uploadDataSize,
                  void** callState) {
  auto& handler = *static_cast<ReportHandler*>(cls);
  if (*callState == nullptr) {
    // Its headers are seen: the next calls carry its body, if any.
    *callState = connection;
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                     MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* chunked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                      MHD_HTTP_HEADER_TRANSFER_ENCODING);
    // Malformed counts and logs the call and answers 400. The status is then replaced by the more
    // exact one, here and for a body below.
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0) {
      ReportAnswer answer = handler.Malformed("a method other than GET", PeerOf(connection));
      answer.status = MHD_HTTP_METHOD_NOT_ALLOWED;
      return Send(connection, answer);
    }
    // A chunked body has no length up front, so the header's presence is enough to refuse it.
    // "Content-Length: 0" is let through.
    if (chunked || (length && std::strcmp(length, "0") != 0)) {
      ReportAnswer answer = handler.Malformed("a body", PeerOf(connection));
      answer.status = MHD_HTTP_CONTENT_TOO_LARGE;
      return Send(connection, answer);
    }
    return MHD_YES;
  }
  if (*uploadDataSize != 0) {
    // Announced as no body, sent one all the same: dropped unread.
    *uploadDataSize = 0;
    return MHD_YES;
  }
  ReportQuery query;
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &TakeArgument, &query);
  return Send(connection, handler.Answer(query.hasToken ? &query.token : nullptr,
                                         query.hasType ? &query.type : nullptr,
                                         query.hasAnswer ? &query.answer : nullptr,
                                         query.duplicate, PeerOf(connection)));
}

}  // namespace

ReportHandler::ReportHandler(ReceiptRecorder& recorder, std::string secret, const Clock& clock,
                             std::ostream& log)
    : recorder_(recorder), secret_(std::move(secret)), clock_(clock), log_(log) {}

ReportAnswer ReportHandler::Malformed(const std::string& why, const std::string& peer) {
  ++counts_.malformed;
  log_ << "q7faalert receipts: no report from " << peer << ": " << why << "\n";
  return {MHD_HTTP_BAD_REQUEST, "no report: " + why};
}

// The checks run from cheap to costly, and the token is verified before the type is looked at, so
// a caller without a valid token gets the same 403 whatever type it names. The ledger is touched
// after all of them have passed.
ReportAnswer ReportHandler::Answer(const std::string* token, const std::string* type,
                                   const std::string* answer, bool duplicate,
                                   const std::string& peer) {
  if (duplicate) return Malformed("an argument given twice", peer);
  if (!token || !type) return Malformed("no t or d argument", peer);
  const std::optional<ReceiptKey> key = ReadReceiptToken(*token, secret_);
  // A token that verifies but belongs to another channel, such as a mail's, is refused like a bad
  // one.
  if (!key || key->channel != "sms") {
    ++counts_.refused;
    log_ << "q7faalert receipts: refused a report from " << peer
         << ": its token does not verify\n";
    return {MHD_HTTP_FORBIDDEN, "token refused"};
  }
  const std::optional<ReceiptState> state = KannelReportState(*type);
  if (!state) return {MHD_HTTP_OK, "ignored: a report type not asked for"};
  // The reason is kept for a failed report alone. The time is that of arrival, and a held report
  // keeps it through its retries.
  Receipt receipt{*state, *state == ReceiptState::kFailed && answer ? ReceiptReason(*answer) : "",
                  clock_.Now()};
  try {
    switch (recorder_.Record(*key, receipt)) {
      case RecordOutcome::kRecorded:
        ++counts_.recorded;
        return {MHD_HTTP_OK, "recorded"};
      case RecordOutcome::kNotYet:
        return Hold(*key, receipt);
      case RecordOutcome::kStale:
        ++counts_.stale;
        return {MHD_HTTP_CONFLICT, "already recorded or sent again since"};
    }
  } catch (const Error& e) {
    // The run holds the ledger's write lock for its commit: tried again.
    if (e.number() == errnum::kDbBusy) return Hold(*key, receipt);
    ++counts_.failed;
    log_ << "q7faalert receipts: report not recorded: " << TerminalText(e.description()) << "\n";
  }
  return {MHD_HTTP_SERVICE_UNAVAILABLE, "not recorded"};
}

// Keeps a report in memory, so it is lost when the process ends. At kMostHeldReports the new
// report is turned away and the older ones stay. A held report is counted again as recorded, stale
// or dropped once it is settled, so the counts are not to be added up.
ReportAnswer ReportHandler::Hold(const ReceiptKey& key, const Receipt& receipt) {
  if (held_.size() >= kMostHeldReports) {
    ++counts_.dropped;
    return {MHD_HTTP_SERVICE_UNAVAILABLE, "too many reports held"};
  }
  held_.push_back({key, receipt});
  ++counts_.held;
  return {MHD_HTTP_ACCEPTED, "held until its notice is written"};
}

// Gives each held report one more try and keeps those still waiting, in their old order. The age
// is checked after the try, so a report past its time still gets a last one.
void ReportHandler::RetryHeld() {
  if (held_.empty()) return;
  const auto now = clock_.Now();
  std::vector<Held> waiting;
  for (Held& report : held_) {
    // An error from the recorder leaves this value as it is, so the report is kept like one whose
    // rows are missing, until its time is up.
    RecordOutcome outcome = RecordOutcome::kNotYet;
    try {
      outcome = recorder_.Record(report.key, report.receipt);
    } catch (const Error& e) {
      log_ << "q7faalert receipts: held report not recorded yet: " << TerminalText(e.description()) << "\n";
    }
    if (outcome == RecordOutcome::kRecorded) ++counts_.recorded;
    if (outcome == RecordOutcome::kStale) ++counts_.stale;
    if (outcome != RecordOutcome::kNotYet) continue;
    // Measured from arrival and not from the last try, so retries do not prolong the wait.
    if (now - report.receipt.at < std::chrono::seconds(kHeldReportSeconds)) {
      waiting.push_back(std::move(report));
    } else {
      ++counts_.dropped;
    }
  }
  held_ = std::move(waiting);
}

ReportReceiver::ReportReceiver(ReportHandler& handler, ReceiverBounds bounds)
    : handler_(handler), bounds_(bounds) {}

// The daemon holds a pointer to the handler, so the handler must outlive this object. Without a
// successful Listen there is nothing to stop.
ReportReceiver::~ReportReceiver() {
  if (daemon_) MHD_stop_daemon(daemon_);
}

void ReportReceiver::Listen(const ListenAddress& address) {
  // No flag asks for a thread of the library's own: connections are served while Serve calls
  // MHD_run_wait.
  unsigned flags = MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
  if (address.ipv6) flags |= MHD_USE_IPv6;
  // The options are a C variable argument list, which converts nothing: the limits and the timeout
  // must be unsigned int and the memory limit size_t, as the library reads them. MHD_OPTION_END
  // must close the list.
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Access, &handler_,
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&address.address),
      MHD_OPTION_CONNECTION_LIMIT, bounds_.connections,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, bounds_.connectionsPerPeer,
      MHD_OPTION_CONNECTION_TIMEOUT, bounds_.timeoutS,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, bounds_.requestBytes,
      MHD_OPTION_STRICT_FOR_CLIENT, 1,
      MHD_OPTION_END);
  if (!daemon_) {
    throw Error(errnum::kInvalidArgument,
                "Cannot listen on " + ListenAddressText(reinterpret_cast<const sockaddr*>(&address.address)) +
                    ": " + std::strerror(errno));
  }
}

// Asks the socket and not the given address, so that after a start with port 0 the port the kernel
// picked is shown. Gives "" when the socket cannot be asked.
std::string ReportReceiver::Address() const {
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_LISTEN_FD);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (!info || getsockname(info->listen_fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return "";
  return ListenAddressText(reinterpret_cast<const sockaddr*>(&bound));
}

// Returns once a stop is requested. Reports still held at that point are not tried again here.
void ReportReceiver::Serve(const StopRequest& stop) {
  while (!stop.Requested()) {
    if (MHD_run_wait(daemon_, kServeSliceMs) != MHD_YES) {
      throw Error(errnum::kInternalError, "The report receiver's server failed");
    }
    // Runs after each pass, busy or idle, so held reports are retried without a new call having to
    // come in.
    handler_.RetryHeld();
  }
}

}  // namespace q7
