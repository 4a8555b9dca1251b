#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/overlay_windows.hpp"
#include "platform/responder.hpp"
#include "platform/window_config.hpp"

namespace quorvane::platform {

// One call from a page: a command name with its JSON (or raw byte) argument.
// The calling window is known from the web view it came from.
struct Invocation {
  std::string command;
  std::variant<Json, std::vector<std::uint8_t>> arguments = Json::object();
  // The page's message the arguments were parsed from (empty when the host
  // made the call): the parsed value keeps its keys sorted, the text keeps
  // them in the order written.
  std::string message;
  std::string window_label;
  bool local_origin = true;  // the page came from the embedded assets
  Responder responder;

  const Json* json() const { return std::get_if<Json>(&arguments); }
};

// Placement in physical pixels as the window system reports it.
struct WindowGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;
  bool minimized = false;
  bool visible = true;
  double scale = 1.0;
};

struct ScreenPosition {
  double x = 0;
  double y = 0;
};

// A rectangle of the screen, physical pixels.
struct ScreenArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Monitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale = 1.0;
  // What panels and docks leave to windows; none: the whole monitor.
  std::optional<ScreenArea> work_area;
};

enum class WindowEventKind { close_requested, destroyed, focused, unfocused, moved, resized };

struct WindowEvent {
  std::string label;
  WindowEventKind kind;
};

// Pixels of a small picture, 4 bytes (R, G, B, A) per pixel, row by row.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// One entry of a native popup menu; an empty label is a separator. In the
// label "&" marks the access key that follows it and "&&" is a literal "&".
struct MenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
  bool checked = false;
  bool checkable = false;
  std::string accelerator;
  std::vector<MenuItem> items;  // a submenu when not empty
  std::optional<RgbaImage> icon;
};

using ShellResult = std::expected<void, std::string>;

class Shell;

// What the window allows its caption buttons to do.
struct WindowAbilities {
  bool minimizable = true;
  bool maximizable = true;
  bool resizable = true;
  bool closable = true;
};

// An event as a host-side listener receives it: the listener's own id, the
// event's name and its JSON payload text.
using ListenerId = std::uint64_t;
struct HostEvent {
  ListenerId id = 0;
  std::string event;
  std::string payload_json;
};
using HostListener = std::function<void(const HostEvent&)>;
using WindowEventHandler = std::function<void(const WindowEvent&)>;

// A plug-in of the shell: a setup step run once when the application starts
// and a hook told of every page load in any web view (main thread).
struct ShellPlugin {
  std::string name;
  std::function<ShellResult(Shell&)> setup;
  std::function<void(Shell&, std::string_view label)> on_page_load;
};

// The desktop web-view shell: windows with one web view each, invocations from
// pages, events to pages, and the main thread. Window calls are made on the main
// thread; emit_* and post_to_main may be called from any thread and never wait.
class Shell {
 public:
  virtual ~Shell() = default;

  // Handlers, set before run(). The command handler answers the invocation's
  // responder and returns true, or returns false for a name it does not know.
  virtual void set_command_handler(std::function<bool(Invocation&)> handler) = 0;
  virtual void set_window_event_handler(std::function<void(const WindowEvent&)> handler) = 0;
  virtual void set_setup(std::function<ShellResult()> setup) = 0;

  // Creates every configured window whose `create` is set, then calls the setup
  // step, then runs the event loop until exit(). Answers the exit code.
  virtual int run(const std::vector<WindowConfig>& windows) = 0;
  virtual void exit(int code) = 0;

  virtual void post_to_main(std::function<void()> job) = 0;
  virtual bool on_main_thread() const = 0;
  // After run() has returned: runs the jobs posted to the main thread until
  // `finished` answers true, so that work in flight that waits for the main
  // thread can end. Whoever makes `finished` true posts a job to wake it. Main thread.
  virtual void run_jobs_until(const std::function<bool()>& finished) = 0;

