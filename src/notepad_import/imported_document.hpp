#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records.hpp"

namespace quorvane {

// The document of a Notepad tab that is not taken from a Markdown file on
// disk: no path, no revision, named after the saved file or the text's first
// words. Its markdown is left empty for the caller to fill.
Document build_imported_document(std::string_view key, const std::optional<std::string>& path, std::string_view text);

// Whether a Notepad path names a Markdown file ("md" or "markdown", any ASCII
// case). Notepad's paths are Windows paths, so "\" separates too.
bool is_markdown_path(std::string_view path);

// Notepad's text with every CR LF and then every lone CR turned into LF.
std::string to_lf_line_breaks(std::string_view text);

}  // namespace quorvane
