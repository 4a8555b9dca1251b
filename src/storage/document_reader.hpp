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

// Before the cause when a document's path cannot be resolved.
inline constexpr const char* kCouldNotOpen = "Could not open the document: ";

// The page holds paths as JSON text, so a file whose path has no text form
// could be shown but never found again: it is not opened at all.
inline constexpr const char* kPathNotText =
    "Could not open the document: Its path is not valid UTF-8 text. Rename the file or the folder that holds it.";

// Reads a whole regular file at a resolved path, decoding and hashing it as
// it arrives. Fails with the system's text alone when the file cannot be
// opened or read, with the decoder's own text when its bytes are not a document.
std::expected<FileText, std::string> read_file_text(const std::string& path);

}  // namespace quorvane
