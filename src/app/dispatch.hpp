#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/command_args.hpp"
#include "core/records.hpp"

namespace quorvane {

struct App;
class Store;
class Hub;
class TabPreviewState;
class PendingLaunchFiles;

namespace platform {
struct Invocation;
}

// Where a command runs: inside the dispatch on the calling (main) thread; as one
// task of the task runtime; or as a task whose work is one blocking-pool job.
enum class Runs { in_dispatch, task, task_blocking };

enum class ParamKind {
  // supplied by the host, never read from the arguments
  app,
  window,
  store,
  hub,
  state,
  pending,
  // read from the argument object under the parameter's key
  text,
  optional_text,
  text_list,
  tab_infos,
  session,
  checkpoint_session,
  optional_session,
  document,
  unsigned_integer,
  boolean,
  optional_point,
  any_json,
};

struct CommandParam {
  std::string_view key;
  ParamKind kind;

  bool host_supplied() const { return kind <= ParamKind::pending; }
};

using ArgValue =
    std::variant<std::string, std::optional<std::string>, std::vector<std::string>, std::vector<TabInfo>, Session,
                 CheckpointSession, std::optional<Session>, Document, std::uint64_t, bool, std::optional<Point>, nlohmann::json>;

// One command call as its handler sees it: the application, the calling window,
// the managed state it asked for and its parsed arguments, by key. Asking for a
// key or state the command's parameters do not list is a programming fault
// (std::logic_error), answered as a failure at the dispatch boundary.
class CommandCall {
 public:
  CommandCall(App& host, std::string name, std::string caller)
      : app(host), command(std::move(name)), window(std::move(caller)) {}

  App& app;
  const std::string command;
  const std::string window;  // label of the window whose page invoked the command

  Store& store() const;
  Hub& hub() const;
  TabPreviewState& preview_state() const;
  PendingLaunchFiles& pending() const;

  const std::string& text(std::string_view key) const { return get<std::string>(key); }
  const std::optional<std::string>& optional_text(std::string_view key) const {
    return get<std::optional<std::string>>(key);
  }
  const std::vector<std::string>& text_list(std::string_view key) const { return get<std::vector<std::string>>(key); }
  const std::vector<TabInfo>& tabs(std::string_view key) const { return get<std::vector<TabInfo>>(key); }
  // Records may be moved out: each call is handled once.
  Session& session(std::string_view key) { return get<Session>(key); }
  std::optional<Session>& optional_session(std::string_view key) { return get<std::optional<Session>>(key); }
  CheckpointSession& checkpoint_session(std::string_view key) { return get<CheckpointSession>(key); }
  Document& document(std::string_view key) { return get<Document>(key); }
  std::uint64_t unsigned_integer(std::string_view key) const { return get<std::uint64_t>(key); }
  bool boolean(std::string_view key) const { return get<bool>(key); }
  const std::optional<Point>& point(std::string_view key) const { return get<std::optional<Point>>(key); }
  const nlohmann::json& json(std::string_view key) const { return get<nlohmann::json>(key); }

 private:
  friend std::expected<void, std::string> read_params(CommandCall&, const std::vector<CommandParam>&,
                                                      const CommandPayload&, std::string_view);
  template <class T>
  T& get(std::string_view key) const {
    for (auto& [name, value] : args_) {
      if (name != key) continue;
      if (auto* typed = std::get_if<T>(&value)) return *typed;
      break;
    }
    throw std::logic_error("command " + command + " has no argument `" + std::string(key) + "` of that type");
  }

  std::shared_ptr<Store> store_;
  std::shared_ptr<Hub> hub_;
  std::shared_ptr<TabPreviewState> state_;
  std::shared_ptr<PendingLaunchFiles> pending_;
  mutable std::vector<std::pair<std::string_view, ArgValue>> args_;
};

// Takes the parameters in order, host-supplied values included, stopping at the
// first that fails; the failure is the command's answer. `message` is the
// page's message text the arguments came from, if any (records name their
// first fault in its order).
std::expected<void, std::string> read_params(CommandCall& call, const std::vector<CommandParam>& params,
                                             const CommandPayload& args, std::string_view message = {});

// A handler's answer: its result as compact JSON text, or its failure message.
using CommandResult = std::expected<std::string, std::string>;
using CommandHandler = std::function<CommandResult(CommandCall&)>;

struct CommandEntry {
  std::string_view name;
  Runs runs;
  std::vector<CommandParam> params;
  CommandHandler handler;  // the work followed by the writer of its result

  // The keys the page sends, in parameter order.
  std::vector<std::string_view> argument_keys() const;
};

// The 41 commands of the page, in one table.
const std::vector<CommandEntry>& command_table();

// The shell's command handler. Answers the invocation's responder exactly once
// and returns true for a name of the table; returns false, answering nothing,
// for any other name. Runs on the thread that hands over the invocation.
bool dispatch_command(App& app, platform::Invocation& invocation);
// The same over another table (tests swap handlers in).
bool dispatch_command(App& app, platform::Invocation& invocation, const std::vector<CommandEntry>& table);

}  // namespace quorvane
