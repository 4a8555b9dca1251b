/*
 * Exercises saving a closing window's modified documents, from the choice of a file name to the
 * files, the hub's snapshot and the stored window row. Each save test first calls close_with,
 * which begins the close and keeps its token, and then save, which presents that token. A save
 * that fails on one document still answers ok and puts the reason in the "error" field beside the
 * updated session; a refused call fails as a whole. Tests therefore check the answer first, then
 * that field, then what is on disk and in the snapshot.
 */
#include "windows/window_save.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "storage/document_file.hpp"
#include "storage/recent_files.hpp"
#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;
namespace fs = std::filesystem;

// Number 0 returns the suggestion untouched. Higher numbers first strip every trailing ".md",
// matched in lower case only, so "a.md.md" with 2 becomes "a (2).md" while "A.MD" with 1 keeps its
// ending and becomes "A.MD (1).md".
TEST(WindowSaveCandidate, NumbersAfterTheNameWithoutItsMdEndings) {
  struct Case {
    const char* suggested;
    unsigned number;
    const char* name;
  };
  const Case cases[] = {
      {"Untitled.md", 0, "Untitled.md"},         {"Untitled.md", 1, "Untitled (1).md"},
      {"Untitled.md", 999, "Untitled (999).md"}, {"a.md.md", 2, "a (2).md"},
      {"a.markdown", 0, "a.markdown"},           {"a.markdown", 1, "a.markdown (1).md"},
      {"A.MD", 1, "A.MD (1).md"},
  };
  for (const auto& c : cases) EXPECT_EQ(window_save_candidate(c.suggested, c.number), c.name);
}

// A closing window with its snapshot in the hub and a Documents folder of its own.
struct SaveHost : HubHost {
  fs::path documents = folder.path() / "Documents";
  std::uint64_t token = 0;
  int folder_lookups = 0;
  bool folder_known = true;

  SaveHost() {
    fs::create_directories(documents);
    // Reads the members at call time, so a test can change the folder or make it unknown after
    // construction. It captures this, so the host must stay where it was built.
    app.documents_folder = [this]() -> std::expected<fs::path, std::string> {
      ++folder_lookups;
      if (!folder_known) return std::unexpected(std::string("unknown path"));
      return documents;
    };
  }

  // Must run before save(), which otherwise sends token 0. A failed assertion here returns from
  // this helper only, and the calling test carries on.
  void close_with(std::vector<Document> documents_in_tabs) {
    Session session = session_of(std::move(documents_in_tabs), "");
    auto begun = invoke("main", "begin_window_close", {{"session", session_json(session)}, {"epoch", 0}});
    ASSERT_TRUE(begun.answer.ok) << begun.answer.error;
    token = begun.answer.value["token"];
  }

  testing::FakeShell::Result save() { return invoke("main", "save_window_documents", {{"token", token}}); }

  // Returns a copy taken inside the hub call, so later saves do not alter it. The window must
  // exist and have a snapshot, because the optional is dereferenced unchecked.
  Session stored() { return *with_hub([](HubState& s) { return s.windows.at("main").snapshot; }); }
};

// Gives the document its text only after building it with an empty one, so it counts as modified,
// and sets no path, so saving has to find it a name.
Document new_document(std::string id, std::string name, std::string text) {
  Document d = doc(std::move(id), std::move(name), "");
  d.markdown = std::move(text);
  return d;
}

std::string read(const fs::path& path) { return testing::read_bytes(path); }

