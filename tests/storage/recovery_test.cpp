/*
 * Seeds the recovery tables with plain SQL through StorageHost, runs the three recovery calls on
 * the same store and reads the rows back with SQL. A session travels from the builders through
 * json_of into a payload, and comes back merged or loaded. Results have two layers: the outer one
 * fails with a text, the inner one is empty when there was nothing to recover. Failures are
 * provoked with broken JSON, with triggers that refuse an insert and with a poisoned lock, and the
 * SQL failures must leave the earlier rows as they were.
 */
#include "storage/recovery.hpp"

#include <gtest/gtest.h>

#include "core/records_json.hpp"
#include "storage_host.hpp"

namespace quorvane::storage_tests {
namespace {

Document doc(std::string id, std::string markdown = "text") {
  Document d;
  d.id = std::move(id);
  d.name = "Untitled";
  // Copied before the next line moves the parameter away. In the other order markdown would
  // receive a moved-from string.
  d.markdown = markdown;
  d.saved_markdown = std::move(markdown);
  d.encoding = "UTF-8";
  d.line_ending = "LF";
  return d;
}

Session session(std::vector<Document> documents, std::string active, std::optional<Layout> layout = std::nullopt) {
  return {std::move(documents), std::move(active), layout};
}

// Comparing payloads through this serializer makes the checks exact to the byte, member order
// included.
std::string json_of(const Session& s) {
  std::string out;
  serialize_session(out, s);
  return out;
}

// Keeps tab order, so comparing ids also checks the order in which sessions were merged.
std::vector<std::string> ids_of(const Session& s) {
  std::vector<std::string> ids;
  for (const auto& d : s.documents) ids.push_back(d.id);
  return ids;
}

// Goes around save_window_sessions, so a test can store a payload that no session would serialize
// to. It is a plain insert, not an upsert: use a label once per host.
void put_window_row(StorageHost& host, const std::string& label, const std::string& payload) {
  host.exec("INSERT INTO window_recovery(label,payload) VALUES(?1,?2)", {label, payload});
}

// The two layouts differ in each value, so a layout taken from the wrong row, or mixed from both,
// shows up.
const Layout kMainLayout{10, -20, 800, 600, false};
const Layout kOtherLayout{900, 0, 640, 480, true};

// The first session in merge order decides the active tab and the layout; later sessions only add
// tabs whose ids are not there yet.
TEST(WindowRecovery, ConsolidationMergesRowsMainFirstThenByteOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Session>> rows;
    std::vector<std::string> ids;
    std::string active;
    std::optional<Layout> layout;
  };
  // In the first case main gives a and b, then quorvane-3 adds c, while its a is dropped as a
  // repeat. Labels compare as bytes: '1' sorts before '2', so quorvane-10 precedes quorvane-2.
  // When main's active id is "gone", the first merged tab d becomes active, not the second
  // session's e, and main's missing layout is not filled from the other row.
  const Case cases[] = {
      {"main's tabs, then the new ones of another window",
       {{"quorvane-3", session({doc("c"), doc("a")}, "c", kOtherLayout)},
        {"main", session({doc("a"), doc("b")}, "b", kMainLayout)}},
       {"a", "b", "c"},
       "b",
       kMainLayout},
      {"without main, quorvane-10 sorts before quorvane-2",
       {{"quorvane-2", session({doc("y")}, "y", kOtherLayout)}, {"quorvane-10", session({doc("x")}, "x", kMainLayout)}},
       {"x", "y"},
       "x",
       kMainLayout},
      {"the first session's active id names no merged tab",
       {{"main", session({}, "gone")}, {"quorvane-2", session({doc("d"), doc("e")}, "e", kOtherLayout)}},
       {"d", "e"},
       "d",
       std::nullopt},
      {"no tabs at all", {{"main", session({}, "x", kMainLayout)}}, {}, "", kMainLayout},
      {"ids differing in case are two documents",
       {{"main", session({doc("A")}, "A")}, {"quorvane-2", session({doc("a")}, "a")}},
       {"A", "a"},
       "A",
       std::nullopt},
      {"the active id matches exactly",
       {{"main", session({doc("A")}, "a")}, {"quorvane-2", session({doc("b")}, "b")}},
       {"A", "b"},
       "A",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StorageHost host;
    // The first two cases insert their rows against the merge order, so a merge that relied on
    // insertion order would fail.
    for (const auto& [label, s] : c.rows) put_window_row(host, label, json_of(s));
    auto merged = consolidate_window_recovery(*host.store);
    ASSERT_TRUE(merged) << merged.error();
    // A session without tabs still counts as a result. Only a table without rows gives the empty
    // inner value.
    ASSERT_TRUE(*merged);
    EXPECT_EQ(ids_of(**merged), c.ids);
    EXPECT_EQ((*merged)->active_id, c.active);
    EXPECT_EQ((*merged)->layout, c.layout);
    // The table is now the one row "main" holding the merged session.
    EXPECT_EQ(host.query_all("SELECT label FROM window_recovery"), std::vector<std::string>{"main"});
    EXPECT_EQ(host.query("SELECT payload FROM window_recovery"), json_of(**merged));
  }
}

// Both rows hold id a with different texts. The whole Document is compared, so fields mixed from
// the two copies would fail too.
TEST(WindowRecovery, TheEarlierCopyOfADocumentWins) {
  StorageHost host;
  put_window_row(host, "main", json_of(session({doc("a", "main's text")}, "a")));
  put_window_row(host, "quorvane-2", json_of(session({doc("a", "later text"), doc("b")}, "b")));
  auto merged = consolidate_window_recovery(*host.store);
  ASSERT_TRUE(merged && *merged);
  ASSERT_EQ((*merged)->documents.size(), 2u);
  EXPECT_EQ((*merged)->documents[0], doc("a", "main's text"));
}

// Having nothing to recover is a success with an empty value, not an error, and consolidation must
// not create a "main" row for it.
TEST(WindowRecovery, EmptyTablesAnswerNothingAndWriteNothing) {
  StorageHost host;
  auto merged = consolidate_window_recovery(*host.store);
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_FALSE(*merged);
  EXPECT_TRUE(host.query_all("SELECT label FROM window_recovery").empty());
  auto legacy = load_legacy_recovery(*host.store);
  ASSERT_TRUE(legacy) << legacy.error();
  EXPECT_FALSE(*legacy);
}

TEST(WindowRecovery, AnUnreadableRowFailsConsolidationAndKeepsEveryRow) {
  StorageHost host;
  put_window_row(host, "main", json_of(session({doc("a")}, "a")));
  // Valid JSON without `documents`. The text is 29 characters long and the gap is only known at
  // the closing brace, hence column 29 in the message.
  put_window_row(host, "quorvane-2", R"({"activeId":"","layout":null})");
  put_window_row(host, "quorvane-3", json_of(session({doc("c")}, "c")));
  auto merged = consolidate_window_recovery(*host.store);
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error(), "Window recovery could not be read: missing field `documents` at line 1 column 29");
  EXPECT_EQ(host.query_all("SELECT label FROM window_recovery ORDER BY label"),
            (std::vector<std::string>{"main", "quorvane-2", "quorvane-3"}));

