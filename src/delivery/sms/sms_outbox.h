#pragma once
// The outbox transport: messages collected as JSON lines in DIR/sms.jsonl, for
// sites without a gateway and for the demo, which shows what was sent.
#include <string>
#include <string_view>
#include <vector>

#include "delivery/sms/code_page.h"
#include "delivery/sms/sms_message.h"
#include "delivery/sms/sms_result.h"

namespace q7::sms {

class SmsOutbox {
 public:
  SmsOutbox() = default;
  ~SmsOutbox();
  SmsOutbox(const SmsOutbox&) = delete;
  SmsOutbox& operator=(const SmsOutbox&) = delete;

  // Appends one line {"to":...,"text":...,"server":...} to sms.jsonl in the
  // folder `folder`, the three fields converted from `charset` to UTF-8.
  // The folder must lie at or below one of `listed` (see OpenListedFolder),
  // which makes the folders below a listed one that are missing; the file is
  // made owner-only when missing. Folder and file are opened at the folder's
  // first message and kept open until Close. Each line goes out whole in one
  // write(2) on an O_APPEND descriptor, and a line that went out in part (a
  // full disk) is cut off again, so the file holds whole lines only and lines
  // of several processes appending at once never interleave. Credentials have no place in the line.
  // Returns kSent; kNotAllowed when the folder is refused; kTransportFailure
  // when it or the file cannot be made or written. For every result but
  // kSent, `reason` says why.
  SmsResult Append(std::string_view folder, const std::vector<std::string>& listed,
                   const SmsMessage& message, std::string_view server, const std::string& charset,
                   std::string& reason);

  // Makes the lines appended since the last sync durable: one fdatasync of
  // each file written since. "" when all of them are (or none was written),
  // else why not.
  std::string Sync();

  // Closes every file and the code-page conversion.
  void Close();

 private:
  struct OpenFile {
    std::string folder;  // as the request names it
    int descriptor;
    bool unsynced = false;  // lines written since the last sync
  };

  // The open sms.jsonl of `folder`, opened now when it is not yet; null when
  // it cannot be, with `result` and `reason` set.
  OpenFile* FileFor(std::string_view folder, const std::vector<std::string>& listed,
                    SmsResult& result, std::string& reason);
  bool BuildLine(const SmsMessage& message, std::string_view server, const std::string& charset);
  bool AppendField(std::string_view name, std::string_view text, const std::string& charset);
  void Forget(int descriptor);

  std::vector<OpenFile> files_;
  Utf8Decoder decoder_;
  // Kept from message to message, so that a message allocates nothing new.
  std::string line_;
  std::string field_;
  // The server field of the last line, which a run repeats on every line.
  std::string server_text_;
  std::string server_charset_;
  std::string server_field_;
};

}  // namespace q7::sms
