#pragma once
// The account and year a request names, read before the run: they name the
// metrics file and label its series, also for a run that the host stops
// before it begins.
#include <cstddef>
#include <string>
#include <string_view>

namespace q7 {

struct RequestAccount {
  std::string account, year;
};

// The root's `account` and `year` of `request` (at most `maxBytes`, as
// [xml] max_text_bytes bounds it); each "" when the request is not
// well-formed, lacks it, or holds one that cannot be part of a name
// (component/request_names.h).
RequestAccount RequestAccountOf(std::string_view request, size_t maxBytes);

}  // namespace q7