  // Once the hub overwrites the bad row, consolidation goes through again.
  ASSERT_TRUE(save_window_sessions(*host.store, {{"quorvane-2", session({doc("b")}, "b")}}, {}, nullptr));
  // The repaired row takes its place by label, between main and quorvane-3, although it was
  // written last.
  merged = consolidate_window_recovery(*host.store);
  ASSERT_TRUE(merged && *merged);
  EXPECT_EQ(ids_of(**merged), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(WindowRecovery, SaveUpsertsThenDeletesThenWritesTheSingleRow) {
  StorageHost host;
  put_window_row(host, "quorvane-4", json_of(session({doc("old")}, "old")));
  const Session main_session = session({doc("m")}, "m", kMainLayout);
  const Session legacy = session({doc("l")}, "l");
  // Three paths in one call: quorvane-4 replaces the row seeded above, quorvane-2 is written and
  // then deleted, and quorvane-9 has no row, which must not count as a failure.
  auto saved = save_window_sessions(
      *host.store,
      {{"main", main_session}, {"quorvane-2", session({doc("x")}, "x")}, {"quorvane-4", session({doc("new")}, "new")}},
      {"quorvane-2", "quorvane-9"}, &legacy);
  ASSERT_TRUE(saved) << saved.error();
  // A label both upserted and deleted ends without a row.
  EXPECT_EQ(host.query_all("SELECT label FROM window_recovery ORDER BY label"),
            (std::vector<std::string>{"main", "quorvane-4"}));
  EXPECT_EQ(host.query("SELECT payload FROM window_recovery WHERE label='main'"), json_of(main_session));
  EXPECT_EQ(host.query("SELECT payload FROM window_recovery WHERE label='quorvane-4'"),
            json_of(session({doc("new")}, "new")));
  auto loaded = load_legacy_recovery(*host.store);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ(**loaded, legacy);

  // Empty lists and no single row: nothing changes.
  ASSERT_TRUE(save_window_sessions(*host.store, {}, {}, nullptr));
  EXPECT_EQ(host.query_all("SELECT label FROM window_recovery").size(), 2u);
}

TEST(WindowRecovery, AFailedSaveRollsBackEveryChange) {
  StorageHost host;
  const Session before = session({doc("before")}, "before");
  put_window_row(host, "main", json_of(before));
  host.exec("INSERT INTO recovery(id,payload) VALUES(1,?1)", {json_of(before)});
  // ABORT undoes only the refused statement and leaves the transaction open, so the write to main
  // that came before it survives unless the save itself rolls back.
  host.exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON window_recovery WHEN NEW.label='quorvane-bad' "
      "BEGIN SELECT RAISE(ABORT,'refused by the test'); END");
  // Empty on purpose: it differs from the seeded session, so a single row that was written despite
  // the failure would be noticed.
  const Session single = session({}, "");
  auto saved =
      save_window_sessions(*host.store, {{"main", session({doc("after")}, "after")}, {"quorvane-bad", session({}, "")}},
                           {"main"}, &single);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "refused by the test");
  EXPECT_EQ(host.query_all("SELECT payload FROM window_recovery"), std::vector<std::string>{json_of(before)});
  EXPECT_EQ(host.query("SELECT payload FROM recovery"), json_of(before));
  // The store is usable afterwards: the transaction did not stay open.
  ASSERT_TRUE(save_window_sessions(*host.store, {{"main", session({}, "")}}, {}, nullptr));
}

// Consolidation has to replace two rows with a new "main" row. The trigger refuses that insert,
// and both old rows must still be there, whether they were deleted before it or not.
TEST(WindowRecovery, AFailedRewriteKeepsTheRowsBeforeConsolidation) {
  StorageHost host;
  put_window_row(host, "quorvane-2", json_of(session({doc("a")}, "a")));
  put_window_row(host, "quorvane-3", json_of(session({doc("b")}, "b")));
  host.exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON window_recovery WHEN NEW.label='main' "
      "BEGIN SELECT RAISE(ABORT,'no main today'); END");
  auto merged = consolidate_window_recovery(*host.store);
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error(), "no main today");
  EXPECT_EQ(host.query_all("SELECT label FROM window_recovery ORDER BY label"),
            (std::vector<std::string>{"quorvane-2", "quorvane-3"}));
}

TEST(WindowRecovery, AnUnreadableSingleRowAndABrokenLock) {
  StorageHost host;
  // The second `activeId` key ends at character 40, where the duplicate is reported. A repeated
  // field is refused here, not resolved in favour of the last one.
  host.exec("INSERT INTO recovery(id,payload) VALUES(1,'{\"documents\":[],\"activeId\":\"\",\"activeId\":\"\"}')");
  auto legacy = load_legacy_recovery(*host.store);
  ASSERT_FALSE(legacy);
  EXPECT_EQ(legacy.error(), "Recovery data could not be read: duplicate field `activeId` at line 1 column 40");

  // Comes last because a poisoned lock stays broken and would hide the JSON error checked above.
  // Even a save with nothing to write has to report it.
  host.poison_store();
  const std::string poisoned = "poisoned lock: another task failed inside";
  EXPECT_EQ(load_legacy_recovery(*host.store).error(), poisoned);
  EXPECT_EQ(consolidate_window_recovery(*host.store).error(), poisoned);
  EXPECT_EQ(save_window_sessions(*host.store, {}, {}, nullptr).error(), poisoned);
}

}  // namespace
}  // namespace quorvane::storage_tests
