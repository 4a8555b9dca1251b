#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.hpp"
#include "platform/shell_core.hpp"
#include "platform/window_listeners.hpp"
#include "support/scripted_overlay_windows.hpp"

namespace quorvane::testing {

struct EmittedEvent {
  std::optional<std::string> target;  // nothing: sent to every window
  std::string event;
  platform::Json payload;
  std::string payload_text;  // as it goes to the page
  std::string script;        // what the page would run
};

struct FakeWindow {
  platform::WindowConfig config;
  bool visible = true;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool decorations = true;
  bool ignores_cursor = false;
  std::string title;
  std::optional<std::string> theme;
  platform::WindowGeometry geometry;
  platform::WindowAbilities abilities;
  platform::NativeWindow native = 0;
};

// In-process shell for host tests. Requests are recorded as text lines, events
// are queued until the test reads them, and work posted to the main thread
// waits until the test pumps it, so a handler never re-enters the host under a
// lock it holds. Page messages, their replies, event scripts and close
// requests go through the same shell core as the real backend's; without a
// set-up no shell operation is open to pages.
class FakeShell : public platform::Shell {
 public:
  explicit FakeShell(platform::ShellSetup setup = {});
  // A set-up with every shell operation and address open to every page.
  static platform::ShellSetup open_setup();

  // --- test controls
  // Adds a window as if the shell had built it (no setup, no request line).
  void add_window(const std::string& label, platform::WindowGeometry geometry = {});
  void set_focused(std::optional<std::string> label);
  // Runs every job posted to the main thread so far (and those they post). Answers how many ran.
  int pump();
  // Runs the oldest job posted to the main thread, if any. Answers whether one ran.
  bool pump_one();
  std::vector<std::string> take_requests();
  std::vector<EmittedEvent> take_events();
  std::vector<EmittedEvent> events() const;
  std::optional<FakeWindow> window(const std::string& label) const;
  void set_monitors(std::vector<platform::Monitor> monitors);
  void set_geometry(const std::string& label, platform::WindowGeometry geometry);
  // The next popup menu answers this id (nothing: dismissed).
  void script_menu_choice(std::optional<std::string> id);
  // The items of the last popup menu shown.
  std::vector<platform::MenuItem> last_menu() const;
  // Images and menus the pages hold.
  const platform::ShellResources& resources() const { return core_.resources(); }
  // Window requests to this label fail with the given text from now on.
  void fail_requests_to(const std::string& label, std::string message);
  std::vector<std::string> opened_urls() const;
  // A page finished loading in the window: the plug-ins' page-load hooks run.
  void load_page(const std::string& label);
  void set_abilities(const std::string& label, platform::WindowAbilities abilities);
  // native_window answers this text for the label from now on.
  void fail_native_window(const std::string& label, std::string message);
  ScriptedOverlayWindows& overlays() { return overlays_; }
  platform::NativeWindow native_of(const std::string& label) const;
  std::size_t host_listeners(const std::string& label, const std::string& event) const;
  // The pointer from now on; an error text makes reading it fail.
  void set_pointer(std::expected<platform::ScreenPosition, std::string> position);
  // The top-level window of ours that window_at finds (0: another program's or none).
  void set_window_at(platform::NativeWindow native);
  // Jobs posted to the main thread so far are dropped without running.
  void drop_jobs();

