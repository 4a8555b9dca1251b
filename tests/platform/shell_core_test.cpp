/*
 * Drives the shell core as a page would, with raw message text in and reply text out, and checks
 * the parts around it: events sent to pages, the close request and the start-up scripts. A message
 * is parsed and checked first, then offered to a command, and the reply is compared as exact text.
 * The fixture opens the gates and installs a small command handler, while one test leaves the
 * gates out to see the operations refused. Closing a window depends on whether its page is
 * listening, state that must end with the window.
 */
#include "platform/shell_core.hpp"

#include <gtest/gtest.h>

#include "support/fake_shell.hpp"

namespace quorvane::platform {
namespace {

// Every shell operation open, with page scripts.
ShellSetup open_setup() {
  ShellSetup setup = testing::FakeShell::open_setup();
  // The script is made per label, so a test can see which window it was built for.
  setup.window_script = [](std::string_view label) { return "plumbing " + std::string(label); };
  setup.page_scripts = {"first", "second"};
  return setup;
}

struct Fixture {
  testing::FakeShell shell{open_setup()};
  std::vector<WindowEvent> window_events;

  Fixture() {
    shell.add_window("main");
    // Returning true claims the command and false leads to the "not found" reply. Each claimed
    // branch answers first, then returns true through the comma operator.
    shell.set_command_handler([](Invocation& inv) {
      // Text given to resolve_text goes into the reply as it stands, so b stays ahead of a.
      if (inv.command == "echo") return inv.responder.resolve_text(R"({"b":1,"a":[true]})"), true;
      if (inv.command == "fail") return inv.responder.reject("Could not open the document: gone"), true;
      // Sends the parsed payload back, which lets a case show what the parser made of escapes,
      // numbers and repeated keys. Dumping it sorts the keys.
      if (inv.command == "args") return inv.responder.resolve_text(inv.json()->dump()), true;
      return false;
    });
    shell.set_window_event_handler([this](const WindowEvent& e) { window_events.push_back(e); });
  }
};

TEST(ShellCore, PageMessagesAndTheirReplies) {
  Fixture f;
  const std::string refused = R"({"error":"The message from the page is not an invocation.","ok":false})";
  const std::string not_unicode = R"({"error":"The message from the page holds text that is not valid Unicode.","ok":false})";
  using namespace std::string_literals;
  struct Case {
    std::string message;
    std::string reply;
  } cases[] = {
      {R"({"cmd":"echo","payload":{}})", R"({"ok":true,"value":{"b":1,"a":[true]}})"},  // key order kept
      {R"({"cmd":"echo"})", R"({"ok":true,"value":{"b":1,"a":[true]}})"},
      {R"({"cmd":"fail","payload":{}})", R"({"error":"Could not open the document: gone","ok":false})"},
      {R"({"cmd":"nothing"})", R"({"error":"Command nothing not found","ok":false})"},
      {R"({"cmd":"plugin:app|version"})", R"({"ok":true,"value":"0.1.0"})"},
      {"", R"({"error":"The message from the page is not an invocation.","ok":false})"},
      {"[1]", R"({"error":"The message from the page is not an invocation.","ok":false})"},
      {R"({"cmd":7})", R"({"error":"The message from the page is not an invocation.","ok":false})"},
      {R"({"payload":{"cmd":"echo"}})", R"({"error":"The message from the page is not an invocation.","ok":false})"},
      // Text that is no Unicode is refused whole, before any command sees it:
      // bytes that are no UTF-8, in a value or a name, and unpaired surrogate escapes.
      {"{\"cmd\":\"args\",\"payload\":{\"path\":\"a\xFF.md\"}}", not_unicode},
      {"{\"cmd\":\"args\",\"payload\":{\"path\":\"\xC0\xAF.md\"}}", not_unicode},
      {"{\"cmd\":\"args\",\"payload\":{\"path\":\"\xED\xA0\x80.md\"}}", not_unicode},
      {"{\"cmd\":\"args\",\"payload\":{\"pa\xE2\x82\":1}}", not_unicode},
      {"{\"cmd\":\"ar\xFFgs\"}", not_unicode},
      {R"({"cmd":"args","payload":{"path":"a\ud800.md"}})", not_unicode},
      {R"({"cmd":"args","payload":{"path":"a\udc00.md"}})", not_unicode},
      {R"({"cmd":"args","payload":{"path":"\ud800\u0041"}})", not_unicode},
      {R"({"cmd":"args","payload":{"path":"\ude00\ud83d"}})", not_unicode},
      {R"({"cmd":"args","payload":{"path":"\ud800"}})", not_unicode},
      // A NUL is text only when escaped; anything after the one value is refused.
      {"{\"cmd\":\"args\",\"payload\":{\"path\":\"a\0b\"}}"s, refused},
      {"{\"cmd\":\"args\",\"payload\":{}}\0{\"cmd\":\"fail\"}"s, refused},
      {R"({"cmd":"args","payload":{"path":"a\u0000b"}})", R"({"ok":true,"value":{"path":"a\u0000b"}})"},
      {R"({"cmd":"args","payload":{"p":"\ud83d\ude00"}})", "{\"ok\":true,\"value\":{\"p\":\"\xF0\x9F\x98\x80\"}}"},
      // Values of every kind, the last of two equal keys, and text around escapes.
      {" {\"cmd\" : \"args\", \"payload\" : {\"n\":[0,-7,18446744073709551615,1.5,-2e3,true,false,null,{}],"
       "\"k\":1,\"k\":2,\"t\":\"a\\\"b\\\\c\\/d\\n\\u00e9\"}} ",
       "{\"ok\":true,\"value\":{\"k\":2,\"n\":[0,-7,18446744073709551615,1.5,-2000.0,true,false,null,{}],"
       "\"t\":\"a\\\"b\\\\c/d\\n\xC3\xA9\"}}"},
      // A number no double holds, a trailing comma, a bare word, and nesting past the limit.
      {R"({"cmd":"args","payload":{"n":1e400}})", refused},
      {R"({"cmd":"args","payload":{"n":[1,]}})", refused},
      {R"({"cmd":"args","payload":nothing})", refused},
      {R"({"cmd":"args","payload":)" + std::string(1000, '[') + std::string(1000, ']') + "}", refused},
  };
  for (const auto& c : cases) {
    auto result = f.shell.send_message("main", c.message);
    // A refused message is still answered, and exactly once, so a waiting page gets a reply
    // whatever it sent.
    EXPECT_EQ(result.answers, 1) << c.message;
    EXPECT_EQ(result.reply, c.reply) << c.message;
  }
}

TEST(ShellCore, WithoutGatesNoShellOperationIsOpen) {
  // Built without a setup, unlike the fixture: with no gate to grant them, operations are refused.
  testing::FakeShell shell;
  shell.add_window("main");
  EXPECT_EQ(shell.invoke("main", "plugin:app|version").reply,
            R"({"error":"plugin:app|version is not allowed for this page","ok":false})");
  // A page refused the listener cannot hold its window's close back.
  EXPECT_FALSE(shell.invoke("main", "plugin:event|listen", {{"event", kCloseRequestedEvent}}).answer.ok);
  // The refused listen must not have been recorded, or this close would be held back.
  ASSERT_TRUE(shell.close("main"));
  EXPECT_FALSE(shell.has_window("main"));
}

TEST(ShellCore, EventsReachThePageAsDispatchScripts) {
  Fixture f;
  // The payload is JSON text that is placed in the script unchanged, so z stays before a.
  ASSERT_TRUE(f.shell.emit_text_to("main", "quorvane-open-files", R"({"z":1,"a":2})"));
  f.shell.emit_text_all("kesti://move", "null");
  auto events = f.shell.take_events();
  ASSERT_EQ(events.size(), 2u);
  // The script tests for the page object first, so a page that lacks it does nothing. An event for
  // all windows carries a null target.
  EXPECT_EQ(events[0].script,
            R"(window.__KESTI_INTERNALS__ && window.__KESTI_INTERNALS__.dispatch({"event":"quorvane-open-files","target":"main","payload":{"z":1,"a":2}});)");
  EXPECT_EQ(events[1].script,
            R"(window.__KESTI_INTERNALS__ && window.__KESTI_INTERNALS__.dispatch({"event":"kesti://move","target":null,"payload":null});)");
}

TEST(ShellCore, APageThatListensDecidesItsWindowsClose) {
  Fixture f;
  // The same arguments serve for listen and unlisten, so both name the same event.
  const Json close_event{{"event", kCloseRequestedEvent}};
  // Listening for another event changes nothing: the window goes.
  f.shell.add_window("quorvane-2");
  ASSERT_TRUE(f.shell.invoke("quorvane-2", "plugin:event|listen", {{"event", "kesti://move"}}).answer.ok);
  ASSERT_TRUE(f.shell.close("quorvane-2"));
  EXPECT_FALSE(f.shell.has_window("quorvane-2"));

  ASSERT_TRUE(f.shell.invoke("main", "plugin:event|listen", close_event).answer.ok);
  // True here means the request was accepted, not that the window went: the listening page got the
  // event instead.
  ASSERT_TRUE(f.shell.close("main"));
  EXPECT_TRUE(f.shell.has_window("main"));
  auto events = f.shell.take_events();
  // Nothing has been taken since the start, so the single event also shows that closing quorvane-2
  // sent its page no request.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, kCloseRequestedEvent);
  EXPECT_EQ(events[0].target, "main");

  ASSERT_TRUE(f.shell.invoke("main", "plugin:event|unlisten", close_event).answer.ok);
  // With the listener gone, the same call now destroys the window and reports it to the window
  // event handler.
  ASSERT_TRUE(f.shell.close("main"));
  EXPECT_FALSE(f.shell.has_window("main"));
  ASSERT_FALSE(f.window_events.empty());
  EXPECT_EQ(f.window_events.back().kind, WindowEventKind::destroyed);

  // A window that was destroyed while listening leaves no listener behind for its label.
  f.shell.add_window("main");
  ASSERT_TRUE(f.shell.invoke("main", "plugin:event|listen", close_event).answer.ok);
  // Destroy does not wait for the page, even though it is listening. If the old listener outlived
  // it, the close of the new main below would be held back.
  ASSERT_TRUE(f.shell.destroy("main"));
  f.shell.add_window("main");
  ASSERT_TRUE(f.shell.close("main"));
  EXPECT_FALSE(f.shell.has_window("main"));
}

TEST(ShellCore, PagesStartWithTheirPlumbingThenTheGlobalScripts) {
  ShellCore core(open_setup());
  EXPECT_EQ(core.scripts_for("quorvane-2"), (std::vector<std::string>{"plumbing quorvane-2", "first", "second"}));
  // A window's own script goes after its plumbing, which it may rely on, and before the global
  // scripts.
  EXPECT_EQ(core.scripts_for("quorvane-2", "own"),
            (std::vector<std::string>{"plumbing quorvane-2", "own", "first", "second"}));
  EXPECT_FALSE(core.serve("/index.html"));  // nothing set up to serve
}

}  // namespace
}  // namespace quorvane::platform
