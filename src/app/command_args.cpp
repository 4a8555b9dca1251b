/*
 * Turns one named value of a command's payload into a typed result, or into a failure text naming
 * the key and the command. A public reader picks the required or the optional path; both find the
 * value through lookup, hand it to a small value reader and wrap that reader's bare detail exactly
 * once. Readers of whole records may also go through in_text_order, which repeats a failed read on
 * the message text to choose which fault to name. No state is kept between calls.
 */
#include "app/command_args.hpp"

#include "core/read_failure.hpp"
#include "core/records_json.hpp"

namespace quorvane {

using Json = nlohmann::json;

// The key and command go between backquotes and the detail follows a colon, so every failure here
// starts with the same words, whatever the reader.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += detail;
  return out;
}

namespace {

// The value under `key`, nothing when it is absent, or the failure of a byte body.
ArgRead<const Json*> lookup(const CommandPayload& args, std::string_view command, std::string_view key) {
  // A payload that is not JSON holds raw bytes. That is a failure even for optional arguments,
  // since no key can be looked up in it.
  const auto* json = std::get_if<Json>(&args);
  if (!json) {
    return std::unexpected(invalid_args(command, key,
                                        "command " + std::string(command) + " expected a value for key " +
                                            std::string(key) + " but the IPC call used a bytes payload"));
  }
  // A JSON payload that is not an object counts as having no keys: required readers report the key
  // as missing and optional ones give nothing.
  if (!json->is_object()) return nullptr;
  auto it = json->find(key);
  // The pointer leads into the payload, so it is valid only while args lives and stays unchanged.
  return it == json->end() ? nullptr : &*it;
}

ArgRead<const Json*> required(const CommandPayload& args, std::string_view command, std::string_view key) {
  auto value = lookup(args, command, key);
  // Only an absent key is missing. A JSON null is present and goes on to the value reader, which
  // decides whether it fits.
  if (value && !*value) {
    return std::unexpected(
        invalid_args(command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
  }
  return value;
}

// Reads a present value with `read`, which answers the bare detail on failure.
template <class T, class Read>
ArgRead<T> read_required(const CommandPayload& args, std::string_view command, std::string_view key, Read&& read) {
  auto value = required(args, command, key);
  // This failure already has its key and command from lookup or required; wrapping it again would
  // repeat the prefix.
  if (!value) return std::unexpected(std::move(value.error()));
  ArgRead<T> result = read(**value);
  if (!result) return std::unexpected(invalid_args(command, key, result.error()));
  return result;
}

// Absent and null give nothing; any other value is read with `read`.
template <class T, class Read>
ArgRead<std::optional<T>> read_optional(const CommandPayload& args, std::string_view command, std::string_view key,
                                        Read&& read) {
  auto value = lookup(args, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  // The pointer is tested first because an absent key has no value to ask about null.
  if (!*value || (*value)->is_null()) return std::optional<T>();
  ArgRead<T> result = read(**value);
  if (!result) return std::unexpected(invalid_args(command, key, result.error()));
  return std::optional<T>(std::move(*result));
}

ArgRead<std::string> string_value(const Json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(found_value(v), "a string"));
  return v.get<std::string>();
}

// A record read with `read` from the parsed value, whose objects keep their
// keys sorted. The outcome does not hang on the order of the keys, only which
// fault comes first does: a failed record is read again from the message
// text, parsed keeping its keys in the order written (the same parser, so the
// same values), and that first fault is the one named.
template <class Read>
auto in_text_order(std::string_view message, std::string_view key, Read read) {
  // The lambda keeps views of the message and key, so both must outlive it; the callers here use
  // it within the same call. The reader must accept both JSON types, the sorted and the ordered
  // one, hence the generic lambdas below.
  return [message, key, read](const Json& value) {
    auto result = read(value);
    // A success returns without parsing the message again, so the extra cost falls on failures.
    // With no message, the fault found in sorted key order stands.
    if (result || message.empty()) return result;
    const auto text = nlohmann::ordered_json::parse(message, nullptr, false);
    if (!text.is_object()) return result;  // discarded: the text is not the message the value came from
    auto payload = text.find("payload");
    if (payload == text.end() || !payload->is_object()) return result;
    auto written = payload->find(std::string(key));
    if (written == payload->end()) return result;
    auto again = read(*written);
    // The second read can change the fault but not the outcome: if it succeeds, the first failure
    // is still returned. With bad values written under b and then a, the sorted read names a and
    // this one names b.
    return again ? result : again;
  };
}

// Integers count as numbers too, so 3 is read as 3.0, while the text "3" is refused.
ArgRead<double> float_value(const Json& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(found_value(v), "f64"));
  return v.get<double>();
}

}  // namespace

ArgRead<std::string> text_arg(const CommandPayload& args, std::string_view command, std::string_view key) {
  return read_required<std::string>(args, command, key, string_value);
}

ArgRead<std::optional<std::string>> optional_text_arg(const CommandPayload& args, std::string_view command,
                                                      std::string_view key) {
  return read_optional<std::string>(args, command, key, string_value);
}

ArgRead<std::vector<std::string>> text_list_arg(const CommandPayload& args, std::string_view command,
                                                std::string_view key) {
  return read_required<std::vector<std::string>>(args, command, key,
                                                 [](const Json& v) -> ArgRead<std::vector<std::string>> {
                                                   if (!v.is_array())
                                                     return std::unexpected(invalid_type(found_value(v), "a sequence"));
                                                   std::vector<std::string> out;
                                                   out.reserve(v.size());
                                                   // One element of another type fails the whole list,
                                                   // and the first such element is the one reported. An
                                                   // empty array gives an empty list.
                                                   for (const auto& element : v) {
                                                     auto text = string_value(element);
                                                     if (!text) return std::unexpected(std::move(text.error()));
                                                     out.push_back(std::move(*text));
                                                   }
                                                   return out;
                                                 });
}

ArgRead<std::uint64_t> unsigned_arg(const CommandPayload& args, std::string_view command, std::string_view key) {
  return read_required<std::uint64_t>(args, command, key, [](const Json& v) -> ArgRead<std::uint64_t> {
    // The parser stores non-negative integers as unsigned, so this branch takes the usual case and
    // the full 64-bit range. The next one meets signed values: -1 is reported as a wrong value,
    // whereas 5.0 is a float and falls through as a wrong type.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
      auto n = v.get<std::int64_t>();
      if (n < 0) return std::unexpected(invalid_value(found_integer(n), "u64"));
      return static_cast<std::uint64_t>(n);
    }
    return std::unexpected(invalid_type(found_value(v), "u64"));
  });
}

