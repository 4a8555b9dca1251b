/*
 * Runs the prepare and finish commands of the Notepad import against a real store and real
 * folders. Tests write tab and window state files, call prepare to get documents, keys, warnings
 * and a backup folder, and call finish to record keys as imported. Prepare itself records nothing,
 * so a key keeps coming back until finish has stored it, and force brings it back even then. The
 * environment variables decide which folders the commands see, which is why the fixture redirects
 * them before a test body runs.
 */
#include "notepad_import/notepad_import.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/records_json.hpp"
#include "notepad_import/window_state.hpp"
#include "platform/files.hpp"
#include "core/unicode_text.hpp"
#include "storage/document_file.hpp"
#include "storage/storage_host.hpp"
#include "support/notepad_state_writer.hpp"
#include "support/scripted_readdir.hpp"
#include "windows/hub.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using storage_tests::read_bytes;
using storage_tests::StorageHost;
using storage_tests::TempFolder;
using storage_tests::write_bytes;
using testing::saved_tab;
using testing::tab_state_bytes;
using testing::TabStateFixture;

// The whole answer when there is nothing to import. Tests compare it either as raw text or after
// parsing and dumping, so key order matters only in the first form.
constexpr const char* kEmpty = R"({"documents":[],"keys":[],"warnings":[],"backupFolder":null})";
constexpr const char* kOrderWarning = "Saved Notepad tab order was unavailable; recovered tabs use filename order.";
constexpr const char* kSelectImported = "SELECT payload FROM settings WHERE key='notepad_import'";

// Sets or unsets one variable for the scope, restoring the old value after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied into a string before the change, because setenv or unsetenv may
    // invalidate the pointer that getenv returned.
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly after a newer scope had changed it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Builds the key through the production conversion, so the tests need not repeat the byte order of
// a GUID in its text form.
std::string key_of(unsigned char fill) { return tab_key_from_guid(testing::guid_bytes(fill)); }

// State bytes of a tab that was never saved to a file. The sequence matters only when several
// files belong to one tab.
std::string unsaved(std::u16string text, std::uint64_t sequence = 1, std::uint8_t recovery = 1) {
  TabStateFixture fixture;
  fixture.text = std::move(text);
  fixture.sequence = sequence;
  fixture.recovery = recovery;
  return tab_state_bytes(fixture);
}

