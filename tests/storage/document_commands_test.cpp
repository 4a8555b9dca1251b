/*
 * Drives the document commands through a test host and checks their JSON answers, the bytes on
 * disk, the dialogs shown and the recent list. Tests queue dialog answers first, then send a
 * command, then read back what was shown; the queue and the count of shown dialogs carry on
 * through a test, so the order of steps matters. A save passes the page's JSON document in and
 * gets an updated one back, whose disk revision ties the text to the file bytes it was read from
 * or written to. Two table tests and the launch test call their functions directly, without a
 * host.
 */
#include "storage/document_commands.hpp"

#include <gtest/gtest.h>

#include "core/records_json.hpp"
#include "platform/dialogs.hpp"
#include "storage/document_file.hpp"
#include "storage/document_reader.hpp"
#include "storage_host.hpp"

namespace quorvane::storage_tests {
namespace {

using Json = nlohmann::json;
using platform::PickedItem;

constexpr const char* kNotMarkdown = "Choose a Markdown filename ending in .md or .markdown.";

// Builds the JSON of a tab that has no file yet: path and disk revision are null and the saved
// text is empty. Tests that need a file behind it set the path afterwards.
Json new_document(const std::string& name, const std::string& markdown) {
  return {{"id", "tab-1"},          {"path", nullptr},     {"name", name},       {"markdown", markdown},
          {"savedMarkdown", ""},    {"encoding", "UTF-8"}, {"lineEnding", "LF"}, {"savedLineEnding", nullptr},
          {"diskRevision", nullptr}};
}

Json save_args(Json document, bool save_as) { return {{"document", std::move(document)}, {"saveAs", save_as}}; }

// Names the files a command left in the folder, skipping the store's own database and its side
// files such as "quorvane.sqlite-wal". The names are sorted because directory iteration has no
// fixed order.
std::vector<std::string> folder_entries(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.path().filename() != "quorvane.sqlite" &&
        !entry.path().filename().string().starts_with("quorvane.sqlite-"))
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DocumentFileName, SuggestedNames) {
  // Forbidden characters and control characters each become one underscore, outer spaces and dots
  // are dropped, and ".md" is added unless a Markdown extension is already there in either case.
  // So "a:b?.txt" becomes "a_b_.txt" and then "a_b_.txt.md", while "notes.md." loses its last dot
  // and needs nothing added. A name with nothing left falls back to "Untitled.md".
  const std::pair<const char*, const char*> cases[] = {
      {"", "Untitled.md"},
      {" . .. ", "Untitled.md"},
      {"Notes.MD", "Notes.MD"},
      {"draft.Markdown", "draft.Markdown"},
      {"a:b?.txt", "a_b_.txt.md"},
      {"  report.  ", "report.md"},
      {"<>\"/\\|*", "_______.md"},
      {"tab\there\x7f", "tab_here_.md"},
      {"x\xc2\x85y", "x_y.md"},  // U+0085, a C1 control
      {"Überblick – März", "Überblick – März.md"},
      {"notes.md.", "notes.md"},
  };
  for (auto [name, expected] : cases) EXPECT_EQ(default_document_file_name(name), expected) << name;
}

TEST(DocumentFileName, UrlsToPaths) {
  // An empty host or "localhost" in any case means a local path; another host gives no path. Query
  // and fragment are cut off, and valid percent escapes are decoded while a malformed one stays as
  // it is: "%C3%BC%2x" gives "ü%2x". An encoded zero byte, a relative path or a scheme starting
  // with a digit is refused.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"file:///tmp/a%20b.md", "/tmp/a b.md"},
      {"file://localhost/tmp/x.md", "/tmp/x.md"},
      {"file://LocalHost/tmp/x.md", "/tmp/x.md"},
      {"file:/tmp/x.md", "/tmp/x.md"},
      {"file:///tmp/x.md?query#fragment", "/tmp/x.md"},
      {"file:///tmp/%C3%BC%2x.md", "/tmp/ü%2x.md"},
      {"sftp:///tmp/x.md", "/tmp/x.md"},  // no host: a local path whatever the scheme
      {"file://server/share/x.md", std::nullopt},
      {"https://example.com/x.md", std::nullopt},
      {"mailto:someone@example.com", std::nullopt},
      {"file:relative.md", std::nullopt},
      {"file:///tmp/a.md%00.txt", std::nullopt},
      {"/tmp/no-scheme.md", std::nullopt},
      {"1x:///tmp/x.md", std::nullopt},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(file_url_to_path(url), expected) << url;
}

TEST(SaveDocument, InPlaceWritesWithoutADialogAndRemembersThePath) {
  StorageHost host;
  const std::string path = host.folder.file("notes.md");
  write_bytes(path, "old\r\n");
  auto opened = read_document(path);
  ASSERT_TRUE(opened) << opened.error();
  // The document goes through its serialized JSON, so the save receives the same fields that an
  // open would have answered.
  Json document = Json::parse([&] {
    std::string out;
    serialize_document(out, *opened);
    return out;
  }());
  // Reading leaves the id empty; the save must hand back the one it was given.
  document["id"] = "tab-7";
  document["markdown"] = "new\nlines";

  // The revision is taken over the bytes as written, with CRLF restored, and not over the LF text
  // held in the document.
  const std::string revision = disk_revision("new\r\nlines");
  // The whole answer is compared as text, so the order of the fields and the null warning are
  // checked too.
  EXPECT_EQ(host.answer("save_document", save_args(document, false)),
            R"({"document":{"id":"tab-7","path":")" + path +
                R"(","name":"notes.md","markdown":"new\nlines",)"
                R"("savedMarkdown":"new\nlines","encoding":"UTF-8","lineEnding":"CRLF","savedLineEnding":"CRLF",)"
                R"("diskRevision":")" +
                revision + R"("},"warning":null})");
  EXPECT_EQ(read_bytes(path), "new\r\nlines");
  EXPECT_TRUE(host.dialogs.shown().empty());
  EXPECT_EQ(host.answer("recent_files"), Json::array({path}).dump());
}

