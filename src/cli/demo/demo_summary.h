#pragma once
// What `q7faalert demo` shows after its run: the result, the log items in the
// operators' own languages, the message-centre rows, the SMS outbox and the
// mails in the Maildir.
#include <ostream>
#include <string>

#include "component/cls_get_datas.h"
#include "cli/demo/mail_preview.h"
#include "platform/env.h"

namespace q7 {

struct DemoPlaces {
  std::string dir;      // the demo's data folder
  std::string smsDir;   // where the SMS library writes sms.jsonl
  std::string maildir;  // the Maildir of the mail library
  std::string previewDir;  // pictures of the mails beside the Maildir
};

void PrintDemoSummary(std::ostream& out, Env& env, const DemoPlaces& places,
                      const std::string& result, const RunLogs& logs, const MailPreviews& previews);

}  // namespace q7
