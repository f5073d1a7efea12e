#pragma once
// Debian's Chromium without a screen, to look at a mail as a person sees it.
// Each call is a browser of its own with a new empty profile, no network
// services of its own (no updates, sync, QUIC or background fetches) and the
// sandbox on unless the process runs as root, where Chromium refuses it.
#include <optional>
#include <string>
#include <vector>

namespace q7 {

// Where Debian installs it.
inline constexpr const char* kChromiumPath = "/usr/bin/chromium";

bool ChromiumIsInstalled();

struct ChromiumRun {
  bool finished = false;  // exited 0 within the time allowed
  std::string output;     // what it wrote on standard output
};

// Runs Chromium headless on `url` with the extra arguments `arguments`
// (e.g. "--dump-dom" or "--screenshot=FILE"), waiting at most `timeout_s`
// seconds; a browser still running then is killed. Standard error is thrown
// away. The profile folder is removed afterwards.
ChromiumRun RunHeadlessChromium(const std::string& url, const std::vector<std::string>& arguments,
                                int timeout_s = 60);

// "file://" and the absolute path, each byte outside the unreserved set
// percent-encoded.
std::string FileUrl(const std::string& absolute_path);

}  // namespace q7