TEST(SaveDocument, SaveAsShowsTheDialogInTheDocumentsFolder) {
  StorageHost host;
  const std::string path = host.folder.file("first.md");
  write_bytes(path, "x");
  // Name and path disagree on purpose: the suggested file name must come from the name, "a_b_.md",
  // and the start folder from the path.
  Json document = new_document("a:b?", "x");
  document["path"] = path;
  host.dialogs.script_save_path(host.folder.file("second.md"));
  auto result = host.invoke("save_document", save_args(document, true));
  ASSERT_TRUE(result.answer.ok) << result.answer.error;
  EXPECT_EQ(result.answer.value["document"]["path"], host.folder.file("second.md"));

  auto shown = host.dialogs.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, testing::ScriptedDialogs::Shown::Kind::save);
  EXPECT_EQ(shown[0].save.suggested_name, "a_b_.md");
  EXPECT_EQ(shown[0].save.start_folder, host.folder.path().string());
  EXPECT_EQ(shown[0].save.default_extension, "md");
  EXPECT_EQ(shown[0].save.filter.name, "Markdown");
  EXPECT_EQ(shown[0].save.filter.extensions, (std::vector<std::string>{"md", "markdown"}));
}

TEST(SaveDocument, ANewDocumentAsksWithoutAStartFolder) {
  StorageHost host;
  // Save As is not requested here, yet the null path leaves no file to write to, so the dialog
  // still appears.
  auto result = host.invoke("save_document", save_args(new_document("", "x"), false));
  EXPECT_EQ(result.answer.json_text(), "null");  // nothing scripted: cancelled
  auto shown = host.dialogs.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].save.suggested_name, "Untitled.md");
  EXPECT_EQ(shown[0].save.start_folder, std::nullopt);
}

