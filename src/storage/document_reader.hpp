#pragma once

#include <expected>
#include <string>

namespace quorvane {

// A file's bytes turned into the editor's text.
struct FileText {
  std::string markdown;  // LF breaks only
  std::string saved_markdown;  // the same text
  std::string encoding;
  std::string line_ending;
  std::string revision;  // of the raw bytes
};

// Reads a whole regular file, decoding and hashing it as it arrives. The
// failure text is the system's for a file that cannot be read, else the
// decoder's.
// Before the system's text when a document cannot be opened or read.
inline constexpr const char* kCouldNotOpen = "Could not open the document: ";

// Fails with kCouldNotOpen and the system's text when the file cannot be
// opened or read, with the decoder's own text when its bytes are not a document.
std::expected<FileText, std::string> read_file_text(const std::string& path);

}  // namespace quorvane
