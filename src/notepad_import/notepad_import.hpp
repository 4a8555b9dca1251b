#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/records.hpp"

namespace quorvane {

class Store;

// Notepad's recoverable tabs, in Notepad's order.
struct NotepadImportResult {
  std::vector<Document> documents;
  std::vector<std::string> keys;      // the tab key of each document
  std::vector<std::string> warnings;  // the tab-order warning first, then unusable tabs
  std::optional<std::string> backup_folder;  // none when nothing was to be imported

  bool operator==(const NotepadImportResult&) const = default;
};

// {"documents":[...],"keys":[...],"warnings":[...],"backupFolder":...}
void serialize_notepad_import_result(std::string& out, const NotepadImportResult& result);

// Finds the tabs not yet imported (all of them with `force`), copies every
// state file it reads into a new backup folder and turns each readable tab
// into a document. Runs on the calling thread; holds the store's lock only to
// read the imported keys. Notepad's files are only listed and read.
// Tabs whose document ("notepad-" and the key) is open in another window, as
// `open_ids` lists them, are left out even when forced: a second tab with one id
// would lose edits at the next consolidation.
std::expected<NotepadImportResult, std::string> prepare_notepad_import(Store& store, bool force,
                                                                       const std::vector<std::string>& open_ids = {});

// Appends the keys not yet recorded to the store's imported keys, under one
// hold of the store's lock. A stored list that is not a list of strings is
// replaced; a failed read fails and writes nothing.
std::expected<void, std::string> finish_notepad_import(Store& store, const std::vector<std::string>& keys);

// The payload to store: the stored row's keys (none for a missing row or an
// unparsable payload) followed by the new ones not among them; the read's failure
// when the row could not be read.
std::expected<std::string, std::string> merged_imported_keys(
    const std::expected<std::optional<std::string>, std::string>& stored, const std::vector<std::string>& keys);

}  // namespace quorvane
