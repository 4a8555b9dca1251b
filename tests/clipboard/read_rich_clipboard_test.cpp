/*
 * Runs the read_rich_clipboard command through the real dispatcher and checks the JSON it answers.
 * A test fills the scripted clipboard with raw format blocks and calls read() with the text the
 * page expects; the command compares that with the clipboard's text and, on a match, answers with
 * the marked HTML fragment and the RTF. A mismatch, absent text or no usable rich format gives
 * null. The last test feeds the envelope writer's output back through the same reading path.
 */
#include <gtest/gtest.h>

#include <string>

#include "clipboard/rich_clipboard.hpp"
#include "app/app.hpp"
#include "app/app_config.hpp"
#include "app/dispatch.hpp"
#include "platform/html_format_envelope.hpp"
#include "platform/task_runtime.hpp"
#include "support/fake_shell.hpp"
#include "support/scripted_clipboard.hpp"

namespace quorvane::clipboard_tests {
namespace {

using Json = nlohmann::json;
using platform::ClipboardFormat;

constexpr const char* kRtf = "{\\rtf1 x}";

// The application on the fake shell with the scripted clipboard and the real command table.
struct ClipboardHost {
  testing::FakeShell shell;
  platform::TaskRuntime runtime{1, 1};
  AssetTableRecord assets{};
  AppContext context{{}, {}, std::nullopt, EmbeddedAssets(assets), {}};
  testing::ScriptedClipboard clipboard;
  // The app is given the members above it, so it has to come after them. The command handler
  // captures this, so a host must stay where it was built.
  App app{shell, runtime, context, {}, nullptr, nullptr, &clipboard};

  ClipboardHost() {
    shell.add_window("main");
    shell.set_command_handler([this](platform::Invocation& inv) { return dispatch_command(app, inv); });
  }
  // Runs before the members are destroyed, so a task on the runtime cannot outlast the app or
  // clipboard it uses.
  ~ClipboardHost() { runtime.join(); }