// The application on a real store, with Notepad's folders under a temporary
// LOCALAPPDATA and the application data folder under a temporary config home.
class NotepadImport : public ::testing::Test {
 protected:
  // Declaration order matters here. The folders must exist before the variables and paths built
  // from them, and since members are destroyed in reverse, the environment is restored before the
  // temporary folders go away.
  StorageHost host;
  TempFolder local;
  TempFolder config;
  TempFolder documents;
  ScopedEnv skip{"QUORVANE_SKIP_NOTEPAD_IMPORT", std::nullopt};
  ScopedEnv local_app_data{"LOCALAPPDATA", local.path().string()};
  ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().string()};
  fs::path tab_state = local.path() / "Packages/Microsoft.WindowsNotepad_8wekyb3d8bbwe/LocalState/TabState";
  fs::path window_state = tab_state.parent_path() / "WindowState";
  fs::path backups = config.path() / "app.quorvane.desktop" / "notepad-import";

  // Creates the tab-state folder only. WindowState appears with the first put_window, so a test
  // that never calls it runs without a saved tab order.
  void SetUp() override { fs::create_directories(tab_state); }

  void put_tab(const std::string& name, std::string_view bytes) { write_bytes((tab_state / name).string(), bytes); }
  // Writes one window's tabs in the given order. Keys may repeat, but each must come from key_of,
  // since guid_for cannot turn other keys back into bytes.
  void put_window(const std::string& name, const std::vector<std::string>& keys_in_order) {
    fs::create_directories(window_state);
    testing::WindowStateFixture fixture;
    for (const std::string& key : keys_in_order) fixture.guids.push_back(guid_for(key));
    write_bytes((window_state / name).string(), testing::window_state_bytes(fixture));
  }

  // Asks for an import and parses the answer. Error text is not JSON, so it is reported as a test
  // failure and a null value is returned; the caller carries on, because a function with a result
  // cannot use the ASSERT macros.
  Json prepare(bool force) {
    std::string text = host.answer("prepare_notepad_import", {{"force", force}});
    if (text.starts_with("error: ") || text.starts_with("answered")) {
      ADD_FAILURE() << text;
      return Json();
    }
    return Json::parse(text);
  }
  // Returns the raw answer, "null" on success or the error text, so that tests can check failures
  // as well.
  std::string finish(const std::vector<std::string>& keys) {
    return host.answer("finish_notepad_import", {{"keys", keys}});
  }
  // Overwrites an existing row, which lets a loop store one payload after another in the same
  // store.
  void set_imported_row(const std::string& payload) {
    host.exec(
        "INSERT INTO settings(key,payload) VALUES('notepad_import',?1) ON CONFLICT(key) DO UPDATE SET "
        "payload=excluded.payload",
        {payload});
  }

  // The backup folders made so far, each with its files and their bytes.
  std::vector<std::map<std::string, std::string>> backup_folders() const {
    std::vector<std::map<std::string, std::string>> folders;
    // The folder is created only when a backup is made, so its absence means no backups, not an
    // error.
    if (!fs::exists(backups)) return folders;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(backups)) paths.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& folder : paths) {
      std::map<std::string, std::string> files;
      for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = read_bytes(entry.path().string());
      folders.push_back(std::move(files));
    }
    return folders;
  }

 private:
  // The 16 file bytes whose key is `key` (the fixtures use one-byte fills).
  static std::string guid_for(const std::string& key) {
    // Inverts key_of by trying all 256 fill bytes. A key built any other way is reported as a
    // failure, and the 16 bytes returned then only keep the caller running.
    for (int fill = 0; fill < 256; ++fill)
      if (key_of(static_cast<unsigned char>(fill)) == key) return testing::guid_bytes(static_cast<unsigned char>(fill));
    ADD_FAILURE() << "no fixture GUID for " << key;
    return std::string(16, '\0');
  }
};

// Also checks the element type, since get<std::string> throws for an element that is not a string.
std::vector<std::string> texts(const Json& array) {
  std::vector<std::string> out;
  for (const Json& item : array) out.push_back(item.get<std::string>());
  return out;
}

