/*
 * Checks the pure helpers that turn one recovered tab into a document, with no disk or store
 * involved. build_imported_document gets a key, the tab's saved path if it had one, and its text,
 * and picks the name from these. The other two helpers work on plain strings: one judges a path by
 * its ending, the other reduces line breaks to LF.
 */
#include "notepad_import/imported_document.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(ImportedDocument, NameComesFromTheSavedFileOrTheFirstFiveWords) {
  struct Case {
    const char* what;
    std::optional<std::string> path;
    std::string text;
    std::string name;
  };
  // Twenty is the limit on the joined name: "Shopping list for the weekend" stops after "th". In
  // the scalar-value case, 10 letters, 1 blank and 9 of the 11 emoji make 20, although they take
  // 57 bytes in UTF-8.
  const Case cases[] = {
      {"a Windows path gives its file name", "D:\\notes\\shopping.txt", "ignored words", "shopping.txt"},
      {"five words joined, cut to 20", std::nullopt, "  Shopping list for the weekend trip", "Shopping list for th"},
      {"runs of white space of any kind join as one blank", std::nullopt, "a\t\n b\u3000c\u00a0d", "a b c d"},
      {"only five words count", std::nullopt, "1 2 3 4 5 6", "1 2 3 4 5"},
      {"the cut counts scalar values, not bytes", std::nullopt, "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4 "
                                                                 "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                                                                 "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
       "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4 \U0001F600\U0001F600\U0001F600\U0001F600"
       "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"},
      {"no word gives the empty name", std::nullopt, " \r\n\t ", ""},
      {"a path without a file name falls back to the words", "C:\\", "from words", "from words"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document document = build_imported_document("k", c.path, c.text);
    EXPECT_EQ(document.name, c.name);
    EXPECT_EQ(document.id, "notepad-k");
    // The path lends only its name; the document stays unattached to that file.
    EXPECT_EQ(document.path, std::nullopt);
    EXPECT_EQ(document.disk_revision, std::nullopt);
    EXPECT_EQ(document.markdown, "");
    EXPECT_EQ(document.saved_markdown, "");
    EXPECT_EQ(document.encoding, "UTF-8");
    EXPECT_EQ(document.line_ending, "LF");
    EXPECT_EQ(document.saved_line_ending, "LF");
  }
}

TEST(ImportedDocument, MarkdownPathsByExtension) {
  // A leading dot alone starts no extension, so ".md" fails while "..md" has the stem ".".
  const std::pair<const char*, bool> cases[] = {
      {"C:\\n\\a.md", true},    {"/home/u/A.MarkDown", true}, {"x.tar.Md", true},       {"notes.txt", false},
      {"C:\\n\\.md", false},    {"C:\\dir.md\\file", false},  {"C:\\dir.md\\", false},  {"..md", true},
      {"README", false},        {"a.mdx", false},
  };
  for (const auto& [path, markdown] : cases) EXPECT_EQ(is_markdown_path(path), markdown) << path;
}

TEST(ImportedDocument, LineBreaksBecomeLf) {
  EXPECT_EQ(to_lf_line_breaks("a\r\nb\rc\nd"), "a\nb\nc\nd");
  // The pair counts once: CR, CRLF, LF, CR give four breaks.
  EXPECT_EQ(to_lf_line_breaks("\r\r\n\n\r"), "\n\n\n\n");
}

}  // namespace
}  // namespace quorvane