ArgRead<bool> bool_arg(const CommandPayload& args, std::string_view command, std::string_view key) {
  return read_required<bool>(args, command, key, [](const Json& v) -> ArgRead<bool> {
    if (!v.is_boolean()) return std::unexpected(invalid_type(found_value(v), "a boolean"));
    return v.get<bool>();
  });
}

ArgRead<std::optional<Point>> optional_point_arg(const CommandPayload& args, std::string_view command,
                                                 std::string_view key) {
  return read_optional<Point>(args, command, key, [](const Json& v) -> ArgRead<Point> {
    constexpr std::string_view kPair = "a tuple of size 2";
    if (!v.is_array()) return std::unexpected(invalid_type(found_value(v), kPair));
    double xy[2];
    // Elements are checked in order, so a wrong type at the front is named before a missing
    // partner. [1] fails with length 1 once the second is sought, and [1, 2, "x"] fails on its
    // length of 3 without a look at the third.
    for (std::size_t i = 0; i < 2; ++i) {
      if (i >= v.size()) return std::unexpected(invalid_length(i, kPair));
      auto n = float_value(v[i]);
      if (!n) return std::unexpected(std::move(n.error()));
      xy[i] = *n;
    }
    if (v.size() > 2) return std::unexpected(invalid_length(v.size(), "fewer elements in array"));
    return Point{xy[0], xy[1]};
  });
}

