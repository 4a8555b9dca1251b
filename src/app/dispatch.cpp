/*
 * Finds a page's command by name in a table, reads its parameters and sends its handler's result
 * back through the responder. dispatch_command either does all of this before it returns or moves
 * the invocation's data into a task, which may pass the handler on to the blocking pool. In each
 * case read_params fills a CommandCall first, and the handler then takes its state and arguments
 * from that call. Each thread hop has its own at_boundary, because an exception cannot reach the
 * frame that queued the work.
 */
#include "app/dispatch.hpp"

#include <exception>
#include <stdexcept>

#include "app/app.hpp"
#include "platform/shell.hpp"
#include "storage/store.hpp"
#include "window_chrome/tab_preview_state.hpp"
#include "windows/hub.hpp"
#include "windows/pending_launch_files.hpp"

namespace quorvane {

using Json = nlohmann::json;

// ---- the call a handler sees

namespace {

// Turns a slot that read_params left empty into a thrown fault. A handler that calls store()
// without a store parameter in its row is answered with the command's name, "failed unexpectedly:"
// and this text.
template <class T>
T& require(const std::shared_ptr<T>& object, std::string_view what) {
  if (!object) throw std::logic_error("the command did not ask for `" + std::string(what) + "`");
  return *object;
}

std::string not_managed(std::string_view key, std::string_view command) {
  return "state not managed for field `" + std::string(key) + "` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

// Managed state is looked up by type; the key only names it in the failure.
template <class T>
std::expected<void, std::string> look_up(App& app, std::string_view key, std::string_view command,
                                         std::shared_ptr<T>& slot) {
  // The slot shares ownership, so the object lives at least as long as the call, also on a pool
  // thread.
  slot = app.state.get<T>();
  if (!slot) return std::unexpected(not_managed(key, command));
  return {};
}

// T has to be the exact ArgValue alternative its accessor asks for: an optional text is stored as
// an optional string, so text() on that key throws even when a string was sent. The key is kept as
// a view, so its characters must outlive the call.
template <class T>
std::expected<void, std::string> keep(std::vector<std::pair<std::string_view, ArgValue>>& args, std::string_view key,
                                      ArgRead<T> value) {
  if (!value) return std::unexpected(std::move(value.error()));
  args.emplace_back(key, std::move(*value));
  return {};
}

}  // namespace

Store& CommandCall::store() const { return require(store_, "store"); }
Hub& CommandCall::hub() const { return require(hub_, "hub"); }
TabPreviewState& CommandCall::preview_state() const { return require(state_, "state"); }
PendingLaunchFiles& CommandCall::pending() const { return require(pending_, "pending"); }

std::expected<void, std::string> read_params(CommandCall& call, const std::vector<CommandParam>& params,
                                             const CommandPayload& args, std::string_view message) {
  const std::string& command = call.command;
  auto& kept = call.args_;
  for (const auto& param : params) {
    // Starts as success, so `app`, which has nothing to fetch, passes straight through.
    std::expected<void, std::string> step;
    switch (param.kind) {
      case ParamKind::app:
        break;
      case ParamKind::window:
        if (call.window.empty()) step = std::unexpected(std::string("current webview is not a WebviewWindow"));
        break;
      case ParamKind::store:
        step = look_up(call.app, param.key, command, call.store_);
        break;
      case ParamKind::hub:
        step = look_up(call.app, param.key, command, call.hub_);
        break;
      case ParamKind::state:
        step = look_up(call.app, param.key, command, call.state_);
        break;
      case ParamKind::pending:
        step = look_up(call.app, param.key, command, call.pending_);
        break;
      case ParamKind::text:
        step = keep(kept, param.key, text_arg(args, command, param.key));
        break;
      case ParamKind::optional_text:
        step = keep(kept, param.key, optional_text_arg(args, command, param.key));
        break;
      case ParamKind::text_list:
        step = keep(kept, param.key, text_list_arg(args, command, param.key));
        break;
      case ParamKind::tab_infos:
        step = keep(kept, param.key, tab_info_list_arg(args, command, param.key, message));
        break;
      case ParamKind::session:
        step = keep(kept, param.key, session_arg(args, command, param.key, message));
        break;
      case ParamKind::checkpoint_session:
        step = keep(kept, param.key, checkpoint_session_arg(args, command, param.key, message));
        break;
      case ParamKind::optional_session:
        step = keep(kept, param.key, optional_session_arg(args, command, param.key, message));
        break;
      case ParamKind::document:
        step = keep(kept, param.key, document_arg(args, command, param.key, message));
        break;
      case ParamKind::unsigned_integer:
        step = keep(kept, param.key, unsigned_arg(args, command, param.key));
        break;
      case ParamKind::boolean:
        step = keep(kept, param.key, bool_arg(args, command, param.key));
        break;
      case ParamKind::optional_point:
        step = keep(kept, param.key, optional_point_arg(args, command, param.key));
        break;
      case ParamKind::any_json:
        step = keep(kept, param.key, json_arg(args, command, param.key));
        break;
    }
    // Values read before the failure stay in the call, which both callers then drop without
    // running the handler.
    if (!step) return step;
  }
  return {};
}

// What counts as host-supplied rests on ParamKind's order, up to `pending`. A row with a store, a
// text `path` and a boolean `force` gives `path`, `force`.
std::vector<std::string_view> CommandEntry::argument_keys() const {
  std::vector<std::string_view> keys;
  for (const auto& param : params)
    if (!param.host_supplied()) keys.push_back(param.key);
  return keys;
}

// ---- running a command

namespace {

// Call it only from a catch block: the bare throw raises the current exception again to sort it by
// type, and with none in flight it ends the program.
std::string thrown_failure(std::string_view command) {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string(command) + " failed unexpectedly: " + e.what();
  } catch (...) {
    return std::string(command) + " failed unexpectedly.";
  }
}

// Runs one stage of a command; an exception escaping it becomes the command's
// failure, so that nothing crosses the boundary and the page is still answered.
template <class F>
void at_boundary(std::string_view command, const platform::Responder& responder, F&& stage) {
  try {
    stage();
  } catch (...) {
    responder.reject(thrown_failure(command));
  }
}

void answer(const platform::Responder& responder, CommandResult result) {
  if (!result) {
    responder.reject(std::move(result.error()));
    return;
  }
  // Our written form goes to the page as it is, keys in record order.
  responder.resolve_text(std::move(*result));
}

// Runs on a task thread. A blocking command hands its work to the blocking pool
// and ends, so that no task thread waits for a dialog or a file.
void run_task(App& app, const CommandEntry& entry, std::string window, const CommandPayload& args,
              std::string_view message, const platform::Responder& responder) {
  // Shared, because a blocking job still uses the call after this function has returned.
  auto call = std::make_shared<CommandCall>(app, std::string(entry.name), std::move(window));
  if (auto read = read_params(*call, entry.params, args, message); !read) {
    responder.reject(std::move(read.error()));
    return;
  }
  if (entry.runs == Runs::task_blocking) {
    app.runtime.spawn_blocking([call, handler = entry.handler, responder] {
      // The boundary takes the name from the call, as the entry may be gone by the time the job
      // runs.
      at_boundary(call->command, responder, [&] { answer(responder, handler(*call)); });
    });
    return;
  }
  answer(responder, entry.handler(*call));
}

const CommandEntry* find_command(const std::vector<CommandEntry>& table, std::string_view name) {
  for (const auto& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace

bool dispatch_command(App& app, platform::Invocation& invocation) {
  return dispatch_command(app, invocation, command_table());
}

bool dispatch_command(App& app, platform::Invocation& invocation, const std::vector<CommandEntry>& table) {
  const CommandEntry* entry = find_command(table, invocation.command);
  // The responder is untouched here, so the caller can still answer.
  if (!entry) return false;
  const platform::Responder responder = invocation.responder;
  at_boundary(entry->name, responder, [&] {
    if (entry->runs == Runs::in_dispatch) {
      CommandCall call(app, invocation.command, invocation.window_label);
      if (auto read = read_params(call, entry->params, invocation.arguments, invocation.message); !read) {
        responder.reject(std::move(read.error()));
        return;
      }
      // The command holds what it read: a large note's message and its parsed value need
      // not stay beside the copies its work makes.
      std::string().swap(invocation.message);
      // Both are released only now because read_params parses from them; swapping with an empty
      // string gives back storage that clear() could keep.
      invocation.arguments = Json::object();
      answer(responder, entry->handler(call));
      return;
    }
    // The task owns everything it needs; the invocation's arguments move into it.
    app.runtime.spawn([&app, entry = *entry, window = invocation.window_label, args = std::move(invocation.arguments),
                       message = std::move(invocation.message), responder] {
      at_boundary(entry.name, responder, [&] { run_task(app, entry, window, args, message, responder); });
    });
  });
  // True means the name was known; a failed command has been answered through the responder, and a
  // task may still be running.
  return true;
}

}  // namespace quorvane