TEST(SaveDocument, CancelWritesAndRemembersNothing) {
  StorageHost host;
  host.dialogs.script_save(std::nullopt);
  EXPECT_EQ(host.answer("save_document", save_args(new_document("notes", "x"), true)), "null");
  EXPECT_EQ(folder_entries(host.folder), std::vector<std::string>());
  EXPECT_EQ(host.answer("recent_files"), "[]");
}

TEST(SaveDocument, ANameWithoutExtensionGetsMd) {
  StorageHost host;
  // The dialog returns "notes" without an extension; the answer, the document name and the file on
  // disk must all agree on "notes.md".
  host.dialogs.script_save_path(host.folder.file("notes"));
  auto result = host.invoke("save_document", save_args(new_document("notes", "hello"), false));
  ASSERT_TRUE(result.answer.ok) << result.answer.error;
  EXPECT_EQ(result.answer.value["document"]["path"], host.folder.file("notes.md"));
  EXPECT_EQ(result.answer.value["document"]["name"], "notes.md");
  EXPECT_EQ(read_bytes(host.folder.file("notes.md")), "hello");
  EXPECT_EQ(folder_entries(host.folder), std::vector<std::string>{"notes.md"});
}

TEST(SaveDocument, AnAppendedExtensionAsksBeforeReplacingAFileTheDialogDidNotAskAbout) {
  // The user typed "notes"; the dialog only asked about that name, so an
  // existing notes.md is replaced only after its own question.
  StorageHost host;
  const std::string existing = host.folder.file("notes.md");
  write_bytes(existing, "unrelated notes");
  const std::string question = "\u201cnotes.md\u201d already exists. Do you want to replace it?";

  host.dialogs.script_save_path(host.folder.file("notes"));
  // Dialog answers are queued in advance: the first save takes the path "notes", then this refusal
  // when it finds "notes.md" in place.
  host.dialogs.script_confirm(false);
  // Declining the question gives the same null answer as cancelling the save dialog.
  EXPECT_EQ(host.answer("save_document", save_args(new_document("draft", "mine"), false)), "null");
  EXPECT_EQ(read_bytes(existing), "unrelated notes");
  EXPECT_EQ(folder_entries(host.folder), std::vector<std::string>{"notes.md"});
  EXPECT_EQ(host.answer("recent_files"), "[]");
  auto shown = host.dialogs.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, testing::ScriptedDialogs::Shown::Kind::confirm);
  EXPECT_EQ(shown[1].confirm.message, question);
  EXPECT_EQ(shown[1].confirm.accept_label, "Replace");

  host.dialogs.script_save_path(host.folder.file("notes"));
  host.dialogs.script_confirm(true);
  auto replaced = host.invoke("save_document", save_args(new_document("draft", "mine"), false));
  ASSERT_TRUE(replaced.answer.ok) << replaced.answer.error;
  EXPECT_EQ(replaced.answer.value["document"]["path"], existing);
  EXPECT_EQ(read_bytes(existing), "mine");
  EXPECT_EQ(folder_entries(host.folder), std::vector<std::string>{"notes.md"});
  EXPECT_EQ(host.answer("recent_files"), Json::array({existing}).dump());

  // Picking notes.md itself is a name the dialog asked about: no second question.
  host.dialogs.script_save_path(existing);
  auto picked = host.invoke("save_document", save_args(new_document("draft", "again"), false));
  ASSERT_TRUE(picked.answer.ok) << picked.answer.error;
  EXPECT_EQ(read_bytes(existing), "again");
  // The count runs over the whole test: two dialogs for the declined save, two for the accepted
  // one and one for this save.
  EXPECT_EQ(host.dialogs.shown().size(), 5u);

  // A folder named notes.md is nothing to replace: the writer refuses the name.
  fs::remove(existing);
  fs::create_directory(existing);
  host.dialogs.script_save_path(host.folder.file("notes"));
  EXPECT_TRUE(host.answer("save_document", save_args(new_document("draft", "mine"), false))
                  .starts_with("error: Could not create the document without overwriting another file: "));
  // One more than before: the save dialog was shown, and no replace question followed it.
  EXPECT_EQ(host.dialogs.shown().size(), 6u);
}

