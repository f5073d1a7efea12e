/*
 * Chooses the title an operator reads and builds the mail subject from a title and the configured
 * suffix, both by the settings of the run passed in.
 */
#include "notify/alert_title.h"

#include <string_view>

#include "text/multi_lang.h"

namespace q7 {
namespace {

constexpr int32_t kAlertTitleText = 15457;  // the module text that m_sTitle holds

}  // namespace

std::string OperatorTitle(const RunContext& run, const std::string& localeId) {
  if (!run.settings().text.title_in_operator_language) return run.title;
  std::string title = GetLangString(ModuleTextKey(kAlertTitleText), localeId);
  return title.empty() ? run.title : title;
}

std::string MailSubject(const RunContext& run, const std::string& title) {
  const std::string& suffix = run.settings().text.subject_suffix;
  std::string subject = title;
  const std::pair<std::string_view, std::string> fields[] = {
      {"{account}", run.account},
      {"{year}", run.year},
      {"{period}", std::to_string(run.period)},
  };
  // One pass from left to right: a value put in is not scanned again, and text that matches no
  // field is copied byte by byte. With year "2024" and period 3, " {year}/{period}" adds "
  // 2024/3".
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