TEST_F(NotepadImport, FindsNothingWithoutUsableState) {
  struct Case {
    const char* what;
    std::optional<std::string> skip;
    bool unset_local_app_data;
    bool remove_tab_state;
    bool poison_store;  // proves that the store is not read
  };
  // The first four cases poison the store: if prepare touched it, the answer would be an error and
  // not the empty result. The last case leaves the store usable, because misnamed files are
  // noticed only by listing the folder and this test makes no claim about the store there.
  const Case cases[] = {
      {"the skip variable, even empty", "", false, false, true},
      {"the skip variable with a value", "1", false, false, true},
      {"LOCALAPPDATA unset", std::nullopt, true, false, true},
      {"no tab-state folder", std::nullopt, false, true, true},
      {"only misnamed files", std::nullopt, false, false, false},
  };
  const std::string key = key_of(0x11);
  // Each name breaks one rule: the ending must be ".bin" in lower case, and the key before it must
  // have exactly 36 characters with hexadecimal digits in their places. The contents are valid, so
  // only the name can keep a file out.
  put_tab(key + ".txt", unsaved(u"txt"));
  put_tab(key + ".BIN", unsaved(u"upper-case ending"));
  put_tab(key.substr(1) + ".bin", unsaved(u"35 characters"));
  put_tab(key + "0.bin", unsaved(u"37 characters"));
  put_tab("g" + key.substr(1) + ".bin", unsaved(u"not hexadecimal"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv skip_now("QUORVANE_SKIP_NOTEPAD_IMPORT", c.skip);
    // ScopedEnv cannot be copied or reassigned, so an optional is filled in place when the case
    // needs it. Both optionals end with the iteration, which puts the fixture's LOCALAPPDATA back
    // for the next case.
    std::optional<ScopedEnv> no_local;
    if (c.unset_local_app_data) no_local.emplace("LOCALAPPDATA", std::nullopt);
    std::optional<ScopedEnv> elsewhere;
    if (c.remove_tab_state) elsewhere.emplace("LOCALAPPDATA", (local.path() / "missing").string());
    StorageHost fresh;
    if (c.poison_store) fresh.poison_store();
    // Forced on purpose: force overrides the recorded keys, not the skip variable or a missing
    // folder.
    EXPECT_EQ(fresh.answer("prepare_notepad_import", {{"force", true}}), kEmpty);
  }
  EXPECT_TRUE(backup_folders().empty());
}

TEST_F(NotepadImport, FirstImportAnswersNotepadOrderAndBacksUpEveryFileRead) {
  const std::string shopping = key_of(0x11);   // unsaved, words become the name
  const std::string markdown = key_of(0x22);   // saved to a Markdown file that exists
  const std::string text_file = key_of(0x33);  // saved to a text file
  const std::string blank = key_of(0x44);      // unsaved and empty
  const std::string upper = "ABCDEF01-2345-6789-ABCD-EF0123456789";  // not in any window

  const std::string md_path = documents.file("notes.md");
  write_bytes(md_path, "# Notes\r\nfrom disk\r\n");
  // Notepad's text differs from the disk text, so the test can tell which of the two ends up in
  // the document.
  const std::string md_state = tab_state_bytes(saved_tab(utf8_to_utf16(md_path), u"# Notes\r\nfrom Notepad\r\n"));
  const std::map<std::string, std::string> files = {
      {shopping + ".bin", unsaved(u"  Shopping list for the weekend trip\r\nmilk\reggs")},
      {markdown + ".bin", md_state},
      {text_file + ".bin", tab_state_bytes(saved_tab(u"D:\\notes\\shopping.txt", u"eggs"))},
      {blank + ".bin", unsaved(u"", 1, 0)},
      {upper + ".bin", unsaved(u"upper")},
  };
  for (const auto& [name, bytes] : files) put_tab(name, bytes);
  // The window whose stem sorts first comes first; a key listed twice keeps its first place.
  put_window("b.bin", {shopping, text_file});
  put_window("a.bin", {markdown, blank, markdown});

  Json result = prepare(false);
  // Window "a" gives markdown and blank, and its second markdown is dropped; window "b" adds
  // shopping and text_file. The key that no window lists comes last, and having such a key raises
  // no warning.
  EXPECT_EQ(texts(result["keys"]), (std::vector<std::string>{markdown, blank, shopping, text_file, upper}));
  EXPECT_EQ(result["warnings"], Json::array());

  // The Markdown tab is the file's document with Notepad's text in LF form.
  Document from_disk = *read_document(md_path);
  from_disk.id = "notepad-" + markdown;
  from_disk.markdown = "# Notes\nfrom Notepad\n";
  std::string expected;
  serialize_document(expected, from_disk);
  ASSERT_EQ(result["documents"].size(), 5u);
  EXPECT_EQ(result["documents"][0], Json::parse(expected));

  struct Expected {
    std::string name;
    std::string markdown;
  };
  // In answer order after the Markdown tab. The blank tab has no words to name it, so the import
  // supplies "Imported note". The text file lends its name but not its path, and so is treated
  // like an unsaved note.
  const Expected without_file[] = {
      {"Imported note", ""},
      {"Shopping list for th", "  Shopping list for the weekend trip\nmilk\neggs"},
      {"shopping.txt", "eggs"},
      {"upper", "upper"},
  };
  // Offset by one because document 0 was compared in full above.
  for (std::size_t i = 0; i < 4; ++i) {
    const Json& document = result["documents"][i + 1];
    SCOPED_TRACE(document.dump());
    EXPECT_EQ(document["id"], "notepad-" + result["keys"][i + 1].get<std::string>());
    EXPECT_EQ(document["name"], without_file[i].name);
    EXPECT_EQ(document["markdown"], without_file[i].markdown);
    EXPECT_EQ(document["savedMarkdown"], "");
    EXPECT_EQ(document["path"], nullptr);
    EXPECT_EQ(document["diskRevision"], nullptr);
  }

  auto folders = backup_folders();
  ASSERT_EQ(folders.size(), 1u);
  // Compares names and bytes with what was written, so the backup must hold the raw state, not the
  // converted text.
  EXPECT_EQ(folders[0], files);
  const fs::path folder(result["backupFolder"].get<std::string>());
  EXPECT_EQ(folder.parent_path(), backups);
  const std::string stamp = folder.filename().string();
  EXPECT_TRUE(!stamp.empty() && std::all_of(stamp.begin(), stamp.end(), ::isdigit)) << stamp;
  EXPECT_EQ(host.query(kSelectImported), std::nullopt) << "prepare records nothing";
}

TEST_F(NotepadImport, RecordedKeysAreSkippedUnlessForced) {
  const std::string first = key_of(0x01), second = key_of(0x02);
  put_tab(first + ".bin", unsaved(u"one"));
  put_tab(second + ".bin", unsaved(u"two"));
  put_window("w.bin", {second, first});

  // The window lists the second key first, so the answers also show that filtering keeps the
  // window order.
  EXPECT_EQ(texts(prepare(false)["keys"]), (std::vector<std::string>{second, first}));
  EXPECT_EQ(finish({second}), "null");
  EXPECT_EQ(texts(prepare(false)["keys"]), (std::vector<std::string>{first}));
  EXPECT_EQ(finish({first}), "null");
  // Counted before the call, since the earlier prepares have already left backup folders behind.
  const std::size_t folders_before = backup_folders().size();
  EXPECT_EQ(prepare(false).dump(), Json::parse(kEmpty).dump());
  EXPECT_EQ(backup_folders().size(), folders_before) << "nothing left to import makes no backup folder";
  // Both keys are recorded by now; force ignores the record without clearing it.
  EXPECT_EQ(texts(prepare(true)["keys"]), (std::vector<std::string>{second, first}));

  // Broken JSON, a list with a number in it, and an object where a list belongs. Each counts as
  // nothing recorded, so both tabs are offered again and the import does not fail.
  for (const char* unreadable : {"{not json", R"(["ok",1])", R"({"a":"b"})"}) {
    SCOPED_TRACE(unreadable);
    set_imported_row(unreadable);
    EXPECT_EQ(texts(prepare(false)["keys"]), (std::vector<std::string>{second, first}));
  }
}

TEST_F(NotepadImport, AnUnusableTabWarnsWithoutTakingTheOthersDown) {
  const std::string corrupt = key_of(0x0a), fallback = key_of(0x0b), huge = key_of(0x0c), good = key_of(0x0d);
  std::string bad_crc = unsaved(u"broken");
  // Flips one bit in the last byte, which belongs to the checksum, so the text is intact but no
  // longer verified.
  bad_crc.back() ^= 0x01;
  put_tab(corrupt + ".bin", bad_crc);
  // The newer file is cut off, so the tab comes from the older one without a warning.
  const std::string older = unsaved(u"older", 3);
  const std::string newer_cut = unsaved(u"newer", 4).substr(0, 12);
  put_tab(fallback + ".0.bin", older);
  put_tab(fallback + ".1.bin", newer_cut);
  {
    // The temporary stream closes at the end of its statement, before the resize. Growing the file
    // this way exceeds the size limit without writing 40 million bytes.
    std::ofstream(tab_state / (huge + ".bin")).put('N');
    fs::resize_file(tab_state / (huge + ".bin"), 40'000'000);
  }
  put_tab(good + ".bin", unsaved(u"good"));

  Json result = prepare(false);  // no WindowState folder: key order and its warning
  EXPECT_EQ(texts(result["keys"]), (std::vector<std::string>{fallback, good}));
  EXPECT_EQ(result["documents"][0]["markdown"], "older");
  EXPECT_EQ(result["documents"][1]["markdown"], "good");
  // The order warning leads, then the tab warnings follow in key order. The fallback tab has none,
  // because its older file with sequence 3 could be read.
  EXPECT_EQ(texts(result["warnings"]), (std::vector<std::string>{
                                           kOrderWarning,
                                           "Tab " + corrupt + ": State checksum did not match",
                                           "Tab " + huge + ": Recovery state is too large or unavailable",
                                       }));
  auto folders = backup_folders();
  ASSERT_EQ(folders.size(), 1u);
  // Files that were read are backed up even if they could not be parsed, such as the bad checksum
  // and the cut-off one. The oversized file was never read, so it is missing here.
  EXPECT_EQ(folders[0], (std::map<std::string, std::string>{{corrupt + ".bin", bad_crc},
                                                            {fallback + ".0.bin", older},
                                                            {fallback + ".1.bin", newer_cut},
                                                            {good + ".bin", unsaved(u"good")}}));
}

TEST_F(NotepadImport, EveryTabFailingStillNamesTheBackupFolder) {
  const std::string key = key_of(0x5a);
  // Just the two magic bytes: the file is recognised, then ends before its first field.
  put_tab(key + ".bin", "NP");
  put_window("w.bin", {key});
  Json result = prepare(false);
  EXPECT_EQ(result["documents"], Json::array());
  EXPECT_EQ(result["keys"], Json::array());
  EXPECT_EQ(texts(result["warnings"]), (std::vector<std::string>{"Tab " + key + ": Incomplete state"}));
  // The backup does not depend on a tab being recovered, so the raw state stays available when all
  // parsing fails.
  EXPECT_TRUE(fs::is_directory(result["backupFolder"].get<std::string>()));
}

TEST_F(NotepadImport, FailuresOfTheCommands) {
  put_tab(key_of(0x01) + ".bin", unsaved(u"one"));
  {
    ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    // HOME must go as well, because the configuration folder falls back to it when XDG_CONFIG_HOME
    // is unset.
    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(host.answer("prepare_notepad_import", {{"force", false}}), "error: unknown path");
  }
  // This works only because the failed call above created nothing here; after a successful prepare
  // a folder would already have this name.
  write_bytes((config.path() / "app.quorvane.desktop").string(), "a file where the folder goes");
  EXPECT_EQ(host.answer("prepare_notepad_import", {{"force", false}}), "error: " + platform::os_error_text(ENOTDIR));
  // The blocking file is still in place, yet the lock error is the one answered: the store is
  // consulted before the backup folder is made. Poisoning comes last because it makes the later
  // commands on this host fail.
  host.poison_store();
  EXPECT_EQ(host.answer("prepare_notepad_import", {{"force", false}}),
            "error: poisoned lock: another task failed inside");
  EXPECT_EQ(finish({"k"}), "error: poisoned lock: another task failed inside");
}

TEST_F(NotepadImport, FinishRecordsEachKeyOnce) {
  struct Case {
    const char* what;
    std::optional<std::string> stored;
    std::vector<std::string> keys;
    std::string row;
  };
  // In the first case k2 is already stored, so k1 is appended once and its repeat and k2 are
  // dropped. A stored list is kept only if it is readable as a whole: one number in it discards
  // "a" too.
  const Case cases[] = {
      {"appends new keys in order, once each", R"(["k2"])", {"k1", "k1", "k2"}, R"(["k2","k1"])"},
      {"no row yet", std::nullopt, {"a", "b"}, R"(["a","b"])"},
      {"no keys still writes the list", std::nullopt, {}, "[]"},
      {"an unreadable payload is replaced", "{broken", {"a"}, R"(["a"])"},
      {"a list with a non-string is replaced", R"(["a",2])", {"b"}, R"(["b"])"},
      {"keys compare byte for byte", R"(["abc"])", {"ABC"}, R"(["abc","ABC"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new store for each case, so no row carries over and the plain INSERT below cannot meet an
    // existing key.
    StorageHost fresh;
    if (c.stored)
      fresh.exec("INSERT INTO settings(key,payload) VALUES('notepad_import',?1)", {*c.stored});
    EXPECT_EQ(fresh.answer("finish_notepad_import", {{"keys", c.keys}}), "null");
    EXPECT_EQ(fresh.query(kSelectImported), c.row);
  }
}

TEST_F(NotepadImport, AForcedImportAnswersTheAskingWindowsOwnTabsButNotThoseOpenElsewhere) {
  const std::string own_first = key_of(0x41), own_second = key_of(0x42);
  const std::string elsewhere = key_of(0x43), closed = key_of(0x44);
  const std::map<std::string, std::string> files = {
      {own_first + ".bin", unsaved(u"first here")},
      {own_second + ".bin", unsaved(u"second here")},
      {elsewhere + ".bin", unsaved(u"in the other window")},
      {closed + ".bin", unsaved(u"not open")},
  };
  for (const auto& [name, bytes] : files) put_tab(name, bytes);
  put_window("w.bin", {closed, own_second, elsewhere, own_first});
  // Records every key first, so whatever prepare returns below is there because of force.
  ASSERT_EQ(finish({own_first, own_second, elsewhere, closed}), "null");

  // The second window has to be known to the shell, which runs commands under its label, and to
  // the hub, which holds the tabs reported for it.
  host.shell.add_window("quorvane-2");
  ASSERT_TRUE(host.app.state.get<Hub>()->with([](HubState& state) {
    state.windows.emplace("quorvane-2", new_window_entry(2));
  }));
  // Reports a window's open tabs as the window itself would. The "notepad-" id ties a tab to its
  // key. At least one key is needed, since the first tab becomes the active one, and a failed
  // ASSERT leaves only this lambda, not the test.
  auto report = [&](const std::string& label, const std::vector<std::string>& keys) {
    Json tabs = Json::array();
    for (const std::string& key : keys) tabs.push_back({{"id", "notepad-" + key}, {"name", key}});
    auto result = host.shell.invoke(label, "update_window_tabs", {{"tabs", tabs}, {"activeId", tabs[0]["id"]}});
    ASSERT_TRUE(result.answer.ok) << result.answer.error;
  };
  report("main", {own_first, own_second});
  report("quorvane-2", {elsewhere});

  Json answer = prepare(true);
  // The window order is closed, own_second, elsewhere, own_first; dropping the tab open in the
  // other window leaves these three. Tabs open in the asking window stay in.
  EXPECT_EQ(texts(answer["keys"]), (std::vector<std::string>{closed, own_second, own_first}));
  ASSERT_EQ(answer["documents"].size(), 3u);
  EXPECT_EQ(answer["documents"][1]["id"], "notepad-" + own_second);
  EXPECT_EQ(answer["documents"][1]["markdown"], "second here");
  auto folders = backup_folders();
  ASSERT_EQ(folders.size(), 1u);
  std::map<std::string, std::string> backed_up = files;
  // The excluded tab is left out of the backup too, not just out of the answer.
  backed_up.erase(elsewhere + ".bin");
  EXPECT_EQ(folders[0], backed_up);

  // Asked by the other window, the tabs open in "main" stay out.
  auto from_other = host.shell.invoke("quorvane-2", "prepare_notepad_import", {{"force", true}});
  ASSERT_TRUE(from_other.answer.ok) << from_other.answer.error;
  // The same state seen from the other side: its own tab is offered, the two open in "main" are
  // not, and the closed one is offered to both.
  EXPECT_EQ(texts(Json::parse(from_other.answer.json_text())["keys"]), (std::vector<std::string>{closed, elsewhere}));
}

TEST_F(NotepadImport, AReadOfTheStateFolderThatFailsIsPassedOver) {
  const std::vector<std::string> keys = {key_of(0x61), key_of(0x62), key_of(0x63)};
  for (const std::string& key : keys) put_tab(key + ".bin", unsaved(u"text"));
  put_window("w.bin", keys);
  {
    // The failure is active only within this block, so the next block starts with its own script.
    // One failed read must cost no tab, and the count proves that it really happened.
    testing::ScriptedReaddirFailure failing(tab_state, 2, 1, EIO);
    EXPECT_EQ(texts(prepare(true)["keys"]), keys);
    EXPECT_EQ(failing.delivered(), 1);
  }
  {
    // A read that never recovers ends the listing instead of retrying for ever.
    testing::ScriptedReaddirFailure failing(tab_state, 1, 1'000'000, EIO);
    // The tab files exist, but a listing that yields none is answered like an empty folder,
    // without a warning.
    EXPECT_EQ(prepare(true).dump(), Json::parse(kEmpty).dump());
    // Bounds the number of attempts loosely, so the exact limit can change without breaking the
    // test.
    EXPECT_LT(failing.delivered(), 1'000);
  }
}

TEST_F(NotepadImport, FilesOfOneTabWithEqualSequencesResolveByNameWhateverTheirCreationOrder) {
  const std::string key = key_of(0x31);
  const std::pair<const char*, const char*> orders[] = {{".bin", ".0.bin"}, {".0.bin", ".bin"}};
  for (const auto& [first, second] : orders) {
    SCOPED_TRACE(first);
    // Starts from an empty folder, so the files are created in exactly the order under test.
    fs::remove_all(tab_state);
    fs::create_directories(tab_state);
    // The second character of the ending tells the two names apart, '0' or 'b', and the text then
    // says which file it came from. Both files carry sequence 5, so the sequence cannot decide.
    put_tab(key + first, unsaved(std::u16string(u"from ") + (first[1] == '0' ? u"zero" : u"plain"), 5));
    put_tab(key + second, unsaved(std::u16string(u"from ") + (second[1] == '0' ? u"zero" : u"plain"), 5));
    Json answer = prepare(true);
    ASSERT_EQ(answer["documents"].size(), 1u);
    // "<key>.0.bin" sorts before "<key>.bin", and an equal sequence keeps the earlier file.
    EXPECT_EQ(answer["documents"][0]["markdown"], "from zero");
  }
}

TEST(NotepadImportKeys, AFailedReadOfTheStoredKeysFailsInsteadOfForgettingThem) {
  using Row = std::expected<std::optional<std::string>, std::string>;
  using Payload = std::expected<std::string, std::string>;
  // A failed read must stay distinct from a missing row. Taken as "no row", it would yield a list
  // with only k1, and writing that would lose the keys stored before.
  EXPECT_EQ(merged_imported_keys(Row(std::unexpected("disk I/O error")), {"k1"}),
            Payload(std::unexpected("disk I/O error")));
  EXPECT_EQ(merged_imported_keys(Row(std::nullopt), {"k1"}), R"(["k1"])");
  EXPECT_EQ(merged_imported_keys(Row(R"(["k0"])"), {"k1"}), R"(["k0","k1"])");
}

}  // namespace
}  // namespace quorvane
