/*
 * Checks merge_transferred_tabs as a plain function of two sessions, with no hub, shell or store
 * involved. It takes the source, the destination, the ids to move and an optional id to insert
 * before, and returns either both new sessions, source first, or an error text. The tests compare
 * order, active tab and layout on both sides, then cover selections that do not match the source
 * one to one and ids the destination already has.
 */
#include "windows/transfer_merge.hpp"

#include <gtest/gtest.h>

#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using hub_testing::doc;
using hub_testing::session_of;
using Strings = std::vector<std::string>;

Strings ids_of(const Session& session) {
  Strings ids;
  for (const auto& d : session.documents) ids.push_back(d.id);
  return ids;
}

TEST(MergeTransferredTabs, MovesInSourceOrderAndPlacesThem) {
  const Layout source_layout{1, 2, 800, 600, false};
  const Layout destination_layout{5, 6, 900, 700, true};
  const Session source = session_of({doc("a"), doc("b"), doc("c")}, "b", source_layout);
  const Session destination = session_of({doc("x"), doc("y")}, "y", destination_layout);
  struct Case {
    const char* name;
    Strings ids;
    std::optional<std::string> before;
    Strings source_after;
    std::string source_active;
    Strings destination_after;
    std::string destination_active;
  };
  // The moved documents keep their source order, so c, a arrives as a, c, and the first of them
  // becomes active. A before id that the destination lacks counts as none, and the documents go to
  // the end. The source keeps its active tab as long as it still has it; once b is gone, a takes
  // over as the first one left, and with nothing left the id is empty.
  const Case cases[] = {
      {"order of ids plays no part", {"c", "a"}, std::nullopt, {"b"}, "b", {"x", "y", "a", "c"}, "a"},
      {"before the first", {"a"}, "x", {"b", "c"}, "b", {"a", "x", "y"}, "a"},
      {"before an id the destination lacks", {"a"}, "a", {"b", "c"}, "b", {"x", "y", "a"}, "a"},
      {"the active one moves", {"b"}, "y", {"a", "c"}, "a", {"x", "b", "y"}, "b"},
      {"everything moves", {"a", "b", "c"}, std::nullopt, {}, "", {"x", "y", "a", "b", "c"}, "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto merged = merge_transferred_tabs(source, destination, c.ids, c.before);
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(ids_of(merged->first), c.source_after);
    EXPECT_EQ(merged->first.active_id, c.source_active);
    EXPECT_EQ(ids_of(merged->second), c.destination_after);
    EXPECT_EQ(merged->second.active_id, c.destination_active);
    // Documents cross over but layouts do not: each window keeps its own size and place.
    EXPECT_EQ(merged->first.layout, source_layout);
    EXPECT_EQ(merged->second.layout, destination_layout);
  }
}

TEST(MergeTransferredTabs, MovedDocumentsKeepEveryField) {
  Document edited = doc("a", "Notes", "saved");
  edited.markdown = "typed";
  edited.path = "/notes.md";
  edited.disk_revision = "abc";
  edited.saved_line_ending = "CRLF";
  auto merged = merge_transferred_tabs(session_of({edited}, "a"), Session{}, {"a"}, std::nullopt);
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->second.documents.size(), 1u);
  // The whole document is compared, so the typed text, path, disk revision and saved line ending
  // must all cross with it.
  EXPECT_EQ(merged->second.documents[0], edited);
  EXPECT_EQ(merged->second.active_id, "a");
}

TEST(MergeTransferredTabs, AStaleActiveIdBecomesTheFirstRemaining) {
  auto merged = merge_transferred_tabs(session_of({doc("a"), doc("b")}, "gone"), Session{}, {"a"}, std::nullopt);
  ASSERT_TRUE(merged);
  // The active id names no source document at all, so asking whether the active tab was among the
  // moved ones would not be enough to repair it.
  EXPECT_EQ(merged->first.active_id, "b");
}

TEST(MergeTransferredTabs, Failures) {
  const Session source = session_of({doc("a"), doc("b"), doc("b")}, "a");
  const Session destination = session_of({doc("x"), doc("a2")}, "x");
  struct Case {
    Strings ids;
    std::string error;
  };
  // The ids have to match source documents one to one: a, a names one document twice, and b is one
  // id for two documents.
  const Case cases[] = {
      {{}, "Choose at least one tab to move."},
      {{"missing"}, "A selected tab is no longer available."},
      {{"a", "a"}, "A selected tab is no longer available."},
      {{"b"}, "A selected tab is no longer available."},  // two source documents share it
  };
  for (const auto& c : cases) {
    auto merged = merge_transferred_tabs(source, destination, c.ids, std::nullopt);
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error(), c.error);
  }
  // Here a alone would fit, but x is already in the destination, so the whole move is refused
  // instead of a part of it.
  auto clash = merge_transferred_tabs(session_of({doc("a"), doc("x")}, "a"), destination, {"a", "x"}, std::nullopt);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), "The destination already contains one of these tabs.");
}

}  // namespace
}  // namespace quorvane
