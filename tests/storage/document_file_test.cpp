/*
 * Checks reading, decoding, saving and change detection of Markdown documents against real files
 * in a temporary folder. A test puts bytes on disk, gets a Document from read_document or fresh,
 * hands it to write_document, and then compares the returned fields, the exact error text and the
 * bytes left behind. The thread running through the cases is disk_revision, the SHA-256 of a
 * file's raw bytes: it is taken when a document is read or saved, and a later save to the same
 * path is refused if the file no longer hashes to it. Folder listings after a save show whether a
 * temporary file was left over.
 */
#include "storage/document_file.hpp"

#include "platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include <openssl/evp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// These texts are written out in full and compared exactly, so rewording a message in the storage
// code fails the tests until it is changed here too.
constexpr const char* changed_message =
    "This file changed outside Quorvane. Use Save As to save your work separately without overwriting those "
    "changes.";
constexpr const char* extension_message = "Choose a Markdown filename ending in .md or .markdown.";
constexpr const char* not_utf8 = "This file is not valid UTF-8 or BOM-marked UTF-16. Its contents were not changed.";
constexpr const char* utf16_odd = "The UTF-16 document has an incomplete character.";
constexpr const char* utf16_bad = "The document contains invalid UTF-16 text.";

// Hashes with OpenSSL directly, so that revisions are compared with a digest computed apart from
// the storage code. A SHA-256 digest fills all 32 bytes, which is why the loop can run over the
// whole array. The high half of a byte comes first: 0xE3 becomes "e3".
std::string sha256_of(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned char b : digest) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 0xf];
  }
  return hex;
}

// Tests that need a relative path change the working folder for their scope.
struct WorkingFolder {
  // Initialised before the constructor body runs, so it holds the folder from before the change,
  // and the destructor can go back to it even when a failed ASSERT leaves the scope early. The
  // working folder belongs to the whole process, so no other thread should depend on it meanwhile.
  fs::path previous = fs::current_path();
  explicit WorkingFolder(const fs::path& folder) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous); }
};

// GoogleTest builds a new fixture for each test, so no test sees files of another. `folder` must
// stay declared before `dir`, which is initialised from it.
struct DocumentFileTest : ::testing::Test {
  quorvane::testing::TempFolder folder{"document-file-test"};
  const fs::path dir = folder.path();

  // The returned string is the path of the written file, ready to pass to read_document. Putting a
  // name again replaces the earlier bytes, which is how the tests play the part of another
  // program.
  std::string put(const std::string& name, const std::string& bytes) { return folder.put(name, bytes); }
  static std::string contents(const fs::path& path) { return quorvane::testing::read_bytes(path); }
  std::vector<std::string> entries() const { return folder.entries(); }
  // A document as read from `name` after writing `bytes` there.
  Document opened(const std::string& name, const std::string& bytes) {
    // EXPECT is used because ASSERT needs a function returning void. A failed read is therefore
    // reported here, and the caller goes on with an empty Document.
    auto document = read_document(put(name, bytes));
    EXPECT_TRUE(document) << document.error();
    return document.value_or(Document{});
  }
};

// One row of the table below: the file's bytes and what reading them must give.
struct ReadCase {
  const char* label;
  std::string bytes;
  std::string encoding;  // empty: the read fails with `text`
  std::string line_ending;
  std::string text;
};

