/*
 * Reads a request from standard input or a file through the same bounded loop.
 */
#include "cli/request_file.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/error.h"

namespace q7 {
namespace {

std::string ReadBounded(std::istream& in, size_t limit) {
  std::string text;
  char buffer[65536];
  // Testing gcount rather than the stream keeps a short last block. With a limit of 10, a 20-byte
  // file comes back as 11 bytes, so the caller can still tell that it was too long.
  while (text.size() <= limit && in.read(buffer, sizeof buffer).gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (text.size() > limit + 1) text.resize(limit + 1);
  return text;
}

}  // namespace

std::string ReadRequest(const std::string& source, size_t limit) {
  if (source == "-") return ReadBounded(std::cin, limit);
  std::error_code ec;
  // Asked before opening, because on Linux a folder can open as a stream and only fail when read.
  if (std::filesystem::is_directory(source, ec)) {
    throw Error(errnum::kInvalidArgument, "Request file " + source + " is a folder, not a file");
  }
  std::ifstream file(source, std::ios::binary);
  if (!file) throw Error(errnum::kFileNotFound, "File not found: " + source);
  return ReadBounded(file, limit);
}

}  // namespace q7
