/*
 * Stands in for a desktop shell inside the test process, keeping its windows in a map. Window
 * operations mostly go through request, which logs a text line, applies scripted failures and then
 * edits the stored window. Page messages enter through start_message and the shell core, and their
 * answers land in a PendingCall that wait reads. Events and posted work become jobs in one queue,
 * which runs when pump, pump_one or run_jobs_until is called. One non-recursive mutex guards the
 * windows, logs and queue, so jobs, hooks and handlers are called with it released.
 */
#include "support/fake_shell.hpp"

#include <algorithm>
#include "core/str_cat.hpp"

namespace quorvane::testing {

using platform::Json;
using platform::ShellResult;

platform::ShellSetup FakeShell::open_setup() {
  platform::ShellSetup setup;
  setup.identity = {"Quorvane", "0.1.0", "app.quorvane.desktop"};
  setup.operation_gate = [](std::string_view, std::string_view, bool) { return true; };
  setup.url_gate = [](std::string_view) { return true; };
  return setup;
}

// The constructing thread counts as the main thread from here on, whichever thread later pumps the
// jobs.
FakeShell::FakeShell(platform::ShellSetup setup)
    : core_(std::move(setup)), main_thread_(std::this_thread::get_id()) {}

void FakeShell::add_window(const std::string& label, platform::WindowGeometry geometry) {
  std::lock_guard lock(mutex_);
  FakeWindow w;
  w.config.label = label;
  w.geometry = geometry;
  w.native = next_native_window();
  windows_[label] = w;
  window_order_.push_back(label);
}

void FakeShell::set_focused(std::optional<std::string> label) {
  std::lock_guard lock(mutex_);
  focused_ = std::move(label);
}

int FakeShell::pump() {
  int ran = 0;
  while (true) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return ran;
      // The job is moved out under the lock but run after it is released, because it may post more
      // work or call the shell, and both lock the same mutex. Work it posts is picked up by a
      // later round: one job that posts two more makes pump answer 3. A job that always reposts
      // itself would keep pump from returning.
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
    ++ran;
  }
}