// The table also fixes which line ending is reported for mixed files: one CRLF anywhere gives
// "CRLF", otherwise one CR gives "CR", otherwise "LF". In "a\r\r\nb" the first CR is a break of
// its own and the CRLF is a second one, so the text is "a\n\nb" and the style is CRLF. A file
// without breaks counts as LF.
TEST_F(DocumentFileTest, ReadsEveryEncodingMarkAndLineEnding) {
  // Literals with a NUL inside need the `s` suffix, because a plain literal would be cut at the
  // first NUL when it becomes a string. Some are split in two because a hex escape takes in all
  // hex digits after it: "\xBF" followed directly by "a" would be read as one escape. For "UTF-16
  // LE text", FF FE is the mark, 41 00 is A, 0D 00 0A 00 is a CRLF and E9 00 is U+00E9, so the
  // text is A, LF and C3 A9.
  const ReadCase cases[] = {
      {"empty file", "", "UTF-8", "LF", ""},
      {"UTF-16 LE mark only", "\xFF\xFE", "UTF-16 LE", "LF", ""},
      {"UTF-16 BE mark only", "\xFE\xFF", "UTF-16 BE", "LF", ""},
      {"UTF-8 mark only", "\xEF\xBB\xBF", "UTF-8 BOM", "LF", ""},
      {"UTF-16 LE text", "\xFF\xFE\x41\x00\x0D\x00\x0A\x00\xE9\x00"s, "UTF-16 LE", "CRLF", "A\n\xC3\xA9"},
      {"UTF-16 BE text", "\xFE\xFF\x00\x41\x00\x0D\x00\x42"s, "UTF-16 BE", "CR", "A\nB"},
      {"UTF-16 LE pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "UTF-16 LE", "LF", "\xF0\x9F\x98\x80"},
      {"UTF-16 BE pair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "UTF-16 BE", "LF", "\xF0\x9F\x98\x80"},
      {"UTF-16 NUL first", "\xFF\xFE\x00\x00"s, "UTF-16 LE", "LF", "\0"s},
      {"UTF-16 second mark", "\xFF\xFE\xFF\xFE"s, "UTF-16 LE", "LF", "\xEF\xBB\xBF"},
      {"UTF-16 LE odd length", "\xFF\xFE\x41", "", "", utf16_odd},
      {"UTF-16 BE odd length", "\xFE\xFF\x00\x41\x00"s, "", "", utf16_odd},
      {"odd length outranks a bad surrogate", "\xFF\xFE\x00\xD8\x41"s, "", "", utf16_odd},
      {"high surrogate then letter", "\xFF\xFE\x00\xD8\x41\x00"s, "", "", utf16_bad},
      {"lone low surrogate", "\xFF\xFE\x00\xDC\x41\x00"s, "", "", utf16_bad},
      {"high surrogate at end", "\xFE\xFF\x00\x41\xD8\x00"s, "", "", utf16_bad},
      {"UTF-8 second mark", "\xEF\xBB\xBF\xEF\xBB\xBF"
                            "a",
       "UTF-8 BOM", "LF", "\xEF\xBB\xBF"
                          "a"},
      {"UTF-8 text", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "UTF-8", "LF", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"NUL and controls", "x\0\x01\x1Fy"s, "UTF-8", "LF", "x\0\x01\x1Fy"s},
      {"CRLF wins a mix", "a\r\nb\nc", "UTF-8", "CRLF", "a\nb\nc"},
      {"lone CR wins over LF", "a\rb\nc", "UTF-8", "CR", "a\nb\nc"},
      {"LF only", "a\nb", "UTF-8", "LF", "a\nb"},
      {"CR CR LF", "a\r\r\nb", "UTF-8", "CRLF", "a\n\nb"},
      {"CR at end", "a\r", "UTF-8", "CR", "a\n"},
      {"breaks past a word", "0123456789abc\r\n0123456789\xC3\xA9\rx", "UTF-8", "CRLF",
       "0123456789abc\n0123456789\xC3\xA9\nx"},
      {"UTF-8 mark before CRLF", "\xEF\xBB\xBF"
                                 "ab\r\ncd",
       "UTF-8 BOM", "CRLF", "ab\ncd"},
      {"two-byte mark prefix", "\xEF\xBB", "", "", not_utf8},
      {"lone continuation", "a\x80", "", "", not_utf8},
      {"overlong two bytes", "\xC0\xAF", "", "", not_utf8},
      {"overlong three bytes", "\xE0\x80\xAF", "", "", not_utf8},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", "", "", not_utf8},
      {"encoded surrogate", "\xED\xA0\x80", "", "", not_utf8},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "", "", not_utf8},
      {"truncated at end", "0123456789\xE2\x82", "", "", not_utf8},
      {"invalid after UTF-8 mark", "\xEF\xBB\xBF\xFF", "", "", not_utf8},
      {"Latin-1 text", "caf\xE9", "", "", not_utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = put("case.md", c.bytes);
    auto document = read_document(path);
    // An empty encoding marks a row that must fail. The file is read back as well, since the
    // messages promise that its contents were left alone.
    if (c.encoding.empty()) {
      ASSERT_FALSE(document);
      EXPECT_EQ(document.error(), c.text);
      EXPECT_EQ(contents(path), c.bytes);
      continue;
    }
    ASSERT_TRUE(document) << document.error();
    // Reading sets path, name and content but no id; a caller has to supply one.
    EXPECT_EQ(document->id, "");
    EXPECT_EQ(document->path, path);
    EXPECT_EQ(document->name, "case.md");
    EXPECT_EQ(document->encoding, c.encoding);
    EXPECT_EQ(document->line_ending, c.line_ending);
    // Straight after a read the saved copies equal the live fields, so the document starts out
    // with nothing to save.
    EXPECT_EQ(document->saved_line_ending, c.line_ending);
    EXPECT_EQ(document->markdown, c.text);
    EXPECT_EQ(document->saved_markdown, c.text);
    // The hash covers the raw bytes, mark and original breaks included, and not the decoded text.
    // It can therefore tell apart files that decode to the same text.
    EXPECT_EQ(document->disk_revision, sha256_of(c.bytes));
  }
  // A digest written out by hand ties the empty file's revision to a fixed value, without going
  // through sha256_of.
  EXPECT_EQ(opened("empty.md", "").disk_revision, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Both files decode to "a", but the three mark bytes must still give a different revision.
  EXPECT_NE(opened("marked.md", "\xEF\xBB\xBF" "a").disk_revision, opened("plain.md", "a").disk_revision);
}

TEST_F(DocumentFileTest, EveryPathFormGivesTheCanonicalPathAndName) {
  const std::string real = put("Notes.md", "x");
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "Notes.md", dir / "sub" / "alias.md");
  // The relative form "../Notes.md" resolves only from inside sub, so the working folder has to
  // change before the loop.
  WorkingFolder in_sub(dir / "sub");
  for (const std::string& form : {"../Notes.md"s, (dir / "sub/alias.md").string(), (dir / "sub/../Notes.md").string()}) {
    auto document = read_document(form);
    ASSERT_TRUE(document) << form << ": " << document.error();
    EXPECT_EQ(document->path, real);
    // The name comes from the resolved file: opening alias.md gives "Notes.md", the target of the
    // link.
    EXPECT_EQ(document->name, "Notes.md");
  }
}

// A path that cannot be resolved is "could not open"; a resolved file that
// cannot be read fails with the system's text alone.
TEST_F(DocumentFileTest, ReadFailures) {
  fs::create_directory(dir / "folder.md");
  EXPECT_EQ(read_document((dir / "missing.md").string()).error(),
            "Could not open the document: No such file or directory (os error 2)");
  EXPECT_EQ(read_document((dir / "folder.md").string()).error(), "Is a directory (os error 21)");
  const std::string locked = put("locked.md", "secret");
  ::chmod(locked.c_str(), 0);
  if (::geteuid() != 0) {  // root reads it all the same
    EXPECT_EQ(read_document(locked).error(), "Permission denied (os error 13)");
  }
  // The part before the NUL names a file that exists. If the path were cut there, as C string
  // calls do, a.md would be opened; the whole path must be refused instead.
  EXPECT_EQ(read_document(put("a.md", "a") + "\0.txt"s).error(),
            "Could not open the document: Invalid argument (os error 22)");
}

// A blocking open of a FIFO for reading waits until someone opens it for writing, so a reader that
// doesn't look at the file type first could hang forever.
TEST_F(DocumentFileTest, FifoNamedLikeADocumentFailsPromptly) {
  const std::string fifo = (dir / "x.md").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The read runs in its own thread so that the test can set a time limit. launch::async is
  // needed: a deferred task would not start until get().
  auto pending = std::async(std::launch::async, [&] { return read_document(fifo); });
  // The destructor of a future from std::async waits for its task. Without a writer to release the
  // reader, the return inside FAIL would hang as well.
  if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // Release a reader stuck on the FIFO so the test can end.
    int writer = ::open(fifo.c_str(), O_WRONLY);
    ::close(writer);
    FAIL() << "reading a FIFO blocked";
  }
  EXPECT_EQ(pending.get().error(), "This is not a regular file.");
}

// Builds a document that was never on disk. No path or disk_revision is set, so write_document has
// nothing to compare and may replace an existing target.
Document fresh(std::string markdown, std::string encoding = "UTF-8", std::string line_ending = "LF") {
  Document document;
  document.id = "doc-1";
  document.name = "Untitled";
  document.markdown = std::move(markdown);
  document.encoding = std::move(encoding);
  document.line_ending = std::move(line_ending);
  return document;
}

TEST_F(DocumentFileTest, RoundTripsEveryEncodingAndLineEnding) {
  // Holds a two-byte character, a character that needs a surrogate pair in UTF-16, and blank
  // lines, so breaks also stand next to each other.
  const std::string text = "# Title\n\ncaf\xC3\xA9 \xF0\x9F\x98\x80\n\nend";
  for (const char* encoding : {"UTF-8", "UTF-8 BOM", "UTF-16 LE", "UTF-16 BE"}) {
    for (const char* ending : {"LF", "CRLF", "CR"}) {
      SCOPED_TRACE(std::string(encoding) + " " + ending);
      const std::string target = (dir / "round.md").string();
      // All twelve combinations go to the same file, so from the second one on the save replaces
      // an existing document.
      auto saved = write_document(fresh(text, encoding, ending), target, false);
      ASSERT_TRUE(saved) << saved.error();
      EXPECT_FALSE(is_modified(*saved));
      EXPECT_EQ(saved->id, "doc-1");
      EXPECT_EQ(saved->path, target);
      EXPECT_EQ(saved->name, "round.md");
      EXPECT_EQ(saved->saved_line_ending, ending);
      // Hashing what is on disk shows that the revision describes the encoded bytes, with mark and
      // converted breaks, and not the text in memory.
      EXPECT_EQ(saved->disk_revision, sha256_of(contents(target)));

      auto read = read_document(target);
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(read->markdown, text);
      EXPECT_EQ(read->encoding, encoding);
      EXPECT_EQ(read->line_ending, ending);
      EXPECT_EQ(read->disk_revision, saved->disk_revision);
    }
  }
  // A temporary file left behind by one of the twelve saves would show up in this list.
  EXPECT_EQ(entries(), std::vector<std::string>{"round.md"});
}

// Breaks are brought to LF before they are turned into the chosen ending. Replacing each "\n"
// directly would turn "a\r\nb" into "a\r\r\nb".
TEST_F(DocumentFileTest, ConvertsLineEndingsWithoutDoubling) {
  const std::string target = (dir / "n.md").string();
  ASSERT_TRUE(write_document(fresh("a\r\nb\rc\nd", "UTF-8", "CRLF"), target, false));
  EXPECT_EQ(contents(target), "a\r\nb\r\nc\r\nd");
  auto saved = write_document(fresh("a\r\nb", "UTF-8", "CRLF"), target, false);
  ASSERT_TRUE(saved);
  EXPECT_EQ(contents(target), "a\r\nb");
  EXPECT_EQ(saved->saved_markdown, "a\r\nb");  // the text as given, not the converted bytes
}

TEST_F(DocumentFileTest, RefusesNonMarkdownNamesBeforeTouchingAnything) {
  // A document whose own file changed: the name check must come first.
  Document document = opened("own.md", "original");
  put("own.md", "changed elsewhere");
  // The last extension decides, so "notes.md.bak" fails. ".md" is a name without an extension, and
  // joining "/" to dir gives the root itself. All of them must give the extension message,
  // although own.md has also changed.
  for (const char* name : {"notes.txt", "notes.md.bak", "notes.", ".md", "notes", "..", "sub/..", "", "/"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(write_document(document, (dir / name).string(), false).error(), extension_message);
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"own.md"});

  // The extension is compared without regard to case. "..md" passes because its stem is "." and
  // its extension is ".md".
  for (const char* name : {"upper.MD", "mixed.Markdown", "..md", "a.b.markdown"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(write_document(fresh("x"), (dir / name).string(), false));
  }
}

TEST_F(DocumentFileTest, ExternalChangesAreRefused) {
  const std::string path = (dir / "own.md").string();
  // The revision is taken here, from "line\r\n"; the edit to the text below doesn't alter it.
  Document document = opened("own.md", "line\r\n");
  document.markdown = "mine";

  put("own.md", "theirs");
  {
    // Refused before anything is written: not even a temporary file appears.
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch starts after "theirs" was put in place and reports creations alone, so that write
    // causes no event. What could show up is a file made by the refused save.
    ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    EXPECT_EQ(write_document(document, path, false).error(), changed_message);
    alignas(inotify_event) char events[4096];
    // The descriptor is non-blocking, so with no event waiting the read returns -1 at once. A
    // positive result would mean that a file was created.
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "a file was created in the document's folder";
    ::close(watch);
  }
  EXPECT_EQ(contents(path), "theirs");

  // This file and the next one both decode to "line\n", the text that was opened. Comparing texts
  // would miss the change; the hash of the raw bytes does not.
  put("own.md", "\xEF\xBB\xBF" "line\r\n");  // only a mark added
  EXPECT_EQ(write_document(document, path, false).error(), changed_message);
  put("own.md", "line\n");  // only the breaks changed
  EXPECT_EQ(write_document(document, path, false).error(), changed_message);

  // Another form of the same path still checks.
  fs::create_directory(dir / "sub");
  // The target is compared after it is resolved, so a detour through sub can't get past the check.
  // sub has to exist, because the system walks through it on the way to "..".
  EXPECT_EQ(write_document(document, (dir / "sub/../own.md").string(), false).error(), changed_message);

  fs::remove(path);
  EXPECT_EQ(write_document(document, path, false).error(),
            "The original file is unavailable. Use Save As to keep your work. No such file or directory (os error 2)");
  // A refused save must not bring the deleted file back either.
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(DocumentFileTest, SameBytesRewrittenOrOtherTargetsPassTheCheck) {
  const std::string path = (dir / "own.md").string();
  Document document = opened("own.md", "line\r\n");
  document.markdown = "mine";

  // The file is written again with equal bytes. The save must go through, so the check rests on
  // content and not on the fact that a write took place.
  put("own.md", "line\r\n");
  // The returned document is dropped, so `document` keeps the revision of "line\r\n" while own.md
  // now holds "mine". The next steps need this stale revision.
  ASSERT_TRUE(write_document(document, path, false));
  EXPECT_EQ(contents(path), "mine");

  // Stale revision, but the target is another existing file: replaced.
  const std::string other = put("other.md", "other");
  auto saved = write_document(document, other, false);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(contents(other), "mine");

  // Without a path or a revision there is nothing to check against.
  put("own.md", "theirs");
  Document unrevised = document;
  unrevised.disk_revision.reset();
  EXPECT_TRUE(write_document(unrevised, path, false));
}

// With `true` as the third argument an existing target is an error and not a file to replace. The
// listing also shows that the refused save left no temporary file.
TEST_F(DocumentFileTest, NoOverwriteKeepsAnExistingFile) {
  const std::string path = put("taken.md", "existing");
  EXPECT_EQ(write_document(fresh("new"), path, true).error(),
            "Could not create the document without overwriting another file: File exists (os error 17)");
  EXPECT_EQ(contents(path), "existing");
  EXPECT_EQ(entries(), std::vector<std::string>{"taken.md"});

  auto created = write_document(fresh("new"), (dir / "free.md").string(), true);
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(contents(dir / "free.md"), "new");
}

TEST_F(DocumentFileTest, SavingKeepsTheFileMode) {
  Document document = opened("own.md", "x");
  // The mode changes after the read, but the bytes don't, so the save is still allowed. 0640 has
  // to be on the file after its content is replaced.
  fs::permissions(dir / "own.md", fs::perms(0640));
  document.markdown = "y";
  ASSERT_TRUE(write_document(document, *document.path, false));
  EXPECT_EQ(fs::status(dir / "own.md").permissions(), fs::perms(0640));
}

// The prefix of the message tells the two stages apart: a missing parent folder already fails
// while the save is prepared, while a target that can't be replaced fails at the commit.
TEST_F(DocumentFileTest, CommitAndPrepareFailures) {
  EXPECT_EQ(write_document(fresh("x"), (dir / "missing/a.md").string(), false).error(),
            "Could not prepare the save: No such file or directory (os error 2)");

  fs::create_directory(dir / "folder.md");
  EXPECT_EQ(write_document(fresh("x"), (dir / "folder.md").string(), false).error(),
            "Could not save the document. The previous file was kept: Is a directory (os error 21)");

  // A NUL must not cut the target short and replace another file.
  const std::string secret = put("secret", "keep");
  // The string ends in ".md" and so passes the name check, while its part before the NUL is the
  // path of the file "secret".
  EXPECT_EQ(write_document(fresh("x"), secret + "\0.md"s, false).error(),
            "Could not save the document. The previous file was kept: Invalid argument (os error 22)");
  EXPECT_EQ(contents(secret), "keep");
  // Both failed commits must have cleared away what they had prepared.
  EXPECT_EQ(entries(), (std::vector<std::string>{"folder.md", "secret"}));
}

// The stored path loses the "sub/.." detour, while the name keeps the capitals of "Notes.MD" that
// the caller chose.
TEST_F(DocumentFileTest, NameKeepsTheTargetAsPassed) {
  fs::create_directory(dir / "sub");
  auto saved = write_document(fresh("x"), (dir / "sub/../Notes.MD").string(), false);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->name, "Notes.MD");
  EXPECT_EQ(saved->path, (dir / "Notes.MD").string());
}

TEST_F(DocumentFileTest, RelativeTargetsAreSavedInTheWorkingFolder) {
  // Declared outside the block so that the result is checked after the old working folder is back.
  // The path must be absolute by then, or it would point somewhere else.
  std::expected<Document, std::string> saved;
  {
    WorkingFolder in_dir(dir);
    saved = write_document(fresh("x"), "rel.md", false);
  }
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->path, (dir / "rel.md").string());
  EXPECT_EQ(contents(dir / "rel.md"), "x");
}

// Set while the test below runs: the name a commit's file is moved to at once.
std::string moved_away_to;

TEST_F(DocumentFileTest, WrittenFileThatCannotBeResolvedIsStillASuccess) {
  // Someone else renames the file the moment it is committed, so it no longer resolves.
  moved_away_to = (dir / "moved.md").string();
  // The lambda captures nothing and reads the target from the variable above. Its "gone.md" is
  // relative, so it relies on the WorkingFolder below being in force when the commit reaches
  // `done`.
  platform::set_commit_probe([](platform::CommitStep step) {
    if (step == platform::CommitStep::done) ::rename("gone.md", moved_away_to.c_str());
  });
  std::expected<Document, std::string> saved;
  {
    WorkingFolder in_dir(dir);
    saved = write_document(fresh("x"), "gone.md", false);
  }
  // Taken off before the assertions: a failing ASSERT returns from the test and would leave the
  // probe set for later ones.
  platform::set_commit_probe(nullptr);
  EXPECT_FALSE(fs::exists(dir / "gone.md"));
  EXPECT_EQ(contents(dir / "moved.md"), "x");
  ASSERT_TRUE(saved) << saved.error();
  // The document is on disk, so the save counts as done. Its path is still the absolute one,
  // although nothing is left there to resolve.
  EXPECT_EQ(saved->path, (dir / "gone.md").string());
  EXPECT_EQ(saved->name, "gone.md");
  EXPECT_EQ(saved->disk_revision, sha256_of("x"));
}

// Files of a few MiB are read, hashed and written with helper threads; the
// pieces they hand over must meet exactly, also inside a sequence or pair.
TEST_F(DocumentFileTest, LargeFilesReadAndWriteLikeSmallOnes) {
  // Builds the same text twice, with LF and with CRLF, until the LF form reaches 5 << 19 =
  // 2,621,440 bytes, or 2.5 MiB. Short lines with multi-byte characters among longer ones spread
  // sequences and breaks over many different offsets.
  std::string text, crlf_bytes;
  for (int i = 0; text.size() < (5u << 19); ++i) {
    const std::string line = i % 7 == 0 ? "caf\xC3\xA9 \xF0\x9F\x98\x80" : "plain line of text number " + std::to_string(i);
    text += line + "\n";
    crlf_bytes += line + "\r\n";
  }

  Document document = opened("big.md", crlf_bytes);
  EXPECT_EQ(document.markdown, text);
  EXPECT_EQ(document.line_ending, "CRLF");
  EXPECT_EQ(document.disk_revision, sha256_of(crlf_bytes));

  for (const char* encoding : {"UTF-16 BE", "UTF-8 BOM", "UTF-8"}) {
    SCOPED_TRACE(encoding);
    document.encoding = encoding;
    auto saved = write_document(document, *document.path, false);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->disk_revision, sha256_of(contents(*document.path)));
    auto read = read_document(*document.path);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->markdown, text);
    EXPECT_EQ(read->encoding, encoding);
    EXPECT_EQ(read->disk_revision, saved->disk_revision);
    // The next round has to start from the saved document. With the old revision, its save would
    // be refused as a change from outside.
    document = std::move(*saved);
  }

  // The check over a large file still refuses, and leaves no temporary file.
  std::string theirs = contents(*document.path);
  // One byte near the end changes and the length stays the same, so a check of the size or of the
  // first part of the file would not notice.
  theirs[theirs.size() - 2] = 'X';
  put("big.md", theirs);
  EXPECT_EQ(write_document(document, *document.path, false).error(), changed_message);
  EXPECT_EQ(entries(), std::vector<std::string>{"big.md"});

  // A bad byte after the first megabyte, and one in the last bytes.
  for (std::size_t at : {std::size_t{(1u << 20) + 1}, crlf_bytes.size() - 1}) {
    std::string bad = crlf_bytes;
    bad[at] = '\xFF';
    EXPECT_EQ(read_document(put("bad.md", bad)).error(), not_utf8);
  }
}

}  // namespace
}  // namespace quorvane
