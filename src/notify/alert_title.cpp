#include "notify/alert_title.h"

#include <string_view>

#include "text/multi_lang.h"

namespace q7 {
namespace {

constexpr int32_t kAlertTitleText = 15457;  // the module text that m_sTitle holds

}  // namespace

std::string OperatorTitle(GetDatasMembers& members, const std::string& localeId) {
  if (!members.env.settings().text.title_in_operator_language) return members.m_sTitle;
  std::string title = GetLangString(ModuleTextKey(kAlertTitleText), localeId);
  return title.empty() ? members.m_sTitle : title;
}

std::string MailSubject(const GetDatasMembers& members, const std::string& title) {
  const std::string& suffix = members.env.settings().text.subject_suffix;
  std::string subject = title;
  const std::pair<std::string_view, std::string> fields[] = {
      {"{account}", members.m_sAccount},
      {"{year}", members.m_sYear},
      {"{period}", std::to_string(members.m_iLastPeriod)},
  };
  for (std::size_t at = 0; at < suffix.size();) {
    bool replaced = false;
    for (const auto& [name, value] : fields) {
      if (suffix.compare(at, name.size(), name) == 0) {
        subject += value;
        at += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) subject += suffix[at++];
  }
  return subject;
}

}  // namespace q7
