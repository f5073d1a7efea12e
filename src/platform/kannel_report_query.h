#pragma once
// The delivery reports a sendsms request asks Kannel for, as the SMS library
// asks and the report receiver reads them: Kannel calls the dlr-url
// RECEIPT_URL?t=TOKEN&d=%d&a=%A, putting the report's type for %d and the SMS
// centre's answer for %A.
#include <string>
#include <string_view>

namespace q7 {

// Kannel's report types: delivered to the phone (1), not delivered to the
// phone (2), queued at the SMS centre (4), taken by the SMS centre (8),
// refused by the SMS centre (16). The dlr-mask asks for all but 8, which
// says nothing a reader needs.
inline constexpr int kKannelReportMask = 1 | 2 | 4 | 16;

inline constexpr std::string_view kReportTokenArgument = "t";
inline constexpr std::string_view kReportTypeArgument = "d";
inline constexpr std::string_view kReportAnswerArgument = "a";

// The dlr-url of a message with receipt token `token` (base32: nothing in it
// needs escaping) at the receiver `receiptUrl`, which has no query.
inline std::string KannelReportUrl(std::string_view receiptUrl, std::string_view token) {
  std::string url(receiptUrl);
  url.append("?").append(kReportTokenArgument).append("=").append(token);
  url.append("&").append(kReportTypeArgument).append("=%d");
  url.append("&").append(kReportAnswerArgument).append("=%A");
  return url;
}

}  // namespace q7