// Save As that lands on the document's own file is still held to the revision check, so a
// confirmed question does not override a change made by another program.
TEST(SaveDocument, SaveAsOntoItsOwnFileWithoutExtensionAsksAndKeepsTheOutsideChangeRule) {
  StorageHost host;
  const std::string own = host.folder.file("notes.md");
  write_bytes(own, "first");
  auto opened = read_document(own);
  ASSERT_TRUE(opened) << opened.error();
  Json document = Json::parse([&] {
    std::string out;
    serialize_document(out, *opened);
    return out;
  }());
  document["id"] = "tab-1";
  document["markdown"] = "second";

  host.dialogs.script_save_path(host.folder.file("notes"));
  host.dialogs.script_confirm(true);
  auto saved = host.invoke("save_document", save_args(document, true));
  ASSERT_TRUE(saved.answer.ok) << saved.answer.error;
  EXPECT_EQ(read_bytes(own), "second");
  // The new revision belongs to the bytes just written, which lets a later save from this answer
  // match the file.
  EXPECT_EQ(saved.answer.value["document"]["diskRevision"], disk_revision("second"));

  // Changed outside since it was read: confirming still refuses to overwrite it.
  write_bytes(own, "outside");
  host.dialogs.script_save_path(host.folder.file("notes"));
  host.dialogs.script_confirm(true);
  // The JSON sent still carries the revision of "first", while the file now holds "outside", so
  // the two do not match and the save stops.
  EXPECT_EQ(host.answer("save_document", save_args(document, true)),
            "error: This file changed outside Quorvane. Use Save As to save your work separately without "
            "overwriting those changes.");
  EXPECT_EQ(read_bytes(own), "outside");
  EXPECT_EQ(folder_entries(host.folder), std::vector<std::string>{"notes.md"});
}

// A file that mixes line endings opens as CRLF and its text holds LF only.
constexpr const char* kMixedEndings = "one\r\ntwo\nthree\n";

// Reads a file and returns it as the JSON document a page would hold, with a tab id filled in. The
// result keeps the revision of the bytes on disk, which the tests below rely on.
Json opened_json(const std::string& path) {
  auto opened = read_document(path);
  if (!opened) ADD_FAILURE() << opened.error();
  std::string out;
  serialize_document(out, *opened);
  Json document = Json::parse(out);
  document["id"] = "tab-1";
  return document;
}

// The text alone cannot rebuild a file with mixed endings: written as CRLF it would become
// "one\r\ntwo\r\nthree\r\n". An unchanged document must therefore keep the original bytes, and its
// revision must be that of those bytes.
TEST(SaveDocument, AnUnchangedDocumentKeepsItsFileBytes) {
  StorageHost host;
  const std::string own = host.folder.file("mixed.md");
  write_bytes(own, kMixedEndings);
  Json document = opened_json(own);
  ASSERT_EQ(document["lineEnding"], "CRLF");

  auto saved = host.invoke("save_document", save_args(document, false));
  ASSERT_TRUE(saved.answer.ok) << saved.answer.error;
  EXPECT_EQ(read_bytes(own), kMixedEndings);
  EXPECT_EQ(saved.answer.value["document"]["diskRevision"], disk_revision(kMixedEndings));

  // Save As to a new name copies the bytes too, and the copy is the document's file now.
  const std::string copy = host.folder.file("copy.md");
  host.dialogs.script_save_path(copy);
  // The document from the previous answer is sent on, as a page would do after a save, so its path
  // and revision are the ones that save returned.
  saved = host.invoke("save_document", save_args(saved.answer.value["document"], true));
  ASSERT_TRUE(saved.answer.ok) << saved.answer.error;
  EXPECT_EQ(read_bytes(copy), kMixedEndings);
  EXPECT_EQ(saved.answer.value["document"]["path"], copy);
  EXPECT_EQ(saved.answer.value["document"]["diskRevision"], disk_revision(kMixedEndings));

  // The outside-change rule still holds for its own file.
  write_bytes(own, "changed outside");
  // This is the document as first read. Its revision still fitted the file after the first save,
  // because the bytes had not changed; it is the outside write that breaks the match.
  EXPECT_EQ(host.answer("save_document", save_args(document, false)),
            "error: This file changed outside Quorvane. Use Save As to save your work separately without "
            "overwriting those changes.");
  EXPECT_EQ(read_bytes(own), "changed outside");
  fs::remove(own);
  // With the file gone there is nothing to compare the revision with, so the save reports it as
  // unavailable instead of creating it again.
  EXPECT_TRUE(host.answer("save_document", save_args(document, false))
                  .starts_with("error: The original file is unavailable. Use Save As to keep your work. "));
}