bool FakeShell::pump_one() {
  std::function<void()> job;
  {
    std::lock_guard lock(mutex_);
    if (jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
  job();
  return true;
}

std::vector<std::string> FakeShell::take_requests() {
  std::lock_guard lock(mutex_);
  // The log is emptied as it is handed over, so a second call gives just the lines recorded since
  // the first.
  return std::exchange(requests_, {});
}

std::vector<EmittedEvent> FakeShell::take_events() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

std::vector<EmittedEvent> FakeShell::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::optional<FakeWindow> FakeShell::window(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  // The caller gets a copy, a snapshot that later requests do not change.
  return it->second;
}

void FakeShell::set_monitors(std::vector<platform::Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void FakeShell::set_geometry(const std::string& label, platform::WindowGeometry geometry) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) it->second.geometry = geometry;
}

void FakeShell::script_menu_choice(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  menu_choice_ = std::move(id);
}

std::vector<platform::MenuItem> FakeShell::last_menu() const {
  std::lock_guard lock(mutex_);
  return last_menu_;
}

void FakeShell::fail_requests_to(const std::string& label, std::string message) {
  std::lock_guard lock(mutex_);
  // The label need not belong to a window yet: create_window looks here too, so a creation can be
  // made to fail. A second call for the same label replaces the text.
  failing_[label] = std::move(message);
}

std::vector<std::string> FakeShell::opened_urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

// Meeting point between the thread that answers a call and the test that waits for it. It is held
// by shared_ptr in the answer callback as well, so an answer that comes after wait has timed out
// still has somewhere to land. The mutex m guards the answer, its reply text and the count.
struct FakeShell::PendingCall {
  std::mutex m;
  std::condition_variable cv;
  int answers = 0;
  platform::Answer answer;
  std::string reply;
  bool handled = false;
};

std::shared_ptr<FakeShell::PendingCall> FakeShell::start(const std::string& label, const std::string& command,
                                                         Json args) {
  Json message{{"cmd", command}, {"payload", std::move(args)}};
  // With the replace handler, invalid UTF-8 in the arguments turns into replacement characters;
  // the default handler would throw here.
  return start_message(label, message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::shared_ptr<FakeShell::PendingCall> FakeShell::start_message(const std::string& label, const std::string& message) {
  auto shared = std::make_shared<PendingCall>();
  auto commands = [this, shared](platform::Invocation& inv) {
    // With no handler set the call counts as not handled; calling an empty std::function would
    // throw.
    shared->handled = command_handler_ && command_handler_(inv);
    return shared->handled;
  };
  core_.receive(*this, commands, message, label, true, [shared](platform::Answer a) {
    std::lock_guard lock(shared->m);
    // The first answer is kept and later ones are just counted, so after two answers the count is
    // 2 while answer and reply still come from the first.
    if (shared->answers++ == 0) {
      // The envelope is built before the parsed value is filled in below, so it reflects the
      // answer exactly as it was given.
      shared->reply = platform::reply_envelope(a);
      // Tests read the value either way; the text stays for byte-exact checks.
      if (a.ok && a.text) a.value = Json::parse(*a.text);
      shared->answer = std::move(a);
    }
    shared->cv.notify_all();
  });
  return shared;
}

bool FakeShell::answered(const std::shared_ptr<PendingCall>& call) {
  std::lock_guard lock(call->m);
  return call->answers > 0;
}

FakeShell::Result FakeShell::wait(const std::shared_ptr<PendingCall>& shared, std::chrono::milliseconds timeout) {
  Result result;
  result.handled = shared->handled;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Pump before taking the call's lock: a job may deliver the answer on this very thread, and
    // the callback locks the same mutex. The timeout is not checked while jobs run, so a slow job
    // can overrun it.
    pump();
    std::unique_lock lock(shared->m);
    if (shared->answers > 0) break;
    // The deadline is tested after the answer count, so even a zero timeout pumps once and accepts
    // an answer that is already there.
    if (std::chrono::steady_clock::now() >= deadline) {
      result.answer = {false, nullptr, "fake shell: no answer within the timeout"};
      result.answers = 0;
      return result;
    }
    // Posting a job does not signal this condition variable, so the wait is cut into 2 ms slices
    // to get back to pump. An answer from another thread ends the slice early.
    shared->cv.wait_for(lock, std::chrono::milliseconds(2));
  }
  // Give a faulty second answer a moment to show up.
  pump();
  std::lock_guard lock(shared->m);
  result.answer = shared->answer;
  result.reply = shared->reply;
  // Read after the extra pump, so a second answer that was waiting in the queue shows up as 2.
  result.answers = shared->answers;
  return result;
}

FakeShell::Result FakeShell::invoke(const std::string& label, const std::string& command, Json args,
                                    std::chrono::milliseconds timeout) {
  return wait(start(label, command, std::move(args)), timeout);
}

FakeShell::Result FakeShell::send_message(const std::string& label, const std::string& message,
                                          std::chrono::milliseconds timeout) {
  return wait(start_message(label, message), timeout);
}

void FakeShell::set_pages(std::function<void(const EmittedEvent&)> pages) {
  std::lock_guard lock(mutex_);
  pages_ = std::move(pages);
}

void FakeShell::post_invocation(const std::string& label, const std::string& command, Json args,
                                platform::Responder::Sink answered) {
  Json message{{"cmd", command}, {"payload", std::move(args)}};
  // The text is built now, on the caller's thread, while command_handler_ is looked up when the
  // job runs, so a handler set before the pump is the one used. The lambda is mutable so that it
  // can move its text and sink onward, which is fine because a queued job runs once.
  post_to_main([this, label, text = message.dump(), answered = std::move(answered)]() mutable {
    core_.receive(*this, command_handler_, std::move(text), label, true, std::move(answered));
  });
}

void FakeShell::set_command_handler(std::function<bool(platform::Invocation&)> handler) {
  command_handler_ = std::move(handler);
}

void FakeShell::set_window_event_handler(std::function<void(const platform::WindowEvent&)> handler) {
  window_event_handler_ = std::move(handler);
}

void FakeShell::set_setup(std::function<ShellResult()> setup) { setup_ = std::move(setup); }

// Start-up order is the configured windows marked create, then the plug-ins' setup, then the
// host's own setup, so each step can rely on the ones before it. The first failure answers 101 and
// skips the rest, including the pump.
int FakeShell::run(const std::vector<platform::WindowConfig>& windows) {
  for (const auto& config : windows)
    if (config.create) {
      if (auto r = create_window(config); !r) return 101;
    }
  for (auto& plugin : plugins_)
    if (plugin.setup) {
      if (auto r = plugin.setup(*this); !r) return 101;
    }
  if (setup_) {
    if (auto r = setup_(); !r) return 101;
  }
  // There is no lasting event loop: run returns once the queue is empty. exit just stores a code
  // and does not stop the jobs, so exit(3) during setup still drains the queue before run answers
  // 3.
  pump();
  std::lock_guard lock(mutex_);
  return exit_code_.value_or(0);
}

void FakeShell::exit(int code) {
  std::lock_guard lock(mutex_);
  exit_code_ = code;
}

void FakeShell::post_to_main(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  job_posted_.notify_all();
}

// The condition is asked after each pump, with no lock held, and then not again until there is a
// job to run. A thread that makes it true must therefore do so before posting a job, or this can
// sleep on. There is no timeout.
void FakeShell::run_jobs_until(const std::function<bool()>& finished) {
  while (true) {
    pump();
    if (finished()) return;
    std::unique_lock lock(mutex_);
    // The queue is checked under the mutex before sleeping, so a job posted between the pump and
    // this line is not missed.
    job_posted_.wait(lock, [this] { return !jobs_.empty(); });
  }
}

bool FakeShell::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

ShellResult FakeShell::create_window(const platform::WindowConfig& config) {
  std::lock_guard lock(mutex_);
  // Recorded before the checks, so a refused creation still shows in the log. A scripted failure
  // takes precedence over the duplicate label error.
  requests_.push_back("create " + config.label);
  if (auto f = failing_.find(config.label); f != failing_.end()) return std::unexpected(f->second);
  if (windows_.contains(config.label)) return std::unexpected(str_cat("a window with the label `", config.label, "` already exists"));
  FakeWindow w;
  w.config = config;
  w.title = config.title;
  w.visible = config.visible;
  w.decorations = config.decorations;
  w.geometry.width = static_cast<std::uint32_t>(config.width);
  w.geometry.height = static_cast<std::uint32_t>(config.height);
  w.abilities = {config.minimizable, config.maximizable, config.resizable, config.closable};
  w.native = next_native_window();
  windows_[config.label] = w;
  window_order_.push_back(config.label);
  return {};
}

bool FakeShell::has_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  // The map's transparent comparator lets a string_view be looked up without building a string.
  return windows_.find(label) != windows_.end();
}

std::vector<std::string> FakeShell::window_labels() const {
  std::lock_guard lock(mutex_);
  return window_order_;
}

std::optional<std::string> FakeShell::focused_window() const {
  std::lock_guard lock(mutex_);
  return focused_;
}

// Common path of the window operations. The line is logged first, so failed requests are visible
// too; then a scripted failure wins over an unknown label, and in both cases the window stays as
// it was.
ShellResult FakeShell::request(std::string line, std::string_view label, const std::function<void(FakeWindow&)>& change) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(line));
  if (auto f = failing_.find(label); f != failing_.end()) return std::unexpected(f->second);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected(std::string("window not found"));
  // Runs with the mutex held, so a change may edit the window it is given but must not call shell
  // methods that lock, or it would deadlock. It has finished when request returns, which is why
  // callers can capture their parameters by reference.
  if (change) change(it->second);
  return {};
}

