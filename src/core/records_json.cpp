/*
 * Writes records as compact JSON and reads them back, either from parsed values or straight from
 * text, driven by one table per record. The table pairs keys with members, and its order sets the
 * written key order, the positions in the array form and which missing key is named first. Values
 * are read by record_from_value with ValueSource, text by record_from_text with TextSource. Both
 * sources offer the same set of read overloads, so read_field can pick one by the member's type,
 * and nested records come back through the same functions. A read ends at its first fault.
 */
#include "core/records_json.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>

#include "core/json_text_reader.hpp"
#include "core/json_write.hpp"
#include "core/read_failure.hpp"

namespace quorvane {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// ---- the record shapes: one table per record, in the order of its keys

namespace {

// One member of a record and the key it is written and read under. An
// optional member is not required; `array_default` lets the array form end
// before it.
template <class Record, class Member>
struct Field {
  // The view does not own its text. The tables pass string literals, which live as long as the
  // program.
  std::string_view key;
  // The member's type selects the read and write overloads, so changing a type in the record
  // changes the accepted and written JSON without an edit here.
  Member Record::*member;
  bool array_default = false;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member, bool array_default = false) {
  return {key, member, array_default};
}

// Left undefined on purpose of the Shaped check: a type without a specialization has no `fields`
// and is not treated as a record.
template <class Record>
struct Shape;

template <>
struct Shape<Document> {
  static constexpr std::string_view expected = "struct Document";
  // Reordering these entries changes the written text and the meaning of every position in the
  // array form, so data already stored as arrays would be read into other members.
  static constexpr auto fields = std::tuple{field("id", &Document::id),
                                            field("path", &Document::path),
                                            field("name", &Document::name),
                                            field("markdown", &Document::markdown),
                                            field("savedMarkdown", &Document::saved_markdown),
                                            field("encoding", &Document::encoding),
                                            field("lineEnding", &Document::line_ending),
                                            field("savedLineEnding", &Document::saved_line_ending, true),
                                            field("diskRevision", &Document::disk_revision)};
};

template <>
struct Shape<Layout> {
  static constexpr std::string_view expected = "struct Layout";
  // The default values in the struct do not make a key optional. Only std::optional members may be
  // absent, so an object without `maximized` is refused.
  static constexpr auto fields = std::tuple{field("x", &Layout::x), field("y", &Layout::y),
                                            field("width", &Layout::width), field("height", &Layout::height),
                                            field("maximized", &Layout::maximized)};
};

template <>
struct Shape<Session> {
  static constexpr std::string_view expected = "struct Session";
  // The flag on `layout` lets a two-element array pass: [[],"a"] gives no documents, the active id
  // "a" and no layout.
  static constexpr auto fields = std::tuple{field("documents", &Session::documents),
                                            field("activeId", &Session::active_id),
                                            field("layout", &Session::layout, true)};
};

template <>
struct Shape<TabInfo> {
  static constexpr std::string_view expected = "struct TabInfo";
  static constexpr auto fields = std::tuple{field("id", &TabInfo::id), field("name", &TabInfo::name)};
};

// Written only.
template <>
struct Shape<DocumentSaveResult> {
  // There is no `expected` text here, so instantiating one of the readers for this record does not
  // compile.
  static constexpr auto fields =
      std::tuple{field("document", &DocumentSaveResult::document), field("warning", &DocumentSaveResult::warning)};
};

template <>
struct Shape<LaunchFileResult> {
  static constexpr auto fields =
      std::tuple{field("document", &LaunchFileResult::document), field("error", &LaunchFileResult::error)};
};

// Keeps the record overloads of read and write_value apart from those for strings, numbers,
// optionals and vectors.
template <class T>
concept Shaped = requires { Shape<T>::fields; };

template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

template <class Record>
constexpr std::size_t field_count = std::tuple_size_v<std::decay_t<decltype(Shape<Record>::fields)>>;

// Calls `visit(field)` for each field in table order.
template <class Record, class Visit>
void for_each_field(Visit&& visit) {
  // The comma fold runs left to right, which is what makes table order dependable. The fields have
  // different types, so `visit` has to be a generic callable.
  std::apply([&](const auto&... f) { (visit(f), ...); }, Shape<Record>::fields);
}

// Calls `visit(field)` for the field at `index` and answers its result.
template <class Record, class Result, class Visit>
Result with_field(std::size_t index, Visit&& visit) {
  // An index past the table would return this default, which for a read result means success with
  // nothing read. Callers therefore pass an index from field_index or from a loop bounded by
  // field_count.
  Result result{};
  std::size_t i = 0;
  for_each_field<Record>([&](const auto& f) {
    // Only one field is visited at run time, but `visit` is compiled for each of them, so it has
    // to be valid for each member type in the table.
    if (i++ == index) result = visit(f);
  });
  return result;
}

template <class Record>
std::optional<std::size_t> field_index(std::string_view key) {
  std::optional<std::size_t> found;
  std::size_t i = 0;
  for_each_field<Record>([&](const auto& f) {
    // The comparison is exact, including case. An unknown key leaves the result empty, and the
    // object readers then skip its value.
    if (!found && f.key == key) found = i;
    ++i;
  });
  return found;
}

template <class Record>
bool array_default(std::size_t index) {
  return with_field<Record, bool>(index, [](const auto& f) { return f.array_default; });
}

template <class Record>
std::optional<std::string_view> first_missing(const std::array<bool, field_count<Record>>& seen) {
  std::optional<std::string_view> missing;
  std::size_t i = 0;
  for_each_field<Record>([&](const auto& f) {
    using Member = std::remove_cvref_t<decltype(std::declval<Record&>().*(f.member))>;
    // The first gap in table order is kept, whatever the order of the input: a TabInfo from {} is
    // reported as missing `id`, not `name`. Optional members are passed over and keep their empty
    // value.
    if (!missing && !is_optional<Member> && !seen[i]) missing = f.key;
    ++i;
  });
  return missing;
}

template <class Record>
const std::string& array_expected() {
  // Built once per record type and then shared, for example "struct Layout with 5 elements".
  static const std::string text =
      std::string(Shape<Record>::expected) + " with " + std::to_string(field_count<Record>) + " elements";
  return text;
}

// ---- writing

void write_value(std::string& out, const std::string& text) { append_json_string(out, text); }
void write_value(std::string& out, std::int32_t n) { out += std::to_string(n); }
void write_value(std::string& out, std::uint32_t n) { out += std::to_string(n); }
// An exact match for bool members, which would otherwise convert to an integer and be written as 1
// or 0.
void write_value(std::string& out, bool b) { out += b ? "true" : "false"; }

// Declared ahead because the optional and vector writers below call it for their contents, and
// lookup there would not find a definition that comes later.
template <Shaped Record>
void write_value(std::string& out, const Record& record);

template <class T>
void write_value(std::string& out, const std::optional<T>& value) {
  // An empty string held by the optional is still written as "", so absent and empty remain
  // distinct after a round trip.
  if (value)
    write_value(out, *value);
  else
    out += "null";
}

template <class T>
void write_value(std::string& out, const std::vector<T>& items) {
  // The lambda is needed because write_value is a set of overloads, which cannot be passed by name
  // as one callable.
  append_json_array(out, items, [](std::string& o, const T& item) { write_value(o, item); });
}

template <Shaped Record>
void write_value(std::string& out, const Record& record) {
  out += '{';
  bool first = true;
  // A TabInfo with id "a" and name "b" becomes {"id":"a","name":"b"}. Absent optionals are written
  // too, so the set of keys is the same for each value of a record.
  for_each_field<Record>([&](const auto& f) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += f.key;  // keys are plain ASCII names
    out += "\":";
    write_value(out, record.*(f.member));
  });
  out += '}';
}

}  // namespace

