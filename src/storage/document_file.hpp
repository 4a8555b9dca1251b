#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/records.hpp"

namespace quorvane {

class SaveJournal;

// Both run on the caller's thread and block it for the file work; neither
// takes a lock.

// Reads a Markdown file into a Document: canonical path, detected encoding
// and line ending, text normalised to LF, revision of the raw bytes, empty id.
std::expected<Document, std::string> read_document(const std::string& path);

// Writes the document's text in its encoding and line ending through a
// temporary file in the target's folder, refusing non-Markdown names and a
// file of its own that changed on disk since `disk_revision`. With
// `no_overwrite` an existing target is never replaced. Answers the document
// as it now stands on disk. A journal, when given, hears what the save is
// about to do before the file system does it.
std::expected<Document, std::string> write_document(const Document& document, const std::string& target,
                                                    bool no_overwrite, SaveJournal* journal = nullptr);
// The same, reusing the document's buffers for the answer.
std::expected<Document, std::string> write_document(Document&& document, const std::string& target,
                                                    bool no_overwrite, SaveJournal* journal = nullptr);

// A save whose file would have a path with no text form writes nothing: the
// page could not name that file again.
inline constexpr const char* kSavePathNotText =
    "Could not save the document: Its path is not valid UTF-8 text. Choose another folder or file name.";

// Lowercase hexadecimal SHA-256 of a file's raw bytes.
std::string disk_revision(std::string_view bytes);

std::string replace_document_error(std::string_view cause);
std::string create_document_error(std::string_view cause);

// The final component of a path; none for a root, an empty path or "..".
std::optional<std::string_view> path_file_name(std::string_view path);

// The part of the final component after its last dot; none when there is no
// dot or the only dot starts the name.
std::optional<std::string_view> path_extension(std::string_view path);

// The path without its final component ("" for a bare relative name).
std::optional<std::string> path_folder(std::string_view path);

}  // namespace quorvane
