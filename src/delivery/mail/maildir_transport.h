#pragma once
// A Maildir outbox: every message a file of its own in DIR/new.
#include <cstdint>
#include <string>

#include "delivery/mail/mail_transport.h"

namespace q7 {

class MaildirTransport : public MailTransport {
 public:
  // Makes DIR (and its parents), DIR/tmp, DIR/new and DIR/cur where missing,
  // and removes what a writer killed mid-write left in DIR/tmp more than 36
  // hours ago (RemoveStaleStagedFiles). Throws Error 5 for an empty `dir`, 76
  // when a folder cannot be made.
  explicit MaildirTransport(std::string dir);

  // Writes the message to DIR/tmp under a new unique name, syncs it and moves
  // it into DIR/new, so a reader of new/ only ever sees whole messages. The
  // envelope is not recorded: the message's own From and To carry it. A step
  // before the move that finds the disk full (ENOSPC, EDQUOT) gives
  // kUnreachable with the reason, a transport failure as a server that is
  // down; any other failing step throws Error 57. Nothing is left in tmp/ or
  // new/ then.
  Delivery Deliver(const std::string& from, const std::string& to,
                   const std::string& message) override;

 private:
  std::string dir_;
  uint64_t deliveries_ = 0;
};

}  // namespace q7