ShellResult FakeShell::show(std::string_view l) {
  return request(str_cat("show ", l), l, [](FakeWindow& w) { w.visible = true; });
}
ShellResult FakeShell::hide(std::string_view l) {
  return request(str_cat("hide ", l), l, [](FakeWindow& w) { w.visible = false; });
}
ShellResult FakeShell::set_focus(std::string_view l) {
  auto r = request(str_cat("focus ", l), l, [](FakeWindow& w) { w.focused = true; });
  // The change above reaches one window, while focused_ belongs to the whole shell, so it is set
  // in a second step and left alone if the request failed.
  if (r) {
    std::lock_guard lock(mutex_);
    focused_ = std::string(l);
  }
  return r;
}
ShellResult FakeShell::minimize(std::string_view l) {
  // The state is held twice, in the window and in its geometry. Both are set together so that
  // window() and geometry() agree; maximizing does the same.
  return request(str_cat("minimize ", l), l, [](FakeWindow& w) { w.minimized = w.geometry.minimized = true; });
}
ShellResult FakeShell::unminimize(std::string_view l) {
  return request(str_cat("unminimize ", l), l, [](FakeWindow& w) { w.minimized = w.geometry.minimized = false; });
}
ShellResult FakeShell::maximize(std::string_view l) {
  return request(str_cat("maximize ", l), l, [](FakeWindow& w) { w.maximized = w.geometry.maximized = true; });
}
ShellResult FakeShell::unmaximize(std::string_view l) {
  return request(str_cat("unmaximize ", l), l, [](FakeWindow& w) { w.maximized = w.geometry.maximized = false; });
}
ShellResult FakeShell::toggle_maximize(std::string_view l) {
  // The right-hand side is read before either flag is written, so both end up as the opposite of
  // the window's old flag: false gives true in both.
  return request(str_cat("toggle_maximize ", l), l,
                 [](FakeWindow& w) { w.maximized = w.geometry.maximized = !w.maximized; });
}
// Like the window manager's close button: the window's own hook first, then
// its handlers; a page that listens decides, other windows go.
ShellResult FakeShell::close(std::string_view l) {
  // No change is passed: this logs the line and stops early on a scripted failure or unknown
  // label, before any hook or handler hears of the close.
  auto r = request(str_cat("close ", l), l);
  if (!r) return r;
  overlays_.send_parent(native_of(std::string(l)), platform::window_message::kClose);
  platform::WindowEvent event{std::string(l), platform::WindowEventKind::close_requested};
  if (window_event_handler_) window_event_handler_(event);
  listeners_.notify(event);
  // If the page decides, it gets an event with a null payload and the window stays until something
  // destroys it. A handler above may already have destroyed the window; destroy_window then does
  // nothing.
  if (core_.page_decides_close(l))
    r = emit_text_to(l, platform::kCloseRequestedEvent, "null");
  else
    destroy_window(l);
  return r;
}
ShellResult FakeShell::destroy(std::string_view l) {
  auto r = request(str_cat("destroy ", l), l);
  if (r) destroy_window(l);
  return r;
}
void FakeShell::destroy_window(std::string_view l) {
  // Makes a repeated call harmless: for a window already gone, no second destroyed event is sent.
  if (!has_window(l)) return;
  // Sent while the window is still in the map, because native_of would answer 0 once it is erased.
  overlays_.send_parent(native_of(std::string(l)), platform::window_message::kNcDestroy);
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(l);
    // The lock was free while the native hook ran, so the hook may have removed the window itself.
    // That call has then done the notifying.
    if (it == windows_.end()) return;
    windows_.erase(it);
    std::erase(window_order_, std::string(l));
    if (focused_ == l) focused_.reset();
  }
  // From here on the window is out of the map, so handlers that ask has_window during the
  // destroyed event get false.
  core_.window_gone(l);
  platform::WindowEvent event{std::string(l), platform::WindowEventKind::destroyed};
  if (window_event_handler_) window_event_handler_(event);
  listeners_.notify(event);
  // Comes last, so that the window's own listeners still receive the destroyed event before they
  // are dropped.
  listeners_.forget(l);
}
ShellResult FakeShell::set_title(std::string_view l, std::string_view title) {
  return request(str_cat("set_title ", l, " ", title), l, [&](FakeWindow& w) { w.title = std::string(title); });
}
ShellResult FakeShell::set_theme(std::string_view l, std::optional<std::string> theme) {
  // No theme is logged as the word null, for example "set_theme main null", but stored as an empty
  // optional.
  return request(str_cat("set_theme ", l, " ", theme.value_or("null")), l, [&](FakeWindow& w) { w.theme = theme; });
}
ShellResult FakeShell::set_decorations(std::string_view l, bool decorations) {
  return request(str_cat("set_decorations ", l, " ", decorations), l,
                 [&](FakeWindow& w) { w.decorations = decorations; });
}
ShellResult FakeShell::start_dragging(std::string_view l) { return request(str_cat("start_dragging ", l), l); }
ShellResult FakeShell::set_size(std::string_view l, double width, double height) {
  return request(str_cat("set_size ", l, " ", width, "x", height), l, [&](FakeWindow& w) {
    // The cast drops the fraction, so a width of 800.9 is stored as 800, while the logged line is
    // built from the value as given.
    w.geometry.width = static_cast<std::uint32_t>(width);
    w.geometry.height = static_cast<std::uint32_t>(height);
  });
}
ShellResult FakeShell::set_position(std::string_view l, std::int32_t x, std::int32_t y) {
  return request(str_cat("set_position ", l, " ", x, ",", y), l, [&](FakeWindow& w) {
    w.geometry.x = x;
    w.geometry.y = y;
  });
}

