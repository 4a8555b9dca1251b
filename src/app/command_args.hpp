#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/records.hpp"

namespace quorvane {

// An invocation's arguments as the shell hands them over: a JSON value
// (normally an object with one member per key) or a raw byte body.
using CommandPayload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;
};

template <class T>
using ArgRead = std::expected<T, std::string>;

// Typed readers of one argument key. Arguments that are not an object hold no
// key. Every failure reads "invalid args `<key>` for command `<command>`: "
// followed by the detail.
ArgRead<std::string> text_arg(const CommandPayload& args, std::string_view command, std::string_view key);
ArgRead<std::optional<std::string>> optional_text_arg(const CommandPayload& args, std::string_view command,
                                                      std::string_view key);
ArgRead<std::vector<std::string>> text_list_arg(const CommandPayload& args, std::string_view command,
                                                std::string_view key);
ArgRead<std::uint64_t> unsigned_arg(const CommandPayload& args, std::string_view command, std::string_view key);
ArgRead<bool> bool_arg(const CommandPayload& args, std::string_view command, std::string_view key);
ArgRead<std::optional<Point>> optional_point_arg(const CommandPayload& args, std::string_view command,
                                                 std::string_view key);
// Records: a record that fails is read again from `message`, the page's
// message text the arguments came from, when there is one, so that the fault
// named is the first in the order written, not in the sorted order of `args`.
ArgRead<std::vector<TabInfo>> tab_info_list_arg(const CommandPayload& args, std::string_view command,
                                                std::string_view key, std::string_view message = {});
ArgRead<Session> session_arg(const CommandPayload& args, std::string_view command, std::string_view key,
                             std::string_view message = {});
ArgRead<std::optional<Session>> optional_session_arg(const CommandPayload& args, std::string_view command,
                                                     std::string_view key, std::string_view message = {});
// "checkpoint_session"'s session: a document may leave out `savedMarkdown`, the saved
// text that the window's snapshot holds for it; a large file then crosses once per
// checkpoint, not twice.
struct CheckpointSession {
  Session session;
  std::vector<std::size_t> saved_left_out;  // indexes into session.documents, whose saved text is ""
};
ArgRead<CheckpointSession> checkpoint_session_arg(const CommandPayload& args, std::string_view command,
                                                  std::string_view key, std::string_view message = {});
ArgRead<Document> document_arg(const CommandPayload& args, std::string_view command, std::string_view key,
                               std::string_view message = {});
// Any present value, unchanged (null included).
ArgRead<nlohmann::json> json_arg(const CommandPayload& args, std::string_view command, std::string_view key);

// "invalid args `<key>` for command `<command>`: <detail>"
std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail);

}  // namespace quorvane