void serialize_document(std::string& out, const Document& d) { write_value(out, d); }
void serialize_layout(std::string& out, const Layout& l) { write_value(out, l); }
void serialize_session(std::string& out, const Session& s) { write_value(out, s); }
void serialize_tab_info(std::string& out, const TabInfo& t) { write_value(out, t); }
void serialize_save_document_result(std::string& out, const DocumentSaveResult& r) { write_value(out, r); }
void serialize_launch_file_result(std::string& out, const LaunchFileResult& r) { write_value(out, r); }
void serialize_documents(std::string& out, const std::vector<Document>& documents) { write_value(out, documents); }
void serialize_tab_infos(std::string& out, const std::vector<TabInfo>& tabs) { write_value(out, tabs); }
void serialize_launch_file_results(std::string& out, const std::vector<LaunchFileResult>& results) {
  write_value(out, results);
}

namespace {

template <class Int>
constexpr std::string_view int_name() {
  // Tells only signed from unsigned, which is enough because the integer readers admit just the
  // two 32-bit types.
  return std::numeric_limits<Int>::is_signed ? "i32" : "u32";
}

// ---- reading a parsed value

using ValueRead = std::expected<void, std::string>;

// Over either kind of parsed value: sorted keys, or keys in the order written.
template <class Record, class JsonValue>
std::expected<Record, std::string> record_from_value(const JsonValue& value);

// Points at one element of a parsed value and converts it to the member's type. It owns nothing,
// so the parsed value has to outlive it.
template <class JsonValue>
struct ValueSource {
  // Must be set before each read; the overloads use it without a null check.
  const JsonValue* value = nullptr;

