#pragma once
// The receiver of Kannel's delivery reports: an HTTP server (libmicrohttpd)
// on one given address that takes the dlr-url calls of the SMS channel's
// messages and records their receipt state, and nothing else, through a
// ReceiptRecorder. One thread: the caller's, in Serve.
//
// What a call may cost is bounded: the request line and headers together
// (a longer one is answered 431 or 414 by the library), no body (413), so
// many connections at once and so long a silent one.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/stop_request.h"
#include "receipts/listen_address.h"
#include "receipts/receipt.h"

struct MHD_Daemon;

namespace q7 {

struct ReceiverBounds {
  unsigned connections = 64;        // at once; more wait in the kernel's backlog
  unsigned connectionsPerPeer = 16;
  unsigned timeoutS = 10;           // a connection silent this long is closed
  std::size_t requestBytes = 8192;  // a connection's memory: request line and headers
};

// What the receiver did with calls, for its log and its figures.
struct ReceiverCounts {
  uint64_t recorded = 0;
  uint64_t refused = 0;   // a token that does not verify
  uint64_t stale = 0;     // a replayed or late report
  uint64_t held = 0;      // held until its notice's row was written
  uint64_t dropped = 0;   // held past kHeldReportSeconds, or past kMostHeldReports
  uint64_t malformed = 0; // no report at all: a wrong method, query or body
  uint64_t failed = 0;    // the ledger could not be written
};

// What one call is answered: its HTTP status and a one-line text.
struct ReportAnswer {
  unsigned status;
  std::string text;
};

// A report that comes before its notice's row is written (a run commits an
// operator's rows after the turn) is held and tried again, for so long and
// so many at once.
inline constexpr int kHeldReportSeconds = 600;
inline constexpr std::size_t kMostHeldReports = 10000;

// The answer to one call's query (its arguments already decoded), with its
// effect on `recorder`: 200 recorded (or a report type not asked for,
// ignored), 202 held until its row is written (or the ledger's lock is
// free again), 400 a query that is no
// report, 403 a token that does not verify under `secret`, 409 a report the
// rows already have or are past, 503 the ledger could not be written (or
// too many are held).
class ReportHandler {
 public:
  ReportHandler(ReceiptRecorder& recorder, std::string secret, const Clock& clock,
                std::ostream& log);
  // `duplicate`: an argument came twice, which makes the query no report.
  ReportAnswer Answer(const std::string* token, const std::string* type, const std::string* answer,
                      bool duplicate, const std::string& peer);
  ReportAnswer Malformed(const std::string& why, const std::string& peer);
  // Tries the held reports again; records those whose rows are there now.
  void RetryHeld();
  const ReceiverCounts& counts() const { return counts_; }

 private:
  struct Held {
    ReceiptKey key;
    Receipt receipt;
  };
  std::vector<Held> held_;
  ReportAnswer Hold(const ReceiptKey& key, const Receipt& receipt);
  ReceiptRecorder& recorder_;
  const std::string secret_;
  const Clock& clock_;
  std::ostream& log_;
  ReceiverCounts counts_;
};

class ReportReceiver {
 public:
  ReportReceiver(ReportHandler& handler, ReceiverBounds bounds = {});
  ~ReportReceiver();
  ReportReceiver(const ReportReceiver&) = delete;
  ReportReceiver& operator=(const ReportReceiver&) = delete;

  // Listens on `address` only. Throws Error 5 when it cannot (in use, not
  // this machine's, no right).
  void Listen(const ListenAddress& address);
  // The address bound, with the port the kernel picked for port 0.
  std::string Address() const;
  // Answers calls until `stop` is requested (checked at least every 200 ms).
  void Serve(const StopRequest& stop);

 private:
  ReportHandler& handler_;
  ReceiverBounds bounds_;
  MHD_Daemon* daemon_ = nullptr;
};

}  // namespace q7
