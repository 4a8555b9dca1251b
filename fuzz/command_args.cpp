// Every typed argument reader on any JSON value (and on a raw body): a value or
// the "invalid args" text for that key and command, never a crash. A page's message
// holding the value reads as nlohmann's parser reads it, or is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_args.hpp"
#include "platform/shell_core.hpp"

namespace {

template <class Read>
void check(const Read& read) {
  if (!read && !read.error().starts_with("invalid args `")) std::abort();
}

// `message` is the page's message the value came from, for the records' second
// read in the order of the text.
void read_all(const quorvane::CommandPayload& args, std::string_view key, std::string_view message = {}) {
  using namespace quorvane;
  constexpr std::string_view command = "fuzz";
  check(text_arg(args, command, key));
  check(optional_text_arg(args, command, key));
  check(text_list_arg(args, command, key));
  check(unsigned_arg(args, command, key));
  check(bool_arg(args, command, key));
  check(optional_point_arg(args, command, key));
  check(tab_info_list_arg(args, command, key, message));
  check(session_arg(args, command, key, message));
  check(optional_session_arg(args, command, key, message));
  check(document_arg(args, command, key, message));
  check(json_arg(args, command, key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = nlohmann::json::parse(text, nullptr, false);
  const std::string message = R"({"cmd":"fuzz","payload":)" + std::string(text) + "}";
  const auto page_message = quorvane::platform::parse_page_message(message);
  if (page_message) {
    // The value may close the envelope early and add members of its own.
    const auto whole = nlohmann::json::parse(message, nullptr, false);
    if (whole.is_discarded()) std::abort();
    const auto payload = whole.find("payload");
    if (page_message->arguments != (payload == whole.end() ? nlohmann::json::object() : *payload)) std::abort();
  } else if (page_message.error() != quorvane::platform::kNotAnInvocation &&
             page_message.error() != quorvane::platform::kNotUnicode) {
    std::abort();
  }
  if (value.is_discarded()) {
    read_all(quorvane::CommandPayload(std::vector<std::uint8_t>(data, data + size)), "a");
    return 0;
  }
  const quorvane::CommandPayload args(std::move(value));
  read_all(args, "a", message);
  // Every key the value itself holds, so nested values of each type are read.
  if (const auto* object = std::get_if<nlohmann::json>(&args); object && object->is_object())
    for (const auto& [key, member] : object->items()) read_all(args, key, message);
  return 0;
}