  ValueRead read(std::string& out) const {
    if (!value->is_string()) return std::unexpected(invalid_type(found_value(*value), "a string"));
    out = value->template get<std::string>();
    return {};
  }
  template <class Int>
    requires std::same_as<Int, std::int32_t> || std::same_as<Int, std::uint32_t>
  ValueRead read(Int& out) const {
    constexpr auto name = int_name<Int>();
    // Unsigned has to be tested first: is_number_integer is also true for unsigned values, and
    // reading a huge one as signed would turn it negative.
    if (value->is_number_unsigned()) {
      auto n = value->template get<std::uint64_t>();
      // Compared in 64 bits, before narrowing. For an i32, 2147483648 is one too many and fails as
      // an invalid value instead of wrapping.
      if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
        return std::unexpected(invalid_value(found_unsigned(n), name));
      out = static_cast<Int>(n);
      return {};
    }
    if (value->is_number_integer()) {
      auto n = value->template get<std::int64_t>();
      // Both limits of i32 and u32 fit in 64 signed bits, so this comparison is exact. A width of
      // -1 gives "invalid value: integer `-1`, expected u32".
      if (n < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
          n > static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
        return std::unexpected(invalid_value(found_integer(n), name));
      out = static_cast<Int>(n);
      return {};
    }
    // Floating-point values end here even when whole: 600.0 is a wrong type, not a wrong value.
    return std::unexpected(invalid_type(found_value(*value), name));
  }
  ValueRead read(bool& out) const {
    if (!value->is_boolean()) return std::unexpected(invalid_type(found_value(*value), "a boolean"));
    out = value->template get<bool>();
    return {};
  }
  template <Shaped Record>
  ValueRead read(Record& out) const {
    // Read into a separate record and moved over only on success, so a failed nested record leaves
    // `out` as it was.
    auto record = record_from_value<Record>(*value);
    if (!record) return std::unexpected(std::move(record.error()));
    out = std::move(*record);
    return {};
  }
  template <class T>
  ValueRead read(std::optional<T>& out) const {
    if (value->is_null()) {
      out.reset();
      return {};
    }
    // The contained value is created first and then filled. After a failure the optional holds a
    // default or partly read value, which does not matter because the enclosing record is dropped.
    return read(out.emplace());
  }
  template <Shaped Record>
  ValueRead read(std::vector<Record>& out) const {
    if (!value->is_array()) return std::unexpected(invalid_type(found_value(*value), "a sequence"));
    out.clear();
    out.reserve(value->size());
    for (const auto& element : *value) {
      // A failing element ends the whole list, and its text is passed on as it is, without the
      // element's position.
      auto record = record_from_value<Record>(element);
      if (!record) return std::unexpected(std::move(record.error()));
      out.push_back(std::move(*record));
    }
    return {};
  }
};

// Reads the value of the field at `index` into its member.
template <class Record, class Source>
auto read_field(const Source& in, std::size_t index, Record& record) {
  using Result = decltype(in.read(std::declval<std::string&>()));
  // The lambda compiles to a different read overload for each member type. Result is taken from
  // the string overload because the two sources return different error types.
  return with_field<Record, Result>(index, [&](const auto& f) { return in.read(record.*(f.member)); });
}

template <class Record, class JsonValue>
std::expected<Record, std::string> record_from_value(const JsonValue& value) {
  Record record{};
  ValueSource<JsonValue> in;
  constexpr std::size_t count = field_count<Record>;
  if (value.is_object()) {
    std::array<bool, count> seen{};
    // The container's key order decides which of several faults is reported: sorted for json, as
    // written for ordered_json.
    for (auto it = value.begin(); it != value.end(); ++it) {
      auto index = field_index<Record>(it.key());
      // The value of an unknown key is not looked at, so it may have any type.
      if (!index) continue;
      in.value = &it.value();
      if (auto r = read_field(in, *index, record); !r) return std::unexpected(std::move(r.error()));
      seen[*index] = true;
    }
    // Missing keys are looked for only after the present ones were read. For a TabInfo, {"id":5}
    // therefore reports the wrong type of `id` and not the missing `name`.
    if (auto key = first_missing<Record>(seen)) return std::unexpected(missing_field(*key));
    return record;
  }
  if (value.is_array()) {
    for (std::size_t i = 0; i < count; ++i) {
      // A short array is accepted only if the fields left over are marked array_default. ["a"]
      // read as a TabInfo stops at position 1 with "invalid length 1, expected struct TabInfo with
      // 2 elements".
      if (i >= value.size()) {
        if (array_default<Record>(i)) continue;
        return std::unexpected(invalid_length(i, array_expected<Record>()));
      }
      in.value = &value[i];
      if (auto r = read_field(in, i, record); !r) return std::unexpected(std::move(r.error()));
    }
    // Surplus elements are checked last, so a fault in one of the expected elements is reported
    // before the excess length.
    if (value.size() > count) return std::unexpected(invalid_length(value.size(), "fewer elements in array"));
    return record;
  }
  return std::unexpected(invalid_type(found_value(value), Shape<Record>::expected));
}

// ---- reading stored text

template <class Record>
TextRead<void> record_from_text(JsonTextReader& r, Record& record);

// The result of a container read whose closing bracket was then read too: the
// first fault wins, and a fault without a place gets the position after both.
TextRead<void> closed(JsonTextReader& r, TextRead<void> visited, TextRead<void> ended) {
  if (!visited) return std::unexpected(r.place(std::move(visited.error())));
  if (!ended) return std::unexpected(r.place(std::move(ended.error())));
  return {};
}

// Reads from the reader's current position and moves it forward, so calls have to follow the order
// of the text. It holds only a reference, and nested reads share the same reader.
struct TextSource {
  JsonTextReader& r;