std::optional<platform::WindowGeometry> FakeShell::geometry(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.geometry;
}

std::vector<platform::Monitor> FakeShell::monitors() const {
  std::lock_guard lock(mutex_);
  return monitors_;
}

ShellResult FakeShell::emit_text_to(std::string_view label, std::string_view event, std::string payload) {
  std::lock_guard lock(mutex_);
  // Unlike request, this logs nothing for an unknown window and ignores the failures set by
  // fail_requests_to.
  if (windows_.find(label) == windows_.end())
    return std::unexpected(str_cat("window `", label, "` not found"));
  std::string script = platform::event_script(event, std::string(label), payload);
  // The payload must be valid JSON: parse throws otherwise, before the event is recorded or any
  // job is queued.
  events_.push_back({std::string(label), std::string(event), Json::parse(payload), payload, std::move(script)});
  // The job holds its own copies of the callback and event, so take_events or set_pages may be
  // called before the pump. An event sent while no page is set is not delivered to one set later.
  if (pages_) jobs_.push_back([pages = pages_, sent = events_.back()] { pages(sent); });
  // Pushed straight onto the queue because post_to_main would lock the mutex already held here.
  // The page's job is queued first, so the page sees the event before the host listeners do.
  jobs_.push_back([this, target = std::string(label), name = std::string(event), payload] {
    listeners_.deliver(target, name, payload);
  });
  return {};
}