  // Runs a job on the main thread and waits for its result (at once when
  // called there). A worker that needs a window uses this; never with the
  // hub's or the store's lock held, since the main thread runs the commands
  // that take them.
  template <class F>
  auto run_on_main(F&& job) -> std::invoke_result_t<F> {
    if (on_main_thread()) return job();
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(job));
    auto answer = task->get_future();
    post_to_main([task] { (*task)(); });
    return answer.get();
  }

  // Windows (main thread).
  virtual ShellResult create_window(const WindowConfig& config) = 0;
  virtual bool has_window(std::string_view label) const = 0;
  virtual std::vector<std::string> window_labels() const = 0;
  virtual std::optional<std::string> focused_window() const = 0;
  virtual ShellResult show(std::string_view label) = 0;
  virtual ShellResult hide(std::string_view label) = 0;
  virtual ShellResult set_focus(std::string_view label) = 0;
  virtual ShellResult minimize(std::string_view label) = 0;
  virtual ShellResult unminimize(std::string_view label) = 0;
  virtual ShellResult maximize(std::string_view label) = 0;
  virtual ShellResult unmaximize(std::string_view label) = 0;
  virtual ShellResult toggle_maximize(std::string_view label) = 0;
  virtual ShellResult close(std::string_view label) = 0;  // a close request the page may hold back
  virtual ShellResult destroy(std::string_view label) = 0;
  virtual ShellResult set_title(std::string_view label, std::string_view title) = 0;
  virtual ShellResult set_theme(std::string_view label, std::optional<std::string> theme) = 0;
  virtual ShellResult set_decorations(std::string_view label, bool decorations) = 0;
  virtual ShellResult start_dragging(std::string_view label) = 0;
  virtual ShellResult set_size(std::string_view label, double width, double height) = 0;
  virtual ShellResult set_position(std::string_view label, std::int32_t x, std::int32_t y) = 0;

  // Geometry from the per-window cache the main thread keeps; safe from any thread.
  virtual std::optional<WindowGeometry> geometry(std::string_view label) const = 0;
  virtual std::vector<Monitor> monitors() const = 0;

  // Events to pages (any thread; a post, never a wait). The payload is JSON
  // text, kept byte for byte so that records keep their key order. emit_to
  // fails when no window has that label.
  virtual ShellResult emit_text_to(std::string_view label, std::string_view event, std::string payload_json) = 0;
  virtual void emit_text_all(std::string_view event, std::string payload_json) = 0;

  ShellResult emit_to(std::string_view label, std::string_view event, const Json& payload) {
    return emit_text_to(label, event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  void emit_all(std::string_view event, const Json& payload) {
    emit_text_all(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  }

  // A native popup menu at a point inside the window (logical pixels). The
  // callback gets the chosen id, or nothing when the menu was dismissed.
  virtual ShellResult popup_menu(std::string_view label, const std::vector<MenuItem>& items, double x, double y,
                                 std::function<void(std::optional<std::string>)> chosen) = 0;

  // Evaluates a script in one window's page (main thread).
  virtual ShellResult eval(std::string_view label, std::string_view script) = 0;

  // URLs in the system's default application (any thread).
  virtual ShellResult open_url(std::string_view url) = 0;

  // Plug-ins, registered before run(); their setup steps run before the setup step.
  virtual void register_plugin(ShellPlugin plugin) = 0;

  // Host-side listeners of the events sent to one window (or to all); any
  // thread. Delivery is a job on the main thread.
  virtual ListenerId listen_window(std::string_view label, std::string event, HostListener listener) = 0;
  virtual void unlisten_window(ListenerId id) = 0;
  // Handlers of one window's events besides the application's; they live as long as the window.
  virtual ShellResult add_window_event_handler(std::string_view label, WindowEventHandler handler) = 0;

  // Any thread.
  virtual std::expected<WindowAbilities, std::string> window_abilities(std::string_view label) const = 0;
  // The window-system layer's name of the window (0 while it has none yet).
  virtual std::expected<NativeWindow, std::string> native_window(std::string_view label) const = 0;
  // The overlay windows of this window system; null where it has none.
  virtual OverlayWindows* overlay_windows() = 0;

  // The pointer on the screen, physical pixels (any thread).
  virtual std::expected<ScreenPosition, std::string> pointer_position() const = 0;
  // The window of ours that is the topmost top-level window at a screen point, 0
  // for another program's window or none; windows that ignore the pointer are
  // looked through (main thread).
  virtual std::expected<NativeWindow, std::string> window_at(std::int32_t x, std::int32_t y) = 0;
  // Pointer input passes through the window to whatever lies beneath (main thread).
  virtual ShellResult set_ignore_cursor_events(std::string_view label, bool ignore) = 0;
  // Moving or sizing the window with the keyboard, as a window menu's Move and Size do (main thread).
  virtual ShellResult begin_keyboard_move(std::string_view label) = 0;
  virtual ShellResult begin_keyboard_resize(std::string_view label) = 0;
};

}  // namespace quorvane::platform
