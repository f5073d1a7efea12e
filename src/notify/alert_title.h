#pragma once
// The alert title as each operator reads it, and the mail subject made of it.
#include <string>

#include "notify/run_context.h"

namespace q7 {

// The run's title, the title in the default language; with
// [text] title_in_operator_language, the title in the language of
// `localeId`, found as every lookup finds its text (locale, language, default
// locale), and the run's title when that text is empty.
std::string OperatorTitle(const RunContext& run, const std::string& localeId);

// `title`, followed by [text] subject_suffix with {account}, {year} and
// {period} replaced by the run's account, year and period.
std::string MailSubject(const RunContext& run, const std::string& title);

}  // namespace q7