  // Sends a message as the page of `label` would ({"cmd", "payload"}) and
  // waits for its one answer, pumping the main thread meanwhile. Counts every
  // answer given to that call; `handled` tells whether the command handler took it.
  struct Result {
    platform::Answer answer;
    std::string reply;  // the text the page is answered with
    int answers = 0;
    bool handled = true;
  };
  Result invoke(const std::string& label, const std::string& command, platform::Json args = platform::Json::object(),
                std::chrono::milliseconds timeout = std::chrono::seconds(60));
  Result send_message(const std::string& label, const std::string& message,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Queues a page's invocation for the next pump without waiting for it; its
  // answer goes to `answered` on whichever thread gives it.
  void post_invocation(const std::string& label, const std::string& command, platform::Json args,
                       platform::Responder::Sink answered);

  // The same in two halves, so that a test can act while a command is under
  // way: start hands the invocation over; wait pumps until its answer.
  struct PendingCall;
  std::shared_ptr<PendingCall> start(const std::string& label, const std::string& command,
                                     platform::Json args = platform::Json::object());
  std::shared_ptr<PendingCall> start_message(const std::string& label, const std::string& message);
  Result wait(const std::shared_ptr<PendingCall>& call, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Whether the call has been answered, without pumping.
  static bool answered(const std::shared_ptr<PendingCall>& call);

  // A scripted page: each event sent from now on (to one window or to all)
  // reaches it as a job on the main thread, as the shell's events reach pages.
  void set_pages(std::function<void(const EmittedEvent&)> pages);

  // --- platform::Shell
  void set_command_handler(std::function<bool(platform::Invocation&)> handler) override;
  void set_window_event_handler(std::function<void(const platform::WindowEvent&)> handler) override;
  void set_setup(std::function<platform::ShellResult()> setup) override;
  int run(const std::vector<platform::WindowConfig>& windows) override;
  void exit(int code) override;
  void post_to_main(std::function<void()> job) override;
  void run_jobs_until(const std::function<bool()>& finished) override;
  bool on_main_thread() const override;

  platform::ShellResult create_window(const platform::WindowConfig& config) override;
  bool has_window(std::string_view label) const override;
  std::vector<std::string> window_labels() const override;
  std::optional<std::string> focused_window() const override;
  platform::ShellResult show(std::string_view label) override;
  platform::ShellResult hide(std::string_view label) override;
  platform::ShellResult set_focus(std::string_view label) override;
  platform::ShellResult minimize(std::string_view label) override;
  platform::ShellResult unminimize(std::string_view label) override;
  platform::ShellResult maximize(std::string_view label) override;
  platform::ShellResult unmaximize(std::string_view label) override;
  platform::ShellResult toggle_maximize(std::string_view label) override;
  platform::ShellResult close(std::string_view label) override;
  platform::ShellResult destroy(std::string_view label) override;
  platform::ShellResult set_title(std::string_view label, std::string_view title) override;
  platform::ShellResult set_theme(std::string_view label, std::optional<std::string> theme) override;
  platform::ShellResult set_decorations(std::string_view label, bool decorations) override;
  platform::ShellResult start_dragging(std::string_view label) override;
  platform::ShellResult set_size(std::string_view label, double width, double height) override;
  platform::ShellResult set_position(std::string_view label, std::int32_t x, std::int32_t y) override;
  std::optional<platform::WindowGeometry> geometry(std::string_view label) const override;
  std::vector<platform::Monitor> monitors() const override;
  platform::ShellResult emit_text_to(std::string_view label, std::string_view event, std::string payload) override;
  void emit_text_all(std::string_view event, std::string payload) override;
  platform::ShellResult popup_menu(std::string_view label, const std::vector<platform::MenuItem>& items, double x,
                                   double y, std::function<void(std::optional<std::string>)> chosen) override;
  platform::ShellResult eval(std::string_view label, std::string_view script) override;
  platform::ShellResult open_url(std::string_view url) override;

  void register_plugin(platform::ShellPlugin plugin) override;
  platform::ListenerId listen_window(std::string_view label, std::string event,
                                     platform::HostListener listener) override;
  void unlisten_window(platform::ListenerId id) override;
  platform::ShellResult add_window_event_handler(std::string_view label, platform::WindowEventHandler handler) override;
  std::expected<platform::WindowAbilities, std::string> window_abilities(std::string_view label) const override;
  std::expected<platform::NativeWindow, std::string> native_window(std::string_view label) const override;
  platform::OverlayWindows* overlay_windows() override { return &overlays_; }
  std::expected<platform::ScreenPosition, std::string> pointer_position() const override;
  std::expected<platform::NativeWindow, std::string> window_at(std::int32_t x, std::int32_t y) override;
  platform::ShellResult set_ignore_cursor_events(std::string_view label, bool ignore) override;
  platform::ShellResult begin_keyboard_move(std::string_view label) override;
  platform::ShellResult begin_keyboard_resize(std::string_view label) override;

  std::optional<int> exit_code() const;

 private:
  platform::ShellResult request(std::string line, std::string_view label,
                                const std::function<void(FakeWindow&)>& change = {});

  void destroy_window(std::string_view label);

  platform::ShellCore core_;
  mutable std::mutex mutex_;
  std::thread::id main_thread_;
  std::map<std::string, FakeWindow, std::less<>> windows_;
  std::vector<std::string> window_order_;
  std::optional<std::string> focused_;
  std::vector<std::string> requests_;
  std::vector<EmittedEvent> events_;
  std::deque<std::function<void()>> jobs_;
  std::condition_variable job_posted_;
  std::vector<platform::Monitor> monitors_{{0, 0, 1920, 1080, 1.0}};
  std::optional<std::string> menu_choice_;
  std::vector<platform::MenuItem> last_menu_;
  std::map<std::string, std::string, std::less<>> failing_;
  std::vector<std::string> urls_;
  std::optional<int> exit_code_;
  std::function<bool(platform::Invocation&)> command_handler_;
  std::function<void(const platform::WindowEvent&)> window_event_handler_;
  std::function<platform::ShellResult()> setup_;
  std::function<void(const EmittedEvent&)> pages_;
  std::vector<platform::ShellPlugin> plugins_;
  std::map<std::string, std::string, std::less<>> failing_native_;
  platform::WindowListeners listeners_;
  ScriptedOverlayWindows overlays_;
  std::expected<platform::ScreenPosition, std::string> pointer_{platform::ScreenPosition{}};
  platform::NativeWindow window_at_ = 0;
};

}  // namespace quorvane::testing