void FakeShell::emit_text_all(std::string_view event, std::string payload) {
  std::lock_guard lock(mutex_);
  std::string script = platform::event_script(event, std::nullopt, payload);
  // One record without a target stands for all windows, however many there are, and having no
  // window is not an error. Host listeners are given an empty label in place of a window's.
  events_.push_back({std::nullopt, std::string(event), Json::parse(payload), payload, std::move(script)});
  if (pages_) jobs_.push_back([pages = pages_, sent = events_.back()] { pages(sent); });
  jobs_.push_back([this, name = std::string(event), payload] { listeners_.deliver("", name, payload); });
}

ShellResult FakeShell::popup_menu(std::string_view label, const std::vector<platform::MenuItem>& items, double x,
                                  double y, std::function<void(std::optional<std::string>)> chosen) {
  auto r = request(str_cat("popup_menu ", label, " ", items.size(), " items at ", x, ",", y), label);
  // On failure the callback is never called, and the scripted choice stays for the next menu.
  if (!r) return r;
  std::optional<std::string> choice;
  {
    std::lock_guard lock(mutex_);
    // The choice is used up here, so a further menu counts as dismissed unless another choice is
    // scripted.
    choice = std::exchange(menu_choice_, std::nullopt);
    last_menu_ = items;
  }
  // The answer is queued, not given in place, so the caller gets its result back before the
  // callback runs in a later pump.
  post_to_main([chosen = std::move(chosen), choice] { chosen(choice); });
  return r;
}

ShellResult FakeShell::eval(std::string_view label, std::string_view script) {
  // The script is logged but not run.
  return request(str_cat("eval ", label, " ", script), label);
}

ShellResult FakeShell::open_url(std::string_view url) {
  std::lock_guard lock(mutex_);
  requests_.push_back(str_cat("open_url ", url));
  urls_.emplace_back(url);
  return {};
}

