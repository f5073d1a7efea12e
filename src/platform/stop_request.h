#pragma once
// Whether the person or system that started the process wants the run to
// stop (SIGTERM or SIGINT to the host). A run asks between deliveries: the
// delivery in progress finishes, nothing new starts; an ODBC open asks while
// it waits for the server's login. Tests and hosts that
// cannot be told to stop use the default, which never asks.
namespace q7 {

class StopRequest {
 public:
  virtual ~StopRequest() = default;
  // True once a stop was asked for; may be called from any thread.
  virtual bool Requested() const { return false; }

  // A request that never comes.
  static const StopRequest& Never() {
    static const StopRequest never;
    return never;
  }
};

}  // namespace q7