TEST(SaveWindowDocuments, NewDocumentsTakeTheFirstUnusedNameInDocuments) {
  SaveHost host;
  testing::write_bytes(host.documents / "Notes.md", "older");
  fs::create_directory(host.documents / "Notes (1).md");  // a folder holds a name too
  Document untouched = doc("u", "Kept");
  // Notes.md and the folder Notes (1).md are taken, so "a" gets Notes (2).md. That file exists by
  // the time "b" is handled, which moves it on to Notes (3).md. The empty name falls back to
  // Untitled.md, and the unmodified document is skipped.
  host.close_with({new_document("a", "Notes", "first"), untouched, new_document("b", "Notes", "second"),
                   new_document("c", "", "third")});
  auto saved = host.save();
  ASSERT_TRUE(saved.answer.ok) << saved.answer.error;
  EXPECT_EQ(saved.answer.value["error"], nullptr);
  EXPECT_EQ(read(host.documents / "Notes.md"), "older");
  EXPECT_EQ(read(host.documents / "Notes (2).md"), "first");
  EXPECT_EQ(read(host.documents / "Notes (3).md"), "second");
  EXPECT_EQ(read(host.documents / "Untitled.md"), "third");

  const Session session = host.stored();
  ASSERT_EQ(session.documents.size(), 4u);
  // The stored path is the canonical one, so the expected path must be resolved too in case the
  // temporary folder lies behind a symbolic link.
  EXPECT_EQ(session.documents[0].path, fs::canonical(host.documents / "Notes (2).md").string());
  EXPECT_FALSE(is_modified(session.documents[0]));
  EXPECT_EQ(session.documents[1], untouched);
  // The hub's snapshot, the session sent back to the page and the row in the store must all agree
  // after a save.
  EXPECT_EQ(session_json(session), saved.answer.value["session"]);
  EXPECT_EQ(host.window_rows().at(0).second, session_text(session));
  // Every saved file went to the top of the recent files.
  auto recent = recent_files(*host.store);
  ASSERT_TRUE(recent);
  EXPECT_EQ(recent->size(), 3u);
}

TEST(SaveWindowDocuments, EveryCandidateTakenGivesItsOwnFailure) {
  SaveHost host;
  testing::write_bytes(host.documents / "Full.md", "");
  // Together with Full.md this takes all 1000 candidates, numbers 0 to 999, so the search has to
  // end with an error instead of trying 1000.
  for (unsigned n = 1; n <= 999; ++n) testing::write_bytes(host.documents / window_save_candidate("Full.md", n), "");
  host.close_with({new_document("a", "Full", "text")});
  auto saved = host.save();
  ASSERT_TRUE(saved.answer.ok) << saved.answer.error;
  EXPECT_EQ(saved.answer.value["error"], "Full: Could not find an unused document name.");
}

TEST(SaveWindowDocuments, StopsAtTheFirstFailureAndARetrySavesOnlyWhatIsLeft) {
  SaveHost host;
  const fs::path own = host.documents / "own.md";
  testing::write_bytes(own, "on disk");
  auto opened = read_document(own.string());
  ASSERT_TRUE(opened);
  Document changed_outside = *opened;
  changed_outside.id = "o";
  changed_outside.markdown = "typed";
  host.close_with({new_document("a", "First", "one"), changed_outside, new_document("b", "Last", "two")});
  // Written after the document was read, so the revision it carries no longer matches the disk and
  // its save must fail. It sits between two new documents to show that the one before is saved and
  // the one after is not attempted.
  testing::write_bytes(own, "changed by another program");

  auto saved = host.save();
  ASSERT_TRUE(saved.answer.ok) << saved.answer.error;
  const std::string error = saved.answer.value["error"];
  EXPECT_TRUE(error.starts_with(changed_outside.name + ": ")) << error;
  EXPECT_TRUE(fs::exists(host.documents / "First.md"));
  EXPECT_FALSE(fs::exists(host.documents / "Last.md"));
  Session session = host.stored();
  EXPECT_FALSE(is_modified(session.documents[0]));
  EXPECT_TRUE(is_modified(session.documents[2]));

  // The user resolves the clash; the second call writes only what is still modified.
  fs::remove(own);
  // Dropping the path turns the document into one without a file, so the retry picks a name in
  // Documents for it instead of comparing revisions again.
  ASSERT_TRUE(host.with_hub([](HubState& s) {
    s.windows.at("main").snapshot->documents[1].path.reset();
    return true;
  }));
  const auto first_written = fs::last_write_time(host.documents / "First.md");
  auto retried = host.save();
  ASSERT_TRUE(retried.answer.ok) << retried.answer.error;
  EXPECT_EQ(retried.answer.value["error"], nullptr);
  // An unchanged write time shows that the retry skipped the document already saved, not merely
  // that its content is the same.
  EXPECT_EQ(fs::last_write_time(host.documents / "First.md"), first_written);
  EXPECT_EQ(read(host.documents / (changed_outside.name)), "typed");
  EXPECT_EQ(read(host.documents / "Last.md"), "two");
}

