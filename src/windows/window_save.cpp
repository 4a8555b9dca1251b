/*
 * Writes the modified documents of a closing window to disk and brings its stored session up to
 * date. The snapshot is copied under the hub lock, the files are written from that copy with the
 * hub unlocked, and a second locked step checks the close again before storing the result.
 * Documents with a path go back to their file; the others get the first free name in the Documents
 * folder. A failed document stops the loop but not the final step, so earlier saves are still
 * recorded.
 */
#include "windows/window_save.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "storage/document_commands.hpp"
#include "storage/document_file.hpp"
#include "storage/recent_files.hpp"
#include "storage/recovery.hpp"
#include "storage/save_journal.hpp"

namespace quorvane {
namespace {

constexpr unsigned kCandidates = 1000;
constexpr const char* kNoDocumentsText = "No documents to save.";
constexpr const char* kNoUnusedNameText = "Could not find an unused document name.";
constexpr const char* kNoDocumentsFolderText = "Quorvane could not find your Documents folder.";

// The Documents folder, made with the user's default permissions when the
// account has none yet, since the prompt promises to save new documents there.
std::expected<std::filesystem::path, std::string> documents_folder_made(const DocumentsFolder& documents_folder) {
  // An unset function counts as a failed lookup, since calling it would throw. The lookup's own
  // error text is replaced by the fixed one below.
  auto folder = documents_folder ? documents_folder() : std::unexpected(std::string());
  if (!folder) return std::unexpected(std::string(kNoDocumentsFolderText));
  std::error_code error;
  // A folder that already exists is not an error here, so this can run again for each new
  // document.
  std::filesystem::create_directories(*folder, error);
  if (error)
    return std::unexpected("Could not create your Documents folder (" + folder->string() +
                           "): " + platform::os_error_text(error.value()));
  return folder;
}

// A file, a folder or even a dangling link holds the name.
bool name_taken(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status looks at the link itself and not at its target. If the status cannot be read,
  // the name counts as free and the write that follows decides.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The first candidate that nobody holds, written without overwriting. A write
// that fails because another writer took the name meanwhile moves on.
std::expected<Document, std::string> save_as_new_file(const Document& document, const std::filesystem::path& folder,
                                                      SaveJournal& journal) {
  const std::string suggested = default_document_file_name(document.name);
  // Returned as it stands when all 1000 names are taken. After a lost race for a name it holds
  // that write's error instead.
  std::expected<Document, std::string> pending = std::unexpected(std::string(kNoUnusedNameText));
  for (unsigned number = 0; number < kCandidates; ++number) {
    const std::filesystem::path target = folder / window_save_candidate(suggested, number);
    if (name_taken(target)) continue;
    pending = write_document(document, target.string(), true, &journal);
    // A failure while the name is still free has another cause, such as a full disk, and would
    // only repeat under the next name, so it is returned at once.
    if (pending || !name_taken(target)) return pending;
  }
  return pending;
}

}  // namespace

std::string window_save_candidate(std::string_view suggested, unsigned number) {
  if (number == 0) return std::string(suggested);
  while (suggested.ends_with(".md")) suggested.remove_suffix(3);
  // "notes.md.md" with number 2 becomes "notes (2).md". The ending is matched by case, so
  // "notes.MD" with 1 becomes "notes.MD (1).md".
  return std::string(suggested) + " (" + std::to_string(number) + ").md";
}

std::expected<WindowSaveResult, std::string> save_window_documents(Hub& hub, Store& store,
                                                                   const DocumentsFolder& documents_folder,
                                                                   std::string_view caller, std::uint64_t token) {
  auto copied = hub.with([&](HubState& state) -> std::expected<Session, std::string> {
    if (auto check = check_close_operation(state.operation, caller, token); !check)
      return std::unexpected(std::move(check.error()));
    auto entry = find_window_entry(state, caller);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (!(*entry)->snapshot) return std::unexpected(std::string(kNoDocumentsText));
    // Returned as a copy: the entry may change or vanish while the files are being written without
    // the lock.
    return *(*entry)->snapshot;
  });
  if (!copied) return std::unexpected(std::move(copied.error()));

  WindowSaveResult result{.session = std::move(*copied), .error = std::nullopt};
  StoreSaveJournal journal(store);
  for (Document& document : result.session.documents) {
    if (!is_modified(document)) continue;
    std::expected<Document, std::string> saved;
    // The third argument of write_document differs between the two ways: false for a document's
    // own file, which may be replaced, and true for a new file, which must not overwrite.
    if (document.path) {
      saved = write_document(document, *document.path, false, &journal);
    } else if (auto folder = documents_folder_made(documents_folder); !folder) {
      saved = std::unexpected(std::move(folder.error()));
    } else {
      saved = save_as_new_file(document, *folder, journal);
    }
    if (!saved) {
      // Kept in the result rather than returned as the function's error. This document and those
      // after it stay modified in the session, while those before it already hold their saved
      // form.
      result.error = document.name + ": " + saved.error();
      break;
    }
    // Updating the recent files is a side matter, so its failure does not undo a save that worked.
    if (saved->path) (void)store_remember_file(store, *saved->path);
    document = std::move(*saved);
  }

  return hub.with([&](HubState& state) -> std::expected<WindowSaveResult, std::string> {
    // Checked again because the close may have been cancelled or ended during the writes. In that
    // case files already written stay on disk, but neither the stored row nor the snapshot
    // changes.
    if (auto check = check_close_operation(state.operation, caller, token); !check)
      return std::unexpected(std::move(check.error()));
    auto entry = find_window_entry(state, caller);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // The session is copied into the row because the result still has to be returned. The snapshot
    // takes the row over only once the store has accepted it.
    std::vector<std::pair<std::string, Session>> rows{{std::string(caller), result.session}};
    if (auto stored = save_window_sessions(store, rows, {}, nullptr); !stored)
      return std::unexpected(std::move(stored.error()));
    (*entry)->snapshot = std::move(rows.front().second);
    return std::move(result);
  });
}

}  // namespace quorvane
