/*
 * Carries messages between a web page and the shell. An incoming text goes through receive, which
 * parses it into an invocation with its responder attached, and then through handle, which applies
 * the gates and routes it. Outgoing events and replies are built as script or JSON text around
 * payloads that are already written. The set of windows listening for their close request is
 * updated on the way and guarded by its own mutex.
 */
#include "platform/shell_core.hpp"

#include "core/json_value_reader.hpp"
#include "core/unicode_text.hpp"

namespace quorvane::platform {

namespace {

// Invalid UTF-8 is written as the replacement character; by default dump would throw on it.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string event_script(std::string_view event, const std::optional<std::string>& target,
                         std::string_view payload_json) {
  // The script does nothing in a page where the internals object is absent.
  std::string script = "window.__KESTI_INTERNALS__ && window.__KESTI_INTERNALS__.dispatch({\"event\":";
  script += json_text(std::string(event));
  script += ",\"target\":";
  script += target ? json_text(*target) : std::string("null");
  script += ",\"payload\":";
  // Inserted without quoting or checking, so the caller must pass complete JSON text.
  script += payload_json;
  script += "});";
  return script;
}

std::string reply_envelope(const Answer& answer) {
  if (!answer.ok) return json_text(Json{{"ok", false}, {"error", answer.error}});
  // The value's text is joined in unparsed, which keeps its key order: the text 7 gives
  // {"ok":true,"value":7}.
  return "{\"ok\":true,\"value\":" + answer.json_text() + "}";
}

std::expected<PageMessage, std::string> parse_page_message(std::string_view text) {
  const auto refused = std::unexpected(std::string(kNotAnInvocation));
  // JSON text never holds a raw NUL.
  if (text.find('\0') != std::string_view::npos) return refused;
  if (!is_valid_utf8(text)) return std::unexpected(std::string(kNotUnicode));
  // A checkpoint of a large note is megabytes of one string, which this reader copies
  // in runs. Deep enough for anything a page sends, and for a command's own reader to
  // refuse what it cannot take.
  JsonTextReader reader(text, 1000);
  auto read = read_json_value(reader);
  if (read) {
    // A complete value with more text after it is refused too, such as two objects in a row.
    if (auto end = reader.end_of_text(); !end) read = std::unexpected(end.error());
  }
  if (!read) {
    // The reader's words for an escape that is half of a surrogate pair.
    const std::string& fault = read.error().message;
    // The choice between the two answers rests on the wording of the reader's messages, so
    // rewording those changes what the page is told.
    if (fault.find("surrogate") != std::string::npos || fault.find("end of hex escape") != std::string::npos)
      return std::unexpected(std::string(kNotUnicode));
    return refused;
  }
  Json message = std::move(*read);
  if (!message.is_object()) return refused;
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return refused;
  PageMessage parsed{cmd->get<std::string>()};
  // Without a payload the arguments stay an empty object. A payload may be any JSON value, which
  // is why note() checks for an object before looking inside.
  if (auto payload = message.find("payload"); payload != message.end()) parsed.arguments = std::move(*payload);
  return parsed;
}

void CloseListeners::note(const Invocation& invocation) {
  const bool listen = invocation.command == "plugin:event|listen";
  if (!listen && invocation.command != "plugin:event|unlisten") return;
  const Json* args = invocation.json();
  if (!args || !args->is_object()) return;
  auto event = args->find("event");
  if (event == args->end() || *event != kCloseRequestedEvent) return;
  std::lock_guard lock(mutex_);
  if (listen)
    labels_.insert(invocation.window_label);
  else
    labels_.erase(invocation.window_label);
}

bool CloseListeners::listens(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return labels_.find(label) != labels_.end();
}

void CloseListeners::forget(std::string_view label) {
  std::lock_guard lock(mutex_);
  // Looking up first lets a string_view serve as the key without building a string, and an unknown
  // label is simply ignored.
  if (auto it = labels_.find(label); it != labels_.end()) labels_.erase(it);
}

std::vector<std::string> ShellCore::scripts_for(std::string_view label,
                                                const std::optional<std::string>& own_script) const {
  std::vector<std::string> scripts;
  // Order matters to the page: window script W, own script O and page scripts A and B run as W, O,
  // A, B.
  if (setup_.window_script) scripts.push_back(setup_.window_script(label));
  if (own_script) scripts.push_back(*own_script);
  scripts.insert(scripts.end(), setup_.page_scripts.begin(), setup_.page_scripts.end());
  return scripts;
}

void ShellCore::handle(Shell& shell, const std::function<bool(Invocation&)>& commands, Invocation& invocation) {
  // No gate set up: none of the shell's own operations is open.
  static const OperationGate closed = [](std::string_view, std::string_view, bool) { return false; };
  static const UrlGate no_urls = [](std::string_view) { return false; };
  const OperationGate& gate = setup_.operation_gate ? setup_.operation_gate : closed;
  // Only a page allowed to listen holds its window's close requests back.
  if (gate(invocation.command, invocation.window_label, invocation.local_origin)) close_listeners_.note(invocation);
  // Listening was noted before this call, so the window is already marked when the page receives
  // its answer.
  route_invocation(shell, resources_, setup_.identity, gate, setup_.url_gate ? setup_.url_gate : no_urls, commands, invocation);
}

void ShellCore::receive(Shell& shell, const std::function<bool(Invocation&)>& commands, std::string message,
                        std::string window_label, bool local_origin, Responder::Sink answered) {
  Invocation invocation;
  invocation.window_label = std::move(window_label);
  invocation.local_origin = local_origin;
  // Attached before parsing, so that a refused message still settles the page's promise.
  invocation.responder = Responder(std::move(answered));
  auto parsed = parse_page_message(message);
  if (!parsed) {
    invocation.responder.reject(std::move(parsed.error()));
    return;
  }
  invocation.command = std::move(parsed->command);
  invocation.arguments = std::move(parsed->arguments);
  // Moved only now, since parsing reads a view of this text; the parsed parts own their data.
  invocation.message = std::move(message);
  handle(shell, commands, invocation);
}

std::optional<ServedAsset> ShellCore::serve(std::string_view path) const {
  // With no asset server set, each path gets the same answer as a file that was not found.
  if (!setup_.serve_asset) return std::nullopt;
  return setup_.serve_asset(path);
}

}  // namespace quorvane::platform