  TextRead<void> read(std::string& out) const { return r.read_string(out); }
  template <class Int>
    requires std::same_as<Int, std::int32_t> || std::same_as<Int, std::uint32_t>
  TextRead<void> read(Int& out) const {
    constexpr auto name = int_name<Int>();
    auto n = r.read_number(name);
    if (!n) return std::unexpected(n.error());
    std::string fault;
    switch (n->kind) {
      case TextNumber::Kind::unsigned_integer:
        // The same range rules as for parsed values: compared in 64 bits first, narrowed only when
        // the number fits.
        if (n->u <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
          out = static_cast<Int>(n->u);
          return {};
        }
        fault = invalid_value(n->found(), name);
        break;
      case TextNumber::Kind::signed_integer:
        if (n->i >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
            n->i <= static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
          out = static_cast<Int>(n->i);
          return {};
        }
        fault = invalid_value(n->found(), name);
        break;
      case TextNumber::Kind::floating:
        // A number of floating kind is refused as a wrong type whatever its value.
        fault = invalid_type(n->found(), name);
        break;
    }
    // The position is attached here, while the reader still stands at this number and not at later
    // text.
    return std::unexpected(r.place({std::move(fault), std::nullopt}));
  }
  TextRead<void> read(bool& out) const { return r.read_bool(out); }
  template <Shaped Record>
  TextRead<void> read(Record& out) const {
    return record_from_text(r, out);
  }
  template <class T>
  TextRead<void> read(std::optional<T>& out) const {
    // Three outcomes: a fault while looking for null, a null that was taken, or some other value,
    // which is then read as the contained type.
    auto null = r.take_null();
    if (!null) return std::unexpected(null.error());
    if (*null) {
      out.reset();
      return {};
    }
    return read(out.emplace());
  }
  template <Shaped Record>
  TextRead<void> read(std::vector<Record>& out) const {
    auto c = r.peek_past_whitespace();
    if (!c) return std::unexpected(r.fault_at_peek("EOF while parsing a value"));
    if (*c != '[') return std::unexpected(r.unexpected_value("a sequence"));
    // A failed enter returns at once. After a successful one, control reaches leave below even if
    // an element fails, so the two calls stay paired.
    if (auto e = r.enter(); !e) return e;
    // The bracket was only peeked at until now and has to be consumed before the first element.
    r.eat();
    out.clear();
    // Wrapped in a lambda so that a fault can return early from the loop and still pass through
    // leave and end_array.
    auto visited = [&]() -> TextRead<void> {
      bool first = true;
      while (true) {
        auto more = r.next_element(first);
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
        // The element is built in place at the back of the list. If it fails, it stays there half
        // read, and the caller has to discard the list.
        if (auto read = record_from_text(r, out.emplace_back()); !read) return read;
      }
    }();
    r.leave();
    // Called after a failed visit as well. Its own fault counts only if the elements were fine,
    // but it may move the reader and so affect the position that closed attaches.
    auto ended = r.end_array();
    return closed(r, std::move(visited), std::move(ended));
  }
};

template <class Record>
TextRead<void> visit_object(JsonTextReader& r, Record& record) {
  TextSource in{r};
  std::array<bool, field_count<Record>> seen{};
  bool first = true;
  while (true) {
    auto key = r.next_key(first);
    if (!key) return std::unexpected(key.error());
    if (!*key) break;
    auto index = field_index<Record>(**key);
    // Only known keys are checked, so a repeated unknown key is skipped each time. The test comes
    // before the colon and the value, so the second value is not read at all.
    if (index && seen[*index]) return std::unexpected(TextFault{duplicate_field(**key), std::nullopt});
    if (auto colon = r.expect_colon(); !colon) return colon;
    if (!index) {
      // The value has to be consumed to reach the next key, and a fault found while skipping it
      // still fails the read.
      if (auto skipped = r.skip_value(); !skipped) return skipped;
      continue;
    }
    if (auto read = read_field(in, *index, record); !read) return read;
    seen[*index] = true;
  }
  // No place is given here; closed adds it once the closing bracket has been tried.
  if (auto key = first_missing<Record>(seen)) return std::unexpected(TextFault{missing_field(*key), std::nullopt});
  return {};
}

template <class Record>
TextRead<void> visit_array(JsonTextReader& r, Record& record) {
  TextSource in{r};
  bool first = true;
  // Stops after the last field without looking for more elements. What follows is left to
  // end_array, which record_from_text calls next.
  for (std::size_t i = 0; i < field_count<Record>; ++i) {
    auto more = r.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      // The loop goes on after the end of the array so that each remaining field is checked for
      // its own flag.
      if (array_default<Record>(i)) continue;
      return std::unexpected(TextFault{invalid_length(i, array_expected<Record>()), std::nullopt});
    }
    if (auto read = read_field(in, i, record); !read) return read;
  }
  return {};
}

template <class Record>
TextRead<void> record_from_text(JsonTextReader& r, Record& record) {
  auto c = r.peek_past_whitespace();
  if (!c) return std::unexpected(r.fault_at_peek("EOF while parsing a value"));
  // The opening character is still unread here, so unexpected_value can examine the offending
  // value from its start.
  if (*c != '{' && *c != '[') return std::unexpected(r.unexpected_value(Shape<Record>::expected));
  if (auto e = r.enter(); !e) return e;
  r.eat();
  // The character seen at the start chooses both the visitor and, below, the matching end call, so
  // the two cannot disagree.
  auto visited = *c == '{' ? visit_object(r, record) : visit_array(r, record);
  // Has to run before the result is examined, or a failed record would leave its enter unmatched.
  r.leave();
  auto ended = *c == '{' ? r.end_object() : r.end_array();
  return closed(r, std::move(visited), std::move(ended));
}

template <class Record>
std::expected<Record, std::string> record_from_stored_text(std::string_view text) {
  JsonTextReader r(text);
  Record record{};
  // Faults carry a message and an optional place until this point; describe turns them into the
  // final text while the reader still exists.
  if (auto read = record_from_text(r, record); !read) return std::unexpected(r.describe(read.error()));
  // A complete record followed by further text is a failure, and the record already read is not
  // returned.
  if (auto end = r.end_of_text(); !end) return std::unexpected(r.describe(end.error()));
  return record;
}

}  // namespace

