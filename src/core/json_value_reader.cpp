/*
 * Builds a whole nlohmann value by recursive descent, choosing the branch from the next byte and
 * leaving the lexing to the pull reader. Arrays and objects call back into the same function for
 * their members, while the reader carries the position and remaining depth through the recursion.
 * The first fault is handed up unchanged and the partly built value is dropped. Text after the
 * value is left alone, so a caller that expects just one value must check with end_of_text.
 */
#include "core/json_value_reader.hpp"

namespace quorvane {

using Json = nlohmann::json;

TextRead<Json> read_json_value(JsonTextReader& r) {
  auto c = r.peek_past_whitespace();
  if (!c) return std::unexpected(r.fault_at_peek("EOF while parsing a value"));
  switch (*c) {
    case 'n': {
      auto null = r.take_null();
      if (!null) return std::unexpected(null.error());
      return Json(nullptr);
    }
    case 't':
    case 'f': {
      bool value = false;
      if (auto b = r.read_bool(value); !b) return std::unexpected(b.error());
      return Json(value);
    }
    case '"': {
      std::string value;
      if (auto s = r.read_string(value); !s) return std::unexpected(s.error());
      return Json(std::move(value));
    }
    case '[': {
      // Must come before the bracket is eaten, so that a nesting fault points at the bracket; it
      // also bounds the recursion below.
      if (auto entered = r.enter(); !entered) return std::unexpected(entered.error());
      r.eat();
      Json array = Json::array();
      bool first = true;
      while (true) {
        auto more = r.next_element(first);
        if (!more) return std::unexpected(more.error());
        // The closing bracket is still unread here and is consumed by end_array.
        if (!*more) break;
        auto element = read_json_value(r);
        if (!element) return element;
        array.push_back(std::move(*element));
      }
      r.leave();
      if (auto end = r.end_array(); !end) return std::unexpected(end.error());
      return array;
    }
    case '{': {
      if (auto entered = r.enter(); !entered) return std::unexpected(entered.error());
      r.eat();
      Json object = Json::object();
      bool first = true;
      while (true) {
        auto key = r.next_key(first);
        if (!key) return std::unexpected(key.error());
        if (!*key) break;
        if (auto colon = r.expect_colon(); !colon) return std::unexpected(colon.error());
        auto member = read_json_value(r);
        if (!member) return member;
        // Assignment through the index replaces an earlier member: {"a":1,"a":2} ends with 2.
        object[std::move(**key)] = std::move(*member);
      }
      r.leave();
      if (auto end = r.end_object(); !end) return std::unexpected(end.error());
      return object;
    }
    default:
      break;
  }
  // Bytes that start no JSON value also arrive here, and read_number turns them into a fault.
  auto number = r.read_number("a value");
  if (!number) return std::unexpected(number.error());
  // Keeps the number kind as written, so 5 is stored unsigned, -5 signed and 5.0 as a double.
  switch (number->kind) {
    case TextNumber::Kind::unsigned_integer:
      return Json(number->u);
    case TextNumber::Kind::signed_integer:
      return Json(number->i);
    case TextNumber::Kind::floating:
      break;
  }
  return Json(number->f);
}

}  // namespace quorvane