TEST(SaveDocument, AnEditedDocumentIsWrittenInItsLineEnding) {
  StorageHost host;
  struct Case {
    const char* name;
    void (*change)(Json&);
    const char* bytes;
  };
  // Each case changes one thing that stops the original bytes from being reused: the text, the
  // line ending, the encoding or the revision. In the last one the text is unchanged, but the
  // revision no longer fits the file, so the bytes are built from the text with CRLF on all three
  // lines.
  const Case cases[] = {
      {"edited", [](Json& d) { d["markdown"] = "one\ntwo!\nthree\n"; }, "one\r\ntwo!\r\nthree\r\n"},
      {"another line ending", [](Json& d) { d["lineEnding"] = "LF"; }, "one\ntwo\nthree\n"},
      {"another encoding", [](Json& d) { d["encoding"] = "UTF-8 BOM"; }, "\xEF\xBB\xBFone\r\ntwo\r\nthree\r\n"},
      {"unchanged, its file changed: Save As writes the text",
       [](Json& d) { d["diskRevision"] = disk_revision("older bytes"); }, "one\r\ntwo\r\nthree\r\n"},
  };
  for (const auto& c : cases) {
    const std::string own = host.folder.file("mixed.md");
    write_bytes(own, kMixedEndings);
    Json document = opened_json(own);
    c.change(document);
    const std::string target = host.folder.file("out.md");
    // Removes the result of the round before, so that each case saves to a free name and no
    // replace question comes up. In the first round there is nothing to remove, which is not an
    // error.
    fs::remove(target);
    host.dialogs.script_save_path(target);
    auto saved = host.invoke("save_document", save_args(document, true));
    ASSERT_TRUE(saved.answer.ok) << c.name << ": " << saved.answer.error;
    EXPECT_EQ(read_bytes(target), c.bytes) << c.name;
    // The expected revision is computed from the expected bytes, so a correct file with a stale
    // revision in the answer would still fail.
    EXPECT_EQ(saved.answer.value["document"]["diskRevision"], disk_revision(c.bytes)) << c.name;
  }
}

TEST(SaveDocument, APathOrTextThatIsNoUnicodeWritesNothing) {
  StorageHost host;
  Json document = new_document("a.md", "@text@");
  document["path"] = "@path@";
  // The message is first serialized with plain markers, because the JSON library refuses to dump
  // invalid UTF-8. The raw bytes and escapes are put into the finished text instead.
  const std::string message = Json{{"cmd", "save_document"}, {"payload", save_args(document, false)}}.dump();
  auto with = [&](std::string path, std::string text) {
    std::string out = message;
    // Both markers are six characters long. The path is replaced first, and the search for the
    // text marker then runs on the changed message.
    out.replace(out.find("@path@"), 6, path);
    out.replace(out.find("@text@"), 6, text);
    return out;
  };
  const std::string folder = host.folder.path().string();
  // Two forms of bad text are tried in both fields: JSON escapes for half a surrogate pair, and
  // raw bytes that are not UTF-8. The bytes ED A0 80 would encode the surrogate U+D800, which
  // UTF-8 does not allow.
  const std::string messages[] = {
      with(folder + "/a\\ud800.md", "x"),  // an unpaired surrogate in the name
      with(folder + "/a\xFF.md", "x"),
      with(folder + "/a.md", "lone \\udc00 half"),  // or in the text: never written as U+FFFD
      with(folder + "/a.md", "\xED\xA0\x80"),
  };
  for (const auto& text : messages) {
    auto result = host.shell.send_message("main", text);
    // A refused message must still be answered exactly once, so the page is not left waiting.
    EXPECT_EQ(result.answers, 1) << text;
    EXPECT_EQ(result.answer.error, platform::kNotUnicode) << text;
  }
  EXPECT_EQ(folder_entries(host.folder), std::vector<std::string>());
  EXPECT_EQ(host.answer("recent_files"), "[]");
  // The control case: the same template with sound values is saved, so the refusals above come
  // from the bad text and not from the way the message is built.
  EXPECT_TRUE(host.shell.send_message("main", with(folder + "/a.md", "x")).answer.ok);  // the same message, sound
  EXPECT_EQ(folder_entries(host.folder), std::vector<std::string>{"a.md"});
}

