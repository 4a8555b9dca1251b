// Every typed argument reader on any JSON value (and on a raw body): a value or
// the "invalid args" text for that key and command, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_args.hpp"

namespace {

template <class Read>
void check(const Read& read) {
  if (!read && !read.error().starts_with("invalid args `")) std::abort();
}

void read_all(const quorvane::CommandPayload& args, std::string_view key) {
  using namespace quorvane;
  constexpr std::string_view command = "fuzz";
  check(text_arg(args, command, key));
  check(optional_text_arg(args, command, key));
  check(text_list_arg(args, command, key));
  check(unsigned_arg(args, command, key));
  check(bool_arg(args, command, key));
  check(optional_point_arg(args, command, key));
  check(tab_info_list_arg(args, command, key));
  check(session_arg(args, command, key));
  check(optional_session_arg(args, command, key));
  check(document_arg(args, command, key));
  check(json_arg(args, command, key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    read_all(quorvane::CommandPayload(std::vector<std::uint8_t>(data, data + size)), "a");
    return 0;
  }
  const quorvane::CommandPayload args(std::move(value));
  read_all(args, "a");
  // Every key the value itself holds, so nested values of each type are read.
  if (const auto* object = std::get_if<nlohmann::json>(&args); object && object->is_object())
    for (const auto& [key, member] : object->items()) read_all(args, key);
  return 0;
}
