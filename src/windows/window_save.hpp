#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "windows/hub.hpp"
#include "windows/hub_records.hpp"

namespace quorvane {

class Store;

using DocumentsFolder = std::function<std::expected<std::filesystem::path, std::string>()>;

// File name number `number` (0 to 999) for a new document whose suggested
// save name is `suggested`: the name itself, then the name without its
// trailing ".md" endings followed by " (N).md".
std::string window_save_candidate(std::string_view suggested, unsigned number);

// "save_window_documents": saves every modified document of the closing
// window's snapshot (into its file, or as a new file in the Documents folder
// under the first unused candidate name), stores the session as far as it was
// saved and answers it with the first failure. A missing Documents folder is
// made first; one that cannot be found or made is that document's failure, so
// documents saved before it keep their new revisions. Blocking pool: writes
// files with the hub unlocked.
std::expected<WindowSaveResult, std::string> save_window_documents(Hub& hub, Store& store,
                                                                   const DocumentsFolder& documents_folder,
                                                                   std::string_view caller, std::uint64_t token);

}  // namespace quorvane
