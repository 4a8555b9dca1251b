#include "storage/save_journal.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "storage/document_file.hpp"
#include "storage/store.hpp"
#include "support/temp_folder.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr const char* kHidden = ".quorvane-Zz09Zz09Zz09.tmp";

// A journal record naming a file beside notes.md that a killed save may have left.
struct LeftoverCase {
  const char* name;
  const char* file_name;         // the recorded hidden name
  bool in_other_folder;          // recorded in another folder than the document's
  bool bytes_match;              // holds the bytes the record names
  bool second_link;              // another name links to the same file
  bool symlink;                  // the recorded name is a link to another file
  bool removed;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.name; }

class SaveLeftovers : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(SaveLeftovers, OnlyAFileProvablyOursIsRemoved) {
  const LeftoverCase& c = GetParam();
  TempFolder folder;
  fs::create_directories(folder.path() / "docs");
  fs::create_directories(folder.path() / "other");
  const std::string target = (folder.path() / "docs" / "notes.md").string();
  testing::write_bytes(target, "old");

  const fs::path where = folder.path() / (c.in_other_folder ? "other" : "docs") / c.file_name;
  const std::string bytes = "new bytes";
  if (c.symlink) {
    testing::write_bytes(folder.path() / "other" / "precious.md", bytes);
    fs::create_symlink(folder.path() / "other" / "precious.md", where);
  } else {
    testing::write_bytes(where, c.bytes_match ? bytes : "someone's bytes");
  }
  if (c.second_link) fs::create_hard_link(where, folder.path() / "other" / "kept.md");

  auto store = open_store(folder.path() / "quorvane.sqlite");
  ASSERT_TRUE(store) << store.error();
  StoreSaveJournal(**store).record({"tab-1", target, disk_revision("old"), disk_revision(bytes), where.string()});
  remove_save_leftovers(**store);

  EXPECT_EQ(!fs::exists(fs::symlink_status(where)), c.removed);
  EXPECT_EQ(testing::read_bytes(target), "old");
  if (c.symlink) {
    EXPECT_EQ(testing::read_bytes(folder.path() / "other" / "precious.md"), bytes);
  }
  // Looked at once: the next start leaves the name alone whatever it holds then.
  if (!c.removed && !c.symlink) {
    remove_save_leftovers(**store);
    EXPECT_TRUE(fs::exists(where));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, SaveLeftovers,
    ::testing::Values(LeftoverCase{"OursBesideTheDocument", kHidden, false, true, false, false, true},
                      LeftoverCase{"NotOurPattern", ".notes.md.swp", false, true, false, false, false},
                      LeftoverCase{"PatternWithAShortSuffix", ".quorvane-Zz09.tmp", false, true, false, false, false},
                      LeftoverCase{"InAnotherFolder", kHidden, true, true, false, false, false},
                      LeftoverCase{"OtherBytes", kHidden, false, false, false, false, false},
                      LeftoverCase{"LinkedElsewhereToo", kHidden, false, true, true, false, false},
                      LeftoverCase{"ASymbolicLink", kHidden, false, true, false, true, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quorvane
