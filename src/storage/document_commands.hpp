#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.hpp"
#include "storage/recent_files.hpp"

namespace quorvane {

class Store;

namespace platform {
class Dialogs;
struct ConfirmDialogOptions;
struct FileFilter;
struct PickedItem;
}  // namespace platform

inline constexpr const char* kRecentHistoryWarning = "The file was saved, but recent history could not be updated: ";
inline constexpr const char* kNotAPath = "URL is not a valid path";

// The question asked before a name that got ".md" after the save dialog
// replaces the file of that name.
platform::ConfirmDialogOptions replace_question(std::string_view path);

// "Markdown": md, markdown.
const platform::FileFilter& markdown_filter();

// Control characters and the nine characters Windows reserves in file names
// become "_"; everything else stays.
std::string sanitize_file_name(std::string_view text);

// The save dialog's suggestion for a document name: made safe, trimmed of
// spaces and dots, "Untitled" when empty, ".md" added unless it already ends
// in .md or .markdown.
std::string default_document_file_name(std::string_view name);

// The local path a URL names, or nothing: it needs a hierarchical path and no
// host other than "localhost". Linux has no UNC form, so a file URL naming
// another host has no path here. Percent escapes are decoded; a decoded NUL
// would cut the path short at the system call, so it is refused.
std::optional<std::string> file_url_to_path(std::string_view url);

// A picked item as a path; a URL without one fails with kNotAPath.
std::expected<std::string, std::string> picked_item_path(const platform::PickedItem& item);

// The picks in order; the first failure alone, and then no document at all.
std::expected<std::vector<Document>, std::string> read_picked_files(const std::vector<platform::PickedItem>& items);

// One result per launch path, in order; a failure reads "<path as queued>: <message>".
std::vector<LaunchFileResult> read_launch_documents(const std::vector<std::string>& paths);

// The bodies of the open and save commands. The last two run on a blocking-pool
// thread: they wait for the dialog, read or write files, and hold no lock
// while doing so.
std::expected<Document, std::string> open_recent(const std::string& path);
std::expected<std::vector<Document>, std::string> open_documents_blocking(platform::Dialogs& dialogs);
// Null: the dialog was cancelled. Without a store the save still succeeds, with the warning.
std::expected<std::optional<DocumentSaveResult>, std::string> save_document_blocking(platform::Dialogs& dialogs,
                                                                                     Store* store, Document document,
                                                                                     bool save_as,
                                                                                     const WallClock& clock = {});

}  // namespace quorvane