ArgRead<std::vector<TabInfo>> tab_info_list_arg(const CommandPayload& args, std::string_view command,
                                                std::string_view key, std::string_view message) {
  auto read = [](const auto& v) -> ArgRead<std::vector<TabInfo>> {
    if (!v.is_array()) return std::unexpected(invalid_type(found_value(v), "a sequence"));
    std::vector<TabInfo> out;
    out.reserve(v.size());
    // Stops at the first tab that does not read and returns its failure, so the caller does not
    // get a partial list.
    for (const auto& element : v) {
      auto tab = tab_info_from_value(element);
      if (!tab) return std::unexpected(std::move(tab.error()));
      out.push_back(std::move(*tab));
    }
    return out;
  };
  return read_required<std::vector<TabInfo>>(args, command, key, in_text_order(message, key, read));
}

ArgRead<Session> session_arg(const CommandPayload& args, std::string_view command, std::string_view key,
                             std::string_view message) {
  auto read = [](const auto& v) { return session_from_value(v); };
  return read_required<Session>(args, command, key, in_text_order(message, key, read));
}

ArgRead<std::optional<Session>> optional_session_arg(const CommandPayload& args, std::string_view command,
                                                     std::string_view key, std::string_view message) {
  // Absent and null are settled before this reader runs; a value that is present must be a full
  // session, or the whole read fails.
  auto read = [](const auto& v) { return session_from_value(v); };
  return read_optional<Session>(args, command, key, in_text_order(message, key, read));
}

// Reads a session whose documents may omit savedMarkdown, and records the positions of those that
// did. The list lets the caller tell an omitted text from one that was really sent empty.
ArgRead<CheckpointSession> checkpoint_session_arg(const CommandPayload& args, std::string_view command,
                                                  std::string_view key, std::string_view message) {
  auto read = [](const auto& v) -> ArgRead<CheckpointSession> {
    CheckpointSession out;
    // A value that is not an object, or has no documents array, skips the scan and goes unchanged
    // to session_from_value, which judges it.
    auto documents = v.is_object() ? v.find("documents") : v.end();
    if (documents != v.end() && documents->is_array())
      for (std::size_t i = 0; i < documents->size(); ++i) {
        const auto& document = (*documents)[i];
        // Only a missing key counts. A savedMarkdown of null or of a wrong type is present, so it
        // is left for the record reader to judge.
        if (document.is_object() && !document.contains("savedMarkdown")) out.saved_left_out.push_back(i);
      }
    // The record requires the key: an empty text holds its place until the hub fills it.
    std::optional<std::decay_t<decltype(v)>> filled;
    // The value is copied only when something must be filled in, and the caller's payload stays
    // untouched. If documents 0 and 2 of three lack the key, saved_left_out is {0, 2} and just
    // those two get an empty text in the copy.
    if (!out.saved_left_out.empty()) {
      filled = v;
      for (std::size_t i : out.saved_left_out) (*filled)["documents"][i]["savedMarkdown"] = "";
    }
    auto session = session_from_value(filled ? *filled : v);
    if (!session) return std::unexpected(std::move(session.error()));
    out.session = std::move(*session);
    return out;
  };
  return read_required<CheckpointSession>(args, command, key, in_text_order(message, key, read));
}

ArgRead<Document> document_arg(const CommandPayload& args, std::string_view command, std::string_view key,
                               std::string_view message) {
  auto read = [](const auto& v) { return document_from_value(v); };
  return read_required<Document>(args, command, key, in_text_order(message, key, read));
}

ArgRead<Json> json_arg(const CommandPayload& args, std::string_view command, std::string_view key) {
  // Any JSON value passes, null included, and is returned as a copy, so the result does not depend
  // on the payload's lifetime. Only a missing key or a byte body fails.
  return read_required<Json>(args, command, key, [](const Json& v) -> ArgRead<Json> { return v; });
}

}  // namespace quorvane