TEST(SaveDocument, RefusedNamesWriteNothing) {
  StorageHost host;
  // A name with another extension is refused as it stands; ".md" is added to a picked name such as
  // "notes" but not to "notes.txt".
  host.dialogs.script_save_path(host.folder.file("notes.txt"));
  EXPECT_EQ(host.answer("save_document", save_args(new_document("notes", "x"), true)),
            std::string("error: ") + kNotMarkdown);

  // A document whose own file is no Markdown name is not saved in place, and no dialog shows.
  const std::string text_file = host.folder.file("plain.txt");
  write_bytes(text_file, "keep");
  Json document = new_document("plain.txt", "changed");
  document["path"] = text_file;
  EXPECT_EQ(host.answer("save_document", save_args(document, false)), std::string("error: ") + kNotMarkdown);
  EXPECT_EQ(read_bytes(text_file), "keep");
  // The count is still the one from the first save, so the in-place save was refused without
  // asking for another name.
  EXPECT_EQ(host.dialogs.shown().size(), 1u);

  // A picked item may be a URL; one that does not lead to a local path ends the save with an error
  // before a file is created.
  host.dialogs.script_save(PickedItem{PickedItem::Kind::url, "https://example.com/notes.md"});
  EXPECT_EQ(host.answer("save_document", save_args(new_document("notes", "x"), true)),
            "error: URL is not a valid path");
  EXPECT_EQ(folder_entries(host.folder), std::vector<std::string>{"plain.txt"});
  EXPECT_EQ(host.answer("recent_files"), "[]");
}

TEST(SaveDocument, ARecentHistoryFailureIsAWarningNotAFailure) {
  StorageHost host;
  // Without its table the recent list cannot be updated, but the file itself can still be written.
  host.exec("DROP TABLE recent_files");
  // The picked URL also covers decoding on the save road: "w%20x.md" must reach the disk as "w
  // x.md".
  host.dialogs.script_save(PickedItem{PickedItem::Kind::url, "file://localhost" + host.folder.file("w%20x.md")});
  auto result = host.invoke("save_document", save_args(new_document("w", "saved anyway"), false));
  ASSERT_TRUE(result.answer.ok) << result.answer.error;
  // The answer is a success that carries the database's message as a warning, so the page can keep
  // the saved document and still tell the user.
  EXPECT_EQ(result.answer.value["warning"],
            "The file was saved, but recent history could not be updated: no such table: recent_files");
  EXPECT_EQ(result.answer.value["document"]["path"], host.folder.file("w x.md"));
  EXPECT_EQ(read_bytes(host.folder.file("w x.md")), "saved anyway");
}