TEST(SaveWindowDocuments, AnUnknownDocumentsFolderKeepsWhatWasAlreadySaved) {
  SaveHost host;
  const fs::path own = host.documents / "own.md";
  testing::write_bytes(own, "on disk");
  auto opened = read_document(own.string());
  ASSERT_TRUE(opened);
  Document with_file = *opened;
  with_file.id = "o";
  with_file.markdown = "typed";
  host.close_with({with_file, new_document("n", "Fresh", "new")});
  // Only a document without a path needs the folder, so the first one is still written to its own
  // file and the failure falls on "Fresh".
  host.folder_known = false;
  auto saved = host.save();
  ASSERT_TRUE(saved.answer.ok) << saved.answer.error;
  EXPECT_EQ(saved.answer.value["error"], "Fresh: Quorvane could not find your Documents folder.");
  // The written file's new revision is stored, so the next save does not call it changed outside.
  Session session = host.stored();
  EXPECT_FALSE(is_modified(session.documents[0]));
  EXPECT_EQ(session.documents[0].disk_revision, disk_revision("typed"));
  EXPECT_EQ(read(own), "typed");
}

TEST(SaveWindowDocuments, AMissingDocumentsFolderIsMadeWithTheUsersDefaultPermissions) {
  SaveHost host;
  // Removes the empty folder made by the constructor. The new location lacks its parent as well,
  // so two levels have to be created.
  fs::remove(host.documents);
  host.documents = host.folder.path() / "home" / "Documents";
  host.close_with({new_document("n", "Fresh", "new")});
  // A mask of 027 turns 0777 into 0750: everything for the owner, read and enter for the group,
  // nothing for others. The mask belongs to the whole process, so it is put back before any
  // assertion can leave the test early.
  const mode_t mask = ::umask(027);
  auto saved = host.save();
  ::umask(mask);
  ASSERT_TRUE(saved.answer.ok) << saved.answer.error;
  EXPECT_EQ(saved.answer.value["error"], nullptr);
  EXPECT_EQ(read(host.documents / "Fresh.md"), "new");
  EXPECT_EQ(fs::status(host.documents).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(SaveWindowDocuments, ADocumentsFolderThatCannotBeMadeIsReportedInWords) {
  SaveHost host;
  // A regular file in the parent's place makes creating the folder fail with "Not a directory"
  // whatever the user's permissions are.
  testing::write_bytes(host.folder.path() / "home", "a file where the home folder should be");
  host.documents = host.folder.path() / "home" / "Documents";
  host.close_with({new_document("n", "Fresh", "new")});
  auto saved = host.save();
  ASSERT_TRUE(saved.answer.ok) << saved.answer.error;
  EXPECT_EQ(saved.answer.value["error"], "Fresh: Could not create your Documents folder (" + host.documents.string() +
                                             "): Not a directory (os error 20)");
  EXPECT_TRUE(host.stored().documents[0].markdown == "new" && !host.stored().documents[0].path);
}

TEST(SaveWindowDocuments, RefusalsWriteNothing) {
  SaveHost host;
  host.close_with({new_document("a", "Nope", "text")});
  auto wrong = host.invoke("main", "save_window_documents", {{"token", host.token + 1}});
  EXPECT_EQ(wrong.answer.error, "This close operation is no longer active.");
  auto other = host.invoke("quorvane-2", "save_window_documents", {{"token", host.token}});
  EXPECT_EQ(other.answer.error, "This close operation is no longer active.");
  ASSERT_TRUE(host.invoke("main", "cancel_window_close", {{"token", host.token}}).answer.ok);
  EXPECT_EQ(host.save().answer.error, "This close operation is no longer active.");
  EXPECT_FALSE(fs::exists(host.documents / "Nope.md"));
  // The folder was never looked up, so all three refusals came before any work on the documents.
  EXPECT_EQ(host.folder_lookups, 0);

  HubHost bare;
  // Sets the closing state directly, without begin_window_close, so the token matches but there is
  // no snapshot to save. That gives a different error from a stale token.
  bare.set_operation(HubClosing{"main", 1});
  EXPECT_EQ(bare.invoke("main", "save_window_documents", {{"token", 1}}).answer.error, "No documents to save.");
}

}  // namespace
}  // namespace quorvane