  // The answer's exact JSON text, or "error: <message>"; the clipboard is closed again either way.
  std::string invoke_with(Json args) {
    // A blocking-pool task: copying the largest items under the sanitizers on a busy machine takes a while.
    auto result = shell.invoke("main", "read_rich_clipboard", std::move(args), std::chrono::minutes(2));
    EXPECT_EQ(clipboard.open_now(), 0) << "the clipboard was left open";
    if (result.answers != 1) return "answered " + std::to_string(result.answers) + " times";
    return result.answer.ok ? result.answer.json_text() : "error: " + result.answer.error;
  }
  std::string read(const std::string& expected) { return invoke_with(Json{{"expected", expected}}); }
};

// Goes through the product's own serializer, so these tests fix the contents and leave the JSON
// layout to it.
std::string answer(const std::string& html, const std::string& rtf) {
  std::string out;
  serialize_rich_clipboard_content(out, {html, rtf});
  return out;
}

// A hand-written "HTML Format" header in front of `body`, offsets as given.
std::string html_block(const std::string& start, const std::string& end, const std::string& body) {
  return "Version:0.9\r\nStartFragment:" + start + "\r\nEndFragment:" + end + "\r\n" + body;
}

// The header above with real offsets around `fragment`.
std::string framed(const std::string& fragment) {
  // Both offsets take four digits, so a probe with zeros has the final header's length. The
  // fragment starts at 13 + 20 + 18 + 3 = 54, and the 9 bytes of "<b>é</b>" end at 63. An offset
  // above 9999 would make the padding length wrap around.
  const std::string probe = html_block("0000", "0000", "<x>");
  const std::size_t start = probe.size();
  const auto pad = [](std::size_t n) {
    std::string digits = std::to_string(n);
    return std::string(4 - digits.size(), '0') + digits;
  };
  return html_block(pad(start), pad(start + fragment.size()), "<x>" + fragment + "</x>");
}

TEST(ReadRichClipboard, AnswersOnlyWhenTheTextMatches) {
  struct Case {
    const char* name;
    std::u16string clipboard;
    std::string expected;
    bool matches;
  };
  // CR LF pairs on both sides become LF in a single pass: "a\r\r\nb" turns into "a\r\nb", while
  // the expected "a\r\nb" turns into "a\nb", so the two differ.
  const Case cases[] = {
      {"equal", u"Hello wörld 😀", "Hello wörld 😀", true},
      {"clipboard CR LF, page LF", u"a\r\nb\r\n", "a\nb\n", true},
      {"clipboard LF, page CR LF", u"a\nb", "a\r\nb", true},
      {"lone CR is not LF", u"a\rb", "a\nb", false},
      {"CR CR LF keeps one CR", u"a\r\r\nb", "a\r\nb", false},
      {"CR CR LF against CR LF", u"a\r\r\nb", "a\r\r\nb", true},
      {"different text", u"abc", "abd", false},
      {"prefix only", u"abc", "ab", false},
      {"empty text", u"", "", true},
  };
  for (const auto& c : cases) {
    ClipboardHost host;
    host.clipboard.set_text(c.clipboard);
    // RTF is present in each case, so null can only mean that the text did not match.
    host.clipboard.set(ClipboardFormat::rich_text_format, kRtf);
    EXPECT_EQ(host.read(c.expected), c.matches ? answer("", kRtf) : "null") << c.name;
  }
}

TEST(ReadRichClipboard, ReadsTheTextBlockAsLittleEndianUnitsUpToTheFirstNul) {
  struct Case {
    const char* name;
    std::string block;
    const char* answer;  // against the expected text "ab"
  };
  const std::string rich = answer("", kRtf);
  // The lengths are explicit because the blocks contain NUL bytes. In the fourth case the bytes 00
  // D8 read as the unit 0xD800, a surrogate without its partner.
  const Case cases[] = {
      {"no terminator", std::string("a\0b\0", 4), rich.c_str()},
      {"stops at the first NUL unit", std::string("a\0b\0\0\0c\0", 8), rich.c_str()},
      {"odd last byte ignored", std::string("a\0b\0x", 5), rich.c_str()},
      {"lone surrogate", std::string("a\0\x00\xD8", 4), "null"},
      {"empty block", std::string(), "null"},
  };
  for (const auto& c : cases) {
    ClipboardHost host;
    host.clipboard.set(ClipboardFormat::unicode_text, c.block);
    host.clipboard.set(ClipboardFormat::rich_text_format, kRtf);
    EXPECT_EQ(host.read("ab"), c.answer) << c.name;
  }
}

TEST(ReadRichClipboard, TakesTheFragmentTheHtmlHeaderMarks) {
  struct Case {
    const char* name;
    std::string block;
    const char* html;
  };
  const std::string good = framed("<b>é</b>");
  // RTF is set as well, so an unusable header shows as empty HTML beside the RTF, not as null. In
  // the second case the wider offsets move the fragment's start from 54 to 61.
  // 18446744073709551616 is 2^64, one more than 64 bits hold. Offsets 60 and 50 both lie inside
  // their 91-byte block, so only their order is wrong.
  const Case cases[] = {
      {"well-formed", good, "<b>é</b>"},
      {"plus sign and blanks", html_block(" +0061\t", "  +0070 ", "<x><b>é</b></x>"), "<b>é</b>"},
      {"LF line ends", "Version:0.9\nStartFragment:44\nEndFragment:47\nabc", "abc"},
      {"empty fragment", html_block("0010", "0010", ""), ""},
      {"negative start", html_block("-1", "0010", ""), ""},
      {"lone plus", html_block("+", "0010", ""), ""},
      {"trailing junk", html_block("10x", "0010", ""), ""},
      {"beyond 64 bits", html_block("18446744073709551616", "0010", ""), ""},
      {"start after end", html_block("0060", "0050", std::string(40, 'a')), ""},
      {"end past the block", html_block("0040", "9999", "abc"), ""},
      {"no EndFragment", "Version:0.9\r\nStartFragment:10\r\n", ""},
      {"key with nothing after it", "Version:0.9\r\nEndFragment:20\r\nStartFragment:", ""},
      {"fragment not UTF-8", framed("a\xFF" "b"), ""},
      {"invalid UTF-8 outside the fragment", framed("ok") + "\xC3", "ok"},
  };
  for (const auto& c : cases) {
    ClipboardHost host;
    host.clipboard.set_text(u"t");
    host.clipboard.set(ClipboardFormat::html_format, c.block);
    host.clipboard.set(ClipboardFormat::rich_text_format, kRtf);
    EXPECT_EQ(host.read("t"), answer(c.html, kRtf)) << c.name;
  }
}

TEST(ReadRichClipboard, OffsetsCountBytesOfTheRawBlock) {
  // Invalid bytes in the header widen the searched copy, never the offsets.
  const std::string block = "\xFF\xFFStartFragment:37\r\nEndFragment:40\r\n\xFFxyz";
  // Two stray bytes, header lines of 18 and 16 bytes and a third stray byte put "xyz" at 37.
  // Applied to a copy with three bytes for each invalid one, the offsets would miss by 6.
  ASSERT_EQ(block.substr(37, 3), "xyz");
  ClipboardHost host;
  host.clipboard.set_text(u"t");
  host.clipboard.set(ClipboardFormat::html_format, block);
  EXPECT_EQ(host.read("t"), answer("xyz", ""));
}

TEST(ReadRichClipboard, CombinesHtmlAndRtf) {
  struct Case {
    const char* name;
    std::optional<std::string> html;
    std::optional<std::string> rtf;
    std::string answer;
  };
  const std::string rtf_bytes("\x7B\x5C\x72\x74\x66\xE9\x00\x41", 8);
  // The RTF is cut at its first NUL, so one that starts with NUL is empty and counts as absent. A
  // byte above ASCII is written as an escape: 0xE9 becomes \'e9.
  const Case cases[] = {
      {"both", framed("<i>x</i>"), kRtf, answer("<i>x</i>", kRtf)},
      {"RTF only, bytes escaped, cut at NUL", std::nullopt, rtf_bytes, answer("", "{\\rtf\\'e9")},
      {"HTML only", framed("<i>x</i>"), std::nullopt, answer("<i>x</i>", "")},
      {"neither", std::nullopt, std::nullopt, "null"},
      {"unusable HTML, no RTF", html_block("-1", "2", ""), std::nullopt, "null"},
      {"unusable HTML, RTF starting with NUL", html_block("-1", "2", ""), std::string("\0{", 2), "null"},
      {"HTML, RTF starting with NUL", framed("<i>x</i>"), std::string("\0{", 2), answer("<i>x</i>", "")},
      {"empty blocks", std::string(), std::string(), "null"},
  };
  for (const auto& c : cases) {
    ClipboardHost host;
    host.clipboard.set_text(u"t");
    host.clipboard.set(ClipboardFormat::html_format, c.html);
    host.clipboard.set(ClipboardFormat::rich_text_format, c.rtf);
    EXPECT_EQ(host.read("t"), c.answer) << c.name;
  }
}

TEST(ReadRichClipboard, ItemsOverTheSizeLimitCountAsAbsent) {
  {
    // 8,000,000 units fill the limit exactly; one unit more is too large.
    ClipboardHost host;
    const std::string text(8'000'000, 'a');
    std::string block;
    block.reserve(kClipboardItemLimit + 2);
    for (char c : text) block.append({c, '\0'});
    host.clipboard.set(ClipboardFormat::unicode_text, block);
    host.clipboard.set(ClipboardFormat::rich_text_format, kRtf);
    EXPECT_EQ(host.read(text), answer("", kRtf));
    // The expected text grows by the same unit, so null comes from the size alone.
    host.clipboard.set(ClipboardFormat::unicode_text, block + std::string("a\0", 2));
    EXPECT_EQ(host.read(text + "a"), "null");
  }
  {
    ClipboardHost host;
    host.clipboard.set_text(u"t");
    std::string html = framed("<p>big</p>");
    // Padding after the fragment changes the block's size but not the offsets in its header.
    html.resize(kClipboardItemLimit, ' ');
    host.clipboard.set(ClipboardFormat::html_format, html);
    EXPECT_EQ(host.read("t"), answer("<p>big</p>", ""));
    html += ' ';
    host.clipboard.set(ClipboardFormat::html_format, html);
    EXPECT_EQ(host.read("t"), "null");
    host.clipboard.set(ClipboardFormat::rich_text_format, std::string(kClipboardItemLimit + 1, 'r'));
    EXPECT_EQ(host.read("t"), "null");
    // The HTML is still one byte too large, so only the RTF, exactly at the limit, is returned.
    host.clipboard.set(ClipboardFormat::rich_text_format, std::string(kClipboardItemLimit, 'r'));
    EXPECT_EQ(host.read("t"), answer("", std::string(kClipboardItemLimit, 'r')));
  }
}

TEST(ReadRichClipboard, UnreadableClipboardAnswersNullAtOnce) {
  ClipboardHost host;
  host.clipboard.set_text(u"t");
  host.clipboard.set(ClipboardFormat::rich_text_format, kRtf);
  host.clipboard.hold_open(true);
  EXPECT_EQ(host.read("t"), "null");
  // One attempt was made: the command does not try again while the clipboard is held open.
  EXPECT_EQ(host.clipboard.opens(), 1);
  host.clipboard.hold_open(false);
  EXPECT_EQ(host.read("t"), answer("", kRtf));

  // Absent text is not empty text: an expected "" matches an empty string but not a missing
  // format.
  ClipboardHost no_text;
  no_text.clipboard.set(ClipboardFormat::rich_text_format, kRtf);
  EXPECT_EQ(no_text.read(""), "null");
}

TEST(ReadRichClipboard, OnlyAMalformedArgumentFails) {
  ClipboardHost host;
  host.clipboard.set_text(u"t");
  host.clipboard.set(ClipboardFormat::rich_text_format, kRtf);
  const Json empty = Json::object();
  const Json number = {{"expected", 3}};
  // The expected messages come from text_arg itself, so the test follows its wording.
  auto missing = text_arg(CommandPayload(empty), "read_rich_clipboard", "expected");
  auto wrong = text_arg(CommandPayload(number), "read_rich_clipboard", "expected");
  ASSERT_FALSE(missing);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(host.invoke_with(empty), "error: " + missing.error());
  EXPECT_EQ(host.invoke_with(number), "error: " + wrong.error());
  // The argument is checked before the clipboard is opened.
  EXPECT_EQ(host.clipboard.opens(), 0);

  // Without a clipboard at all the command still answers.
  host.app.clipboard = nullptr;
  EXPECT_EQ(host.read("t"), "null");
}

TEST(HtmlFormatEnvelope, ItsFragmentIsTheHtmlByteForByte) {
  const std::string html = "<meta charset=\"utf-8\"><p>Grüße \r\n<b>😀</b></p>";
  const std::string block = platform::html_format_envelope(html);
  EXPECT_TRUE(block.starts_with("Version:0.9\r\n"));
  for (const char* key : {"StartHTML:", "EndHTML:"}) {
    auto offset = parse_fragment_offset(block, key);
    ASSERT_TRUE(offset) << key;
    EXPECT_LE(*offset, block.size()) << key;
  }
  // StartHTML points at the opening tag, past the header, and EndHTML at the end of the whole
  // block.
  EXPECT_EQ(block.substr(*parse_fragment_offset(block, "StartHTML:"), 6), "<html>");
  EXPECT_EQ(*parse_fragment_offset(block, "EndHTML:"), block.size());

  ClipboardHost host;
  host.clipboard.set_text(u"t");
  host.clipboard.set(ClipboardFormat::html_format, block);
  // The CR LF and the multi-byte characters inside the fragment come back unchanged; line ends are
  // normalised for the text comparison alone.
  EXPECT_EQ(host.read("t"), answer(html, ""));
}

}  // namespace
}  // namespace quorvane::clipboard_tests
