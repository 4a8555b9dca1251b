/*
 * Checks how saved window files turn into one list of tab keys, and how that list then sorts a set
 * of keys. FakeFolder stands in for the disk: its listing gives names and sizes, its reader gives
 * bytes, and window_tab_order sees the folder through those two alone. Files are grouped by stem,
 * one file per stem supplies the tabs, and the stems are joined in order.
 */
#include "notepad_import/window_tab_order.hpp"

#include <gtest/gtest.h>

#include <map>

#include "notepad_import/window_state.hpp"
#include "support/notepad_state_writer.hpp"

namespace quorvane {
namespace {

using testing::guid_bytes;
using testing::window_state_bytes;
using testing::WindowStateFixture;

// A folder in memory: listing order, contents and which files were read.
struct FakeFolder {
  std::vector<ListedStateFile> listing;
  std::map<std::string, std::string> contents;
  // A path is noted before the lookup, so a failed read is recorded too.
  std::vector<std::string> reads;

  void add(const std::string& name, std::string bytes) {
    // The size is taken here because the next line moves the bytes away.
    listing.push_back({name, "/state/" + name, bytes.size()});
    contents["/state/" + name] = std::move(bytes);
  }
  void add_window(const std::string& name, std::uint64_t sequence, std::vector<unsigned char> tabs) {
    WindowStateFixture fixture;
    fixture.sequence = sequence;
    for (unsigned char fill : tabs) fixture.guids.push_back(guid_bytes(fill));
    add(name, window_state_bytes(fixture));
  }
  std::vector<std::string> order() {
    return window_tab_order(listing, [this](const std::string& path) -> std::optional<std::string> {
      reads.push_back(path);
      auto found = contents.find(path);
      if (found == contents.end()) return std::nullopt;
      return found->second;
    });
  }
};

std::string key(unsigned char fill) { return tab_key_from_guid(guid_bytes(fill)); }

// Stem A takes sequence 7 over 5 and gives key 2. Stem B has sequence 4 twice, so the file listed
// first gives key 3.
TEST(NotepadWindowTabOrder, HighestSequencePerStemWinsAndFirstListedOnATie) {
  FakeFolder folder;
  folder.add_window("A.0.bin", 5, {1});
  folder.add_window("A.1.bin", 7, {2});
  folder.add_window("B.0.bin", 4, {3});
  folder.add_window("B.1.bin", 4, {4});
  EXPECT_EQ(folder.order(), (std::vector{key(2), key(3)}));
}

// The listing has b before a, yet a's tabs come first. Key 6 is in both windows and stays twice.
TEST(NotepadWindowTabOrder, WindowsComeInStemOrderWithRepeatsKept) {
  FakeFolder folder;
  folder.add_window("b.bin", 1, {5, 6});
  folder.add_window("a.bin", 1, {6, 7});
  EXPECT_EQ(folder.order(), (std::vector{key(6), key(7), key(5), key(6)}));
}

// The files that must be skipped are given higher sequences where they have one, so a wrongly
// accepted file would displace key 1.
TEST(NotepadWindowTabOrder, SkippedFilesTakeNoPartInTheirStem) {
  FakeFolder folder;
  folder.add_window("A.0.bin", 1, {1});
  std::string corrupted = window_state_bytes({.sequence = 9, .guids = {guid_bytes(2)}});
  corrupted.back() ^= 0x01;
  folder.add("A.1.bin", corrupted);
  folder.add_window("A.2.BIN", 10, {3});
  // Listed, but with no contents under that path, so the reader answers nullopt.
  folder.listing.push_back({"A.3.bin", "/state/unreadable", 10});
  folder.add_window("A.4.bin", 11, {4});
  // The contents stay small; the listed size alone rules the file out.
  folder.listing.back().size = 4'000'001;
  folder.add_window("A.bin.txt", 12, {5});
  EXPECT_EQ(folder.order(), std::vector{key(1)});
  // The oversized one is never read, on the size the listing gave.
  EXPECT_EQ(std::count(folder.reads.begin(), folder.reads.end(), "/state/A.4.bin"), 0);
}

// The empty window has sequence 9 and beats sequence 2, so the older file's tab must not come
// back.
TEST(NotepadWindowTabOrder, EmptyWindowStillHoldsItsStem) {
  FakeFolder folder;
  folder.add_window("A.0.bin", 9, {});
  folder.add_window("A.1.bin", 2, {1});
  EXPECT_TRUE(folder.order().empty());
  EXPECT_TRUE(FakeFolder{}.order().empty());
}

// With order c, x and keys d, a, c, b, c leads, x is dropped because it is not among the keys, and
// a, b, d follow sorted.
TEST(NotepadWindowTabOrder, KeysFollowTheirFirstPositionThenKeyOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> tab_order;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"no order keeps key order", {"c", "a", "b"}, {}, {"a", "b", "c"}},
      {"first occurrence counts", {"a", "b", "c"}, {"c", "a", "c", "b"}, {"c", "a", "b"}},
      {"absent keys last in key order", {"d", "a", "c", "b"}, {"c", "x"}, {"c", "a", "b", "d"}},
      {"byte-wise, upper case first", {"b", "B", "a"}, {}, {"B", "a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(order_tab_keys(c.keys, c.tab_order), c.expected) << c.name;
}

TEST(NotepadWindowTabOrder, StemIsTheNameUpToItsFirstDot) {
  EXPECT_EQ(state_file_stem("abc.0.bin"), "abc");
  EXPECT_EQ(state_file_stem("abc"), "abc");
  // A leading dot leaves an empty stem, not an error.
  EXPECT_EQ(state_file_stem(".bin"), "");
}

}  // namespace
}  // namespace quorvane
