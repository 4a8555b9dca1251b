#pragma once

#include <expected>
#include <optional>
#include <string>

#include "core/records.hpp"

namespace quorvane {

class Store;
class StoreConnection;

// What a save is about to do, recorded in the store before the file system
// sees it. A kill after the rename but before the page has stored the answer
// leaves the file with our bytes and the stored session with the revision
// before them; a kill between naming the new bytes and the rename leaves a
// hidden copy beside the file. The record lets the next start tell both
// apart from anyone else's doing.
struct SaveRecord {
  std::string document;                  // the document's id
  std::string path;                      // the target, canonical where it resolved
  std::optional<std::string> replaced;   // the revision the document knew of the target, its own file only
  std::optional<std::string> written;    // the revision of the new bytes, once known
  std::optional<std::string> temporary;  // the hidden name the bytes have until the rename
};

class SaveJournal {
 public:
  virtual ~SaveJournal() = default;
  // Durable when it returns. A failure here does not fail the save: the
  // record only helps after a crash.
  virtual void record(const SaveRecord& record) = 0;
  virtual void forget(const std::string& document) = 0;
};

// One record per document, in the store's save_journal table.
class StoreSaveJournal final : public SaveJournal {
 public:
  explicit StoreSaveJournal(Store& store) : store_(store) {}
  void record(const SaveRecord& record) override;
  void forget(const std::string& document) override;

 private:
  Store& store_;
};

// Inside the transaction that stores a window's session. A document holding
// the revision a save wrote has heard of it, so the record goes. A session
// from the page that still holds the revision before the write was sent after
// the save: its text is newer than the bytes written, which the record notes.
std::expected<void, std::string> note_stored_session(StoreConnection& db, const Session& session, bool from_page);

// At start, before any save: removes the hidden copies that killed saves left
// and that are provably ours (recorded before they existed, our naming
// pattern, beside the target, a single link, the recorded bytes when those
// were known), and drops the records that only served that.
void remove_save_leftovers(Store& store);

// On the first restore of the previous run's session: a document whose own
// file holds exactly the bytes a killed save wrote over the revision it still
// knows takes that write as saved: the file's revision and text as its saved
// state, and the file's text as its text too unless the session stored later
// text. Every other record is dropped.
void apply_unheard_saves(Store& store, Session& session);

}  // namespace quorvane