void FakeShell::load_page(const std::string& label) {
  // Hooks run at once on the calling thread, in the order the plug-ins were registered. The label
  // is passed on without checking that such a window exists.
  for (auto& plugin : plugins_)
    if (plugin.on_page_load) plugin.on_page_load(*this, label);
}

void FakeShell::set_abilities(const std::string& label, platform::WindowAbilities abilities) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) it->second.abilities = abilities;
}

void FakeShell::fail_native_window(const std::string& label, std::string message) {
  std::lock_guard lock(mutex_);
  failing_native_[label] = std::move(message);
}

platform::NativeWindow FakeShell::native_of(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  // An unknown label gives 0, where native_window gives an error text.
  return it == windows_.end() ? 0 : it->second.native;
}

std::size_t FakeShell::host_listeners(const std::string& label, const std::string& event) const {
  return listeners_.matching(label, event).size();
}

void FakeShell::set_pointer(std::expected<platform::ScreenPosition, std::string> position) {
  std::lock_guard lock(mutex_);
  pointer_ = std::move(position);
}

void FakeShell::set_window_at(platform::NativeWindow native) {
  std::lock_guard lock(mutex_);
  window_at_ = native;
}

void FakeShell::drop_jobs() {
  // Declared outside the locked block so that the jobs are destroyed after the mutex is released;
  // something they captured may call the shell from its destructor.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(jobs_);
  }
}

std::expected<platform::ScreenPosition, std::string> FakeShell::pointer_position() const {
  std::lock_guard lock(mutex_);
  return pointer_;
}

std::expected<platform::NativeWindow, std::string> FakeShell::window_at(std::int32_t x, std::int32_t y) {
  std::lock_guard lock(mutex_);
  requests_.push_back(str_cat("window_at ", x, ",", y));
  // The point is logged but does not affect the answer, which is whatever set_window_at stored
  // last.
  return window_at_;
}

ShellResult FakeShell::set_ignore_cursor_events(std::string_view l, bool ignore) {
  return request(str_cat("ignore_cursor_events ", l, " ", ignore), l, [&](FakeWindow& w) { w.ignores_cursor = ignore; });
}

ShellResult FakeShell::begin_keyboard_move(std::string_view l) { return request(str_cat("keyboard_move ", l), l); }
ShellResult FakeShell::begin_keyboard_resize(std::string_view l) { return request(str_cat("keyboard_resize ", l), l); }

// The plug-in is just stored. Its setup runs in run, so one registered after that gets page-load
// hooks but no setup.
void FakeShell::register_plugin(platform::ShellPlugin plugin) { plugins_.push_back(std::move(plugin)); }

platform::ListenerId FakeShell::listen_window(std::string_view label, std::string event,
                                              platform::HostListener listener) {
  return listeners_.listen(label, std::move(event), std::move(listener));
}

void FakeShell::unlisten_window(platform::ListenerId id) { listeners_.unlisten(id); }

ShellResult FakeShell::add_window_event_handler(std::string_view label, platform::WindowEventHandler handler) {
  // Handlers need an existing window, while listen_window accepts a label that has none yet.
  if (!has_window(label)) return std::unexpected(str_cat("window `", label, "` not found"));
  listeners_.add_handler(label, std::move(handler));
  return {};
}

std::expected<platform::WindowAbilities, std::string> FakeShell::window_abilities(std::string_view label) const {
  std::lock_guard lock(mutex_);
  // Shares the failures of fail_requests_to, but as a plain query it adds no line to the request
  // log.
  if (auto f = failing_.find(label); f != failing_.end()) return std::unexpected(f->second);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected(str_cat("window `", label, "` not found"));
  return it->second.abilities;
}

std::expected<platform::NativeWindow, std::string> FakeShell::native_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  // Has its own failure table, so a test can break the native handle while other requests to the
  // window still work, or the other way round.
  if (auto f = failing_native_.find(label); f != failing_native_.end()) return std::unexpected(f->second);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected(str_cat("window `", label, "` not found"));
  return it->second.native;
}

std::optional<int> FakeShell::exit_code() const {
  std::lock_guard lock(mutex_);
  // Stays empty until exit is called, which tells exit(0) apart from no exit at all; run answers 0
  // for both.
  return exit_code_;
}

}  // namespace quorvane::testing
