#pragma once
// The Maildir's tmp/ after a writer that died mid-write (a SIGKILL, a crash,
// a power cut): the half-written file is never moved to new/ and would stay
// for good. As every Maildir reader does, a session removes such files once
// nobody can still be writing them.
#include <chrono>
#include <string>

namespace q7 {

// How long a file in tmp/ may go untouched before it counts as abandoned.
inline constexpr std::chrono::hours kStaleStagedAge{36};

// Removes each regular file directly in `tmp` whose last access and last
// modification are both more than kStaleStagedAge ago; symbolic links, folders and
// younger files stay. A file that cannot be read or removed is left as it is:
// the sweep never stops a session.
void RemoveStaleStagedFiles(const std::string& tmp);

}  // namespace q7