// The page holds paths as JSON text: a file whose path has no text form is
// refused, by every road, before anything is read into a tab or written.
TEST(SaveDocument, APathThatIsNoTextIsRefusedBeforeAnythingIsWritten) {
  StorageHost host;
  // The byte FF does not occur in UTF-8, so this folder name has no JSON text form, although the
  // Linux file system accepts it.
  const fs::path odd = host.folder.path() / "caf\xFF";
  fs::create_directory(odd);
  write_bytes(odd / "note.md", "kept");
  // The link makes a path that is valid text itself but resolves into the odd folder; this shows
  // that the resolved path is what counts.
  fs::create_directory_symlink(odd, host.folder.path() / "link");  // a text path into it
  const std::string note = (odd / "note.md").string(), linked = host.folder.file("link/note.md");
  const std::string open_refused = std::string("error: ") + kPathNotText;
  const std::string save_refused = std::string("error: ") + kSavePathNotText;

  host.dialogs.script_open_paths({note});
  EXPECT_EQ(host.answer("open_documents"), open_refused);
  // The same file is reached once more through a URL, where "%FF" decodes to the bad byte only
  // after the URL has been accepted as text.
  host.dialogs.script_open({{{PickedItem::Kind::url, "file://" + host.folder.file("caf%FF/note.md")}}});
  EXPECT_EQ(host.answer("open_documents"), open_refused);
  EXPECT_EQ(host.answer("open_recent", {{"path", linked}}), open_refused);

  // The three targets are a new file in the odd folder, a name without extension whose "note.md"
  // already exists, and a new file reached through the link. The second would normally lead to a
  // replace question, so it checks that the refusal comes first.
  const std::string targets[] = {(odd / "new.md").string(), (odd / "note").string(), host.folder.file("link/new.md")};
  for (const auto& target : targets) {
    host.dialogs.script_save_path(target);
    EXPECT_EQ(host.answer("save_document", save_args(new_document("new", "x"), true)), save_refused) << target;
  }
  Json in_place = new_document("note.md", "changed");
  in_place["path"] = linked;
  EXPECT_EQ(host.answer("save_document", save_args(in_place, false)), save_refused);

  // The odd folder is listed directly, because the helper above looks at the top of the temporary
  // folder and does not go into subfolders.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(odd)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"note.md"});
  EXPECT_EQ(read_bytes(note), "kept");
  EXPECT_EQ(host.answer("recent_files"), "[]");
  for (const auto& shown : host.dialogs.shown())  // nor a replace question built from that name
    EXPECT_NE(shown.kind, testing::ScriptedDialogs::Shown::Kind::confirm);
}

TEST(RecentFiles, AStoredPathThatIsNoTextIsLeftOutOfTheList) {
  StorageHost host;
  // The odd path gets the highest time, so it would head the list if it were not left out; the
  // other two follow with the newest first.
  host.exec("INSERT INTO recent_files(path,opened_at) VALUES(?1,3)", {std::string_view("/a/caf\xFF.md")});
  host.exec("INSERT INTO recent_files(path,opened_at) VALUES('/b/two.md',2),('/c/one.md',1)");
  EXPECT_EQ(host.answer("recent_files"), R"(["/b/two.md","/c/one.md"])");
  EXPECT_EQ(host.answer("clear_recent_files"), "null");
  // Clearing must also remove the row that the list does not show, so the table itself is queried.
  EXPECT_TRUE(host.query_all("SELECT path FROM recent_files").empty());
}