std::expected<Document, std::string> document_from_value(const Json& value) { return record_from_value<Document>(value); }
std::expected<Session, std::string> session_from_value(const Json& value) { return record_from_value<Session>(value); }
std::expected<Layout, std::string> layout_from_value(const Json& value) { return record_from_value<Layout>(value); }
std::expected<TabInfo, std::string> tab_info_from_value(const Json& value) { return record_from_value<TabInfo>(value); }
std::expected<Document, std::string> document_from_value(const OrderedJson& value) {
  return record_from_value<Document>(value);
}
std::expected<Session, std::string> session_from_value(const OrderedJson& value) {
  return record_from_value<Session>(value);
}
std::expected<TabInfo, std::string> tab_info_from_value(const OrderedJson& value) {
  return record_from_value<TabInfo>(value);
}

std::expected<Document, std::string> visit_document_json(std::string_view text) {
  return record_from_stored_text<Document>(text);
}
std::expected<Session, std::string> visit_session_json(std::string_view text) {
  return record_from_stored_text<Session>(text);
}
std::expected<Layout, std::string> visit_layout_json(std::string_view text) {
  return record_from_stored_text<Layout>(text);
}

std::expected<std::optional<Layout>, std::string> deserialize_optional_layout(std::string_view text) {
  JsonTextReader r(text);
  std::optional<Layout> layout;
  // Two levels of result: a failure is the error text, while the text null succeeds with an empty
  // optional. Callers have to test both before using a Layout.
  if (auto read = TextSource{r}.read(layout); !read) return std::unexpected(r.describe(read.error()));
  if (auto end = r.end_of_text(); !end) return std::unexpected(r.describe(end.error()));
  return layout;
}

}  // namespace quorvane
