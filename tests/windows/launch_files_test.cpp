/*
 * Checks how Markdown files named on a command line reach a window's page. A launch resolves the
 * names against a working folder and queues one result per file, either a document or an error,
 * for the window that has focus at that moment. The page of that window later collects its own
 * results with take_launch_files, which empties them from the queue. The tests set focus and write
 * files first, then launch, then take, because the launch is what fixes both the target and the
 * order.
 */
#include "windows/launch_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "storage/document_reader.hpp"
#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;

struct LaunchHost : HubHost {
  std::string files = (folder.path() / "files").string();

  LaunchHost() { std::filesystem::create_directories(files); }

  void write(const std::string& name, const std::string& text) { std::ofstream(files + "/" + name) << text; }

  void launch(Strings arguments) {
    // Stands where argv[0] does, so the list has the shape of a real command line.
    arguments.insert(arguments.begin(), "/usr/bin/quorvane");
    open_launch_files(shell, pending.get(), arguments, files);
  }

  Json take(const std::string& label) {
    auto result = invoke(label, "take_launch_files");
    EXPECT_TRUE(result.answer.ok) << result.answer.error;
    return result.answer.value;
  }
};

Strings names_of(const Json& items) {
  Strings names;
  // A refused file has a null document, so it becomes "-" and still holds its place in the order.
  for (const auto& item : items) names.push_back(item["document"].is_null() ? "-" : item["document"]["name"]);
  return names;
}

TEST(LaunchFiles, GoToTheFocusedWindowWhosePageAloneFindsThem) {
  LaunchHost host;
  host.shell.add_window("quorvane-2");
  host.shell.set_focused("quorvane-2");
  host.write("a.MD", "# A\r\n");
  host.write("c.markdown", "C");
  // b.txt was not written either, yet only two results come back: it is dropped for its extension,
  // not reported as missing.
  host.launch({"a.MD", "b.txt", "c.markdown"});

  EXPECT_EQ(host.shell.take_requests(), (Strings{"show quorvane-2", "unminimize quorvane-2", "focus quorvane-2"}));
  EXPECT_EQ(host.take("main"), Json::array());

  Json items = host.take("quorvane-2");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(names_of(items), (Strings{"a.MD", "c.markdown"}));
  EXPECT_EQ(items[0]["document"]["markdown"], "# A\n");
  EXPECT_EQ(items[0]["document"]["lineEnding"], "CRLF");
  EXPECT_EQ(items[0]["error"], nullptr);
  EXPECT_EQ(host.take("quorvane-2"), Json::array());  // handed out once
}

TEST(LaunchFiles, TwoLaunchesArePulledTogetherInLaunchOrder) {
  LaunchHost host;
  host.shell.add_window("quorvane-2");
  host.write("one.md", "1");
  host.write("two.md", "2");
  host.launch({"one.md", "missing.md"});
  host.launch({"two.md"});
  // Focus moves only after two launches, so their results stay with "main" and only three.md goes
  // to quorvane-2.
  host.shell.set_focused("quorvane-2");
  host.write("three.md", "3");
  host.launch({"three.md"});

  Json items = host.take("main");
  EXPECT_EQ(names_of(items), (Strings{"one.md", "-", "two.md"}));
  const std::string missing = host.files + "/missing.md";
  EXPECT_TRUE(items[1]["error"].get<std::string>().starts_with(missing + ": ")) << items[1]["error"];
  EXPECT_EQ(items[1]["document"], nullptr);

  // The other window's file stayed queued while "main" took its own.
  EXPECT_EQ(names_of(host.take("quorvane-2")), (Strings{"three.md"}));
}

// Through its real bytes the file is found, and refused: the page could not
// name its path again. The message shows the path as text.
TEST(LaunchFiles, AFileWhosePathIsNoTextIsRefusedByItsShownName) {
  LaunchHost host;
  // The byte 0xFF cannot occur in UTF-8, so this folder name has no text form; the expected
  // message shows U+FFFD in its place.
  const std::string odd = host.files + "/caf\xFF";
  std::filesystem::create_directory(odd);
  std::ofstream(odd + "/note.md") << "x";
  const std::string shown = host.files + "/caf\uFFFD/note.md: " + kPathNotText;
  // Three spellings of one file: an absolute path, a relative path holding the odd byte, and a
  // plain name whose working folder holds it.
  const std::pair<Strings, std::string> launches[] = {
      {{odd + "/note.md"}, "/"}, {{"caf\xFF/note.md"}, host.files}, {{"note.md"}, odd}};
  for (const auto& [arguments, working_folder] : launches) {
    Strings argv = arguments;
    argv.insert(argv.begin(), "/usr/bin/quorvane");
    open_launch_files(host.shell, host.pending.get(), argv, working_folder);
    Json items = host.take("main");
    ASSERT_EQ(items.size(), 1u) << working_folder;
    EXPECT_EQ(items[0]["document"], nullptr);
    EXPECT_EQ(items[0]["error"], shown);
  }
}

TEST(LaunchFiles, ABrokenQueueFailsTheTake) {
  LaunchHost host;
  // An exception that leaves the callback poisons the queue's lock, so the later take answers an
  // error instead of files.
  EXPECT_THROW((void)host.pending->with([](std::vector<LaunchFilePair>&) -> int { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(host.invoke("main", "take_launch_files").answer.error, kPoisonedLock);
}

}  // namespace
}  // namespace quorvane