TEST(OpenDocuments, PicksOpenInOrderOrNotAtAll) {
  StorageHost host;
  const std::string a = host.folder.file("a.md"), b = host.folder.file("b.markdown"), bad = host.folder.file("bad.md");
  write_bytes(a, "alpha");
  write_bytes(b,
              "\xef\xbb\xbf"
              "beta");
  // A lone 80 is a continuation byte with no lead byte before it, which makes the file invalid
  // UTF-8.
  write_bytes(bad, "ok\x80");

  // The pick is out of alphabetical order and mixes a URL with a plain path, so the answer shows
  // that the order of the pick is kept.
  host.dialogs.script_open({{{PickedItem::Kind::url, "file://localhost" + b}, {PickedItem::Kind::path, a}}});
  auto opened = host.invoke("open_documents");
  ASSERT_TRUE(opened.answer.ok) << opened.answer.error;
  ASSERT_EQ(opened.answer.value.size(), 2u);
  EXPECT_EQ(opened.answer.value[0]["path"], b);
  EXPECT_EQ(opened.answer.value[0]["encoding"], "UTF-8 BOM");
  EXPECT_EQ(opened.answer.value[1]["markdown"], "alpha");
  EXPECT_EQ(opened.answer.value[1]["id"], "");
  auto shown = host.dialogs.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].open.multiple);
  EXPECT_EQ(shown[0].open.filter.extensions, (std::vector<std::string>{"md", "markdown"}));

  // The unreadable file sits between two good ones; the answer is one error and not a partial
  // list.
  host.dialogs.script_open_paths({a, bad, b});
  EXPECT_EQ(host.answer("open_documents"),
            "error: This file is not valid UTF-8 or BOM-marked UTF-16. Its contents were not changed.");
  host.dialogs.script_open({{{PickedItem::Kind::path, a}, {PickedItem::Kind::url, "file://server/share/x.md"}}});
  EXPECT_EQ(host.answer("open_documents"), "error: URL is not a valid path");
  host.dialogs.script_open(std::nullopt);
  // A cancelled open answers an empty list, where a cancelled save answers null.
  EXPECT_EQ(host.answer("open_documents"), "[]");
  // Opening leaves the recent list to the page.
  EXPECT_EQ(host.answer("recent_files"), "[]");
}

TEST(OpenDocuments, OpenRecentAnswersTheDocumentOrTheReadersMessage) {
  StorageHost host;
  const std::string path = host.folder.file("r.md");
  write_bytes(path, "a\r\nb");
  // The file's CRLF shows up in the line ending fields and in the revision, while both text fields
  // hold LF.
  EXPECT_EQ(host.answer("open_recent", {{"path", path}}),
            R"({"id":"","path":")" + path +
                R"(","name":"r.md","markdown":"a\nb","savedMarkdown":"a\nb",)"
                R"("encoding":"UTF-8","lineEnding":"CRLF","savedLineEnding":"CRLF","diskRevision":")" +
                disk_revision("a\r\nb") + R"("})");
  EXPECT_EQ(host.answer("open_recent", {{"path", host.folder.file("gone.md")}}),
            "error: Could not open the document: No such file or directory (os error 2)");
  EXPECT_EQ(host.answer("recent_files"), "[]");
}

TEST(OpenDocuments, WithoutDialogsTheFileCommandsFail) {
  StorageHost host;
  // With no dialogs set, both commands must answer an error instead of using the null pointer.
  host.app.dialogs = nullptr;
  EXPECT_EQ(host.answer("open_documents"), "error: The file dialogs are not available.");
  EXPECT_EQ(host.answer("save_document", save_args(new_document("n", "x"), true)),
            "error: The file dialogs are not available.");
}

TEST(LaunchDocuments, EachPathSucceedsOrFailsOnItsOwn) {
  TempFolder folder;
  const std::string good = folder.file("good.md"), bad = folder.file("bad.md");
  write_bytes(good, "ok");
  write_bytes(bad, "\xc3");
  // Unlike the open command, one bad file does not spoil the rest: there is one result for each
  // path, in the given order. The repeated path is read again and gets its own result.
  auto results = read_launch_documents({good, "missing.md", bad, good});
  ASSERT_EQ(results.size(), 4u);
  ASSERT_TRUE(results[0].document);
  EXPECT_EQ(results[0].document->markdown, "ok");
  EXPECT_EQ(results[0].error, std::nullopt);
  EXPECT_EQ(results[1].document, std::nullopt);
  // Each error begins with the path as it was passed in, so the relative name stays relative and
  // the user can tell which file failed.
  EXPECT_EQ(results[1].error, "missing.md: Could not open the document: No such file or directory (os error 2)");
  // The single byte C3 starts a two-byte UTF-8 sequence that the end of the file cuts short.
  EXPECT_EQ(results[2].error,
            bad + ": This file is not valid UTF-8 or BOM-marked UTF-16. Its contents were not changed.");
  ASSERT_TRUE(results[3].document);
  EXPECT_EQ(results[3].document->path, good);
}

}  // namespace
}  // namespace quorvane::storage_tests
