#include "core/records_json.hpp"

#include <array>
#include <cstdint>
#include <limits>

#include "core/json_text_reader.hpp"
#include "core/json_write.hpp"
#include "core/read_failure.hpp"

namespace quorvane {

using Json = nlohmann::json;

// ---- writing

namespace {

void append_key(std::string& out, std::string_view key, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;  // keys are plain ASCII names
  out += "\":";
}

}  // namespace

void serialize_document(std::string& out, const Document& d) {
  out += '{';
  append_key(out, "id", true);
  append_json_string(out, d.id);
  append_key(out, "path");
  append_json_nullable_string(out, d.path);
  append_key(out, "name");
  append_json_string(out, d.name);
  append_key(out, "markdown");
  append_json_string(out, d.markdown);
  append_key(out, "savedMarkdown");
  append_json_string(out, d.saved_markdown);
  append_key(out, "encoding");
  append_json_string(out, d.encoding);
  append_key(out, "lineEnding");
  append_json_string(out, d.line_ending);
  append_key(out, "savedLineEnding");
  append_json_nullable_string(out, d.saved_line_ending);
  append_key(out, "diskRevision");
  append_json_nullable_string(out, d.disk_revision);
  out += '}';
}

void serialize_layout(std::string& out, const Layout& l) {
  out += '{';
  append_key(out, "x", true);
  out += std::to_string(l.x);
  append_key(out, "y");
  out += std::to_string(l.y);
  append_key(out, "width");
  out += std::to_string(l.width);
  append_key(out, "height");
  out += std::to_string(l.height);
  append_key(out, "maximized");
  out += l.maximized ? "true" : "false";
  out += '}';
}

void serialize_session(std::string& out, const Session& s) {
  out += '{';
  append_key(out, "documents", true);
  serialize_documents(out, s.documents);
  append_key(out, "activeId");
  append_json_string(out, s.active_id);
  append_key(out, "layout");
  if (s.layout)
    serialize_layout(out, *s.layout);
  else
    out += "null";
  out += '}';
}

void serialize_tab_info(std::string& out, const TabInfo& t) {
  out += '{';
  append_key(out, "id", true);
  append_json_string(out, t.id);
  append_key(out, "name");
  append_json_string(out, t.name);
  out += '}';
}

void serialize_save_document_result(std::string& out, const DocumentSaveResult& r) {
  out += '{';
  append_key(out, "document", true);
  serialize_document(out, r.document);
  append_key(out, "warning");
  append_json_nullable_string(out, r.warning);
  out += '}';
}

void serialize_launch_file_result(std::string& out, const LaunchFileResult& r) {
  out += '{';
  append_key(out, "document", true);
  if (r.document)
    serialize_document(out, *r.document);
  else
    out += "null";
  append_key(out, "error");
  append_json_nullable_string(out, r.error);
  out += '}';
}

void serialize_documents(std::string& out, const std::vector<Document>& documents) {
  append_json_array(out, documents, serialize_document);
}

void serialize_tab_infos(std::string& out, const std::vector<TabInfo>& tabs) {
  append_json_array(out, tabs, serialize_tab_info);
}

void serialize_launch_file_results(std::string& out, const std::vector<LaunchFileResult>& results) {
  append_json_array(out, results, serialize_launch_file_result);
}

// ---- the record shapes, shared by both readers

namespace {

struct FieldSpec {
  std::string_view key;
  bool required;
  bool array_default;  // may be missing at the end of the array form
};

struct DocumentFields {
  using Record = Document;
  static constexpr std::string_view expected = "struct Document";
  static constexpr std::string_view array_expected = "struct Document with 9 elements";
  static constexpr std::array<FieldSpec, 9> fields{{{"id", true, false},
                                                    {"path", false, false},
                                                    {"name", true, false},
                                                    {"markdown", true, false},
                                                    {"savedMarkdown", true, false},
                                                    {"encoding", true, false},
                                                    {"lineEnding", true, false},
                                                    {"savedLineEnding", false, true},
                                                    {"diskRevision", false, false}}};
  template <class In>
  static auto read(In& in, std::size_t index, Document& d) {
    switch (index) {
      case 1:
        return in.nullable_text(d.path);
      case 2:
        return in.text(d.name);
      case 3:
        return in.text(d.markdown);
      case 4:
        return in.text(d.saved_markdown);
      case 5:
        return in.text(d.encoding);
      case 6:
        return in.text(d.line_ending);
      case 7:
        return in.nullable_text(d.saved_line_ending);
      case 8:
        return in.nullable_text(d.disk_revision);
      default:
        return in.text(d.id);
    }
  }
};

struct LayoutFields {
  using Record = Layout;
  static constexpr std::string_view expected = "struct Layout";
  static constexpr std::string_view array_expected = "struct Layout with 5 elements";
  static constexpr std::array<FieldSpec, 5> fields{{{"x", true, false},
                                                    {"y", true, false},
                                                    {"width", true, false},
                                                    {"height", true, false},
                                                    {"maximized", true, false}}};
  template <class In>
  static auto read(In& in, std::size_t index, Layout& l) {
    switch (index) {
      case 1:
        return in.i32(l.y);
      case 2:
        return in.u32(l.width);
      case 3:
        return in.u32(l.height);
      case 4:
        return in.boolean(l.maximized);
      default:
        return in.i32(l.x);
    }
  }
};

struct SessionFields {
  using Record = Session;
  static constexpr std::string_view expected = "struct Session";
  static constexpr std::string_view array_expected = "struct Session with 3 elements";
  static constexpr std::array<FieldSpec, 3> fields{
      {{"documents", true, false}, {"activeId", true, false}, {"layout", false, true}}};
  template <class In>
  static auto read(In& in, std::size_t index, Session& s) {
    switch (index) {
      case 1:
        return in.text(s.active_id);
      case 2:
        return in.nullable_layout(s.layout);
      default:
        return in.documents(s.documents);
    }
  }
};

struct TabInfoFields {
  using Record = TabInfo;
  static constexpr std::string_view expected = "struct TabInfo";
  static constexpr std::string_view array_expected = "struct TabInfo with 2 elements";
  static constexpr std::array<FieldSpec, 2> fields{{{"id", true, false}, {"name", true, false}}};
  template <class In>
  static auto read(In& in, std::size_t index, TabInfo& t) {
    return index == 1 ? in.text(t.name) : in.text(t.id);
  }
};

template <class Fields>
std::optional<std::size_t> field_index(std::string_view key) {
  for (std::size_t i = 0; i < Fields::fields.size(); ++i)
    if (Fields::fields[i].key == key) return i;
  return std::nullopt;
}

template <class Fields>
std::optional<std::string_view> first_missing(const std::array<bool, Fields::fields.size()>& seen) {
  for (std::size_t i = 0; i < Fields::fields.size(); ++i)
    if (Fields::fields[i].required && !seen[i]) return Fields::fields[i].key;
  return std::nullopt;
}

template <class Int>
constexpr std::string_view int_name() {
  return std::numeric_limits<Int>::is_signed ? "i32" : "u32";
}

// ---- reading a parsed value

using ValueRead = std::expected<void, std::string>;

template <class Fields>
std::expected<typename Fields::Record, std::string> record_from_value(const Json& value);

struct ValueSource {
  const Json* value = nullptr;

  ValueRead text(std::string& out) const {
    if (!value->is_string()) return std::unexpected(invalid_type(found_value(*value), "a string"));
    out = value->get<std::string>();
    return {};
  }
  ValueRead nullable_text(std::optional<std::string>& out) const {
    if (value->is_null()) {
      out.reset();
      return {};
    }
    out.emplace();
    return text(*out);
  }
  template <class Int>
  ValueRead integer(Int& out) const {
    constexpr auto name = int_name<Int>();
    if (value->is_number_unsigned()) {
      auto n = value->get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
        return std::unexpected(invalid_value(found_unsigned(n), name));
      out = static_cast<Int>(n);
      return {};
    }
    if (value->is_number_integer()) {
      auto n = value->get<std::int64_t>();
      if (n < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
          n > static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
        return std::unexpected(invalid_value(found_integer(n), name));
      out = static_cast<Int>(n);
      return {};
    }
    return std::unexpected(invalid_type(found_value(*value), name));
  }
  ValueRead i32(std::int32_t& out) const { return integer(out); }
  ValueRead u32(std::uint32_t& out) const { return integer(out); }
  ValueRead boolean(bool& out) const {
    if (!value->is_boolean()) return std::unexpected(invalid_type(found_value(*value), "a boolean"));
    out = value->get<bool>();
    return {};
  }
  ValueRead documents(std::vector<Document>& out) const {
    if (!value->is_array()) return std::unexpected(invalid_type(found_value(*value), "a sequence"));
    out.clear();
    out.reserve(value->size());
    for (const auto& element : *value) {
      auto document = record_from_value<DocumentFields>(element);
      if (!document) return std::unexpected(std::move(document.error()));
      out.push_back(std::move(*document));
    }
    return {};
  }
  ValueRead nullable_layout(std::optional<Layout>& out) const {
    if (value->is_null()) {
      out.reset();
      return {};
    }
    auto layout = record_from_value<LayoutFields>(*value);
    if (!layout) return std::unexpected(std::move(layout.error()));
    out = *layout;
    return {};
  }
};

template <class Fields>
std::expected<typename Fields::Record, std::string> record_from_value(const Json& value) {
  typename Fields::Record record{};
  ValueSource in;
  constexpr std::size_t count = Fields::fields.size();
  if (value.is_object()) {
    std::array<bool, count> seen{};
    for (auto it = value.begin(); it != value.end(); ++it) {
      auto index = field_index<Fields>(it.key());
      if (!index) continue;
      in.value = &it.value();
      if (auto r = Fields::read(in, *index, record); !r) return std::unexpected(std::move(r.error()));
      seen[*index] = true;
    }
    if (auto key = first_missing<Fields>(seen)) return std::unexpected(missing_field(*key));
    return record;
  }
  if (value.is_array()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i >= value.size()) {
        if (Fields::fields[i].array_default) continue;
        return std::unexpected(invalid_length(i, Fields::array_expected));
      }
      in.value = &value[i];
      if (auto r = Fields::read(in, i, record); !r) return std::unexpected(std::move(r.error()));
    }
    if (value.size() > count) return std::unexpected(invalid_length(value.size(), "fewer elements in array"));
    return record;
  }
  return std::unexpected(invalid_type(found_value(value), Fields::expected));
}

// ---- reading stored text

template <class Fields>
TextRead<void> record_from_text(JsonTextReader& r, typename Fields::Record& record);

// The result of a container read whose closing bracket was then read too: the
// first fault wins, and a fault without a place gets the position after both.
TextRead<void> closed(JsonTextReader& r, TextRead<void> visited, TextRead<void> ended) {
  if (!visited) return std::unexpected(r.place(std::move(visited.error())));
  if (!ended) return std::unexpected(r.place(std::move(ended.error())));
  return {};
}

struct TextSource {
  JsonTextReader& r;

  TextRead<void> text(std::string& out) const { return r.read_string(out); }
  TextRead<void> nullable_text(std::optional<std::string>& out) const {
    auto null = r.take_null();
    if (!null) return std::unexpected(null.error());
    if (*null) {
      out.reset();
      return {};
    }
    out.emplace();
    return r.read_string(*out);
  }
  template <class Int>
  TextRead<void> integer(Int& out) const {
    constexpr auto name = int_name<Int>();
    auto n = r.read_number(name);
    if (!n) return std::unexpected(n.error());
    std::string fault;
    switch (n->kind) {
      case TextNumber::Kind::unsigned_integer:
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
        fault = invalid_type(n->found(), name);
        break;
    }
    return std::unexpected(r.place({std::move(fault), std::nullopt}));
  }
  TextRead<void> i32(std::int32_t& out) const { return integer(out); }
  TextRead<void> u32(std::uint32_t& out) const { return integer(out); }
  TextRead<void> boolean(bool& out) const { return r.read_bool(out); }
  TextRead<void> documents(std::vector<Document>& out) const {
    auto c = r.peek_past_whitespace();
    if (!c) return std::unexpected(r.fault_at_peek("EOF while parsing a value"));
    if (*c != '[') return std::unexpected(r.unexpected_value("a sequence"));
    if (auto e = r.enter(); !e) return e;
    r.eat();
    out.clear();
    auto visited = [&]() -> TextRead<void> {
      bool first = true;
      while (true) {
        auto more = r.next_element(first);
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
        Document document;
        if (auto d = record_from_text<DocumentFields>(r, document); !d) return d;
        out.push_back(std::move(document));
      }
    }();
    r.leave();
    auto ended = r.end_array();
    return closed(r, std::move(visited), std::move(ended));
  }
  TextRead<void> nullable_layout(std::optional<Layout>& out) const {
    auto null = r.take_null();
    if (!null) return std::unexpected(null.error());
    if (*null) {
      out.reset();
      return {};
    }
    out.emplace();
    return record_from_text<LayoutFields>(r, *out);
  }
};

template <class Fields>
TextRead<void> visit_object(JsonTextReader& r, typename Fields::Record& record) {
  TextSource in{r};
  std::array<bool, Fields::fields.size()> seen{};
  bool first = true;
  while (true) {
    auto key = r.next_key(first);
    if (!key) return std::unexpected(key.error());
    if (!*key) break;
    auto index = field_index<Fields>(**key);
    if (index && seen[*index]) return std::unexpected(TextFault{duplicate_field(**key), std::nullopt});
    if (auto colon = r.expect_colon(); !colon) return colon;
    if (!index) {
      if (auto skipped = r.skip_value(); !skipped) return skipped;
      continue;
    }
    if (auto read = Fields::read(in, *index, record); !read) return read;
    seen[*index] = true;
  }
  if (auto key = first_missing<Fields>(seen)) return std::unexpected(TextFault{missing_field(*key), std::nullopt});
  return {};
}

template <class Fields>
TextRead<void> visit_array(JsonTextReader& r, typename Fields::Record& record) {
  TextSource in{r};
  bool first = true;
  for (std::size_t i = 0; i < Fields::fields.size(); ++i) {
    auto more = r.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      if (Fields::fields[i].array_default) continue;
      return std::unexpected(TextFault{invalid_length(i, Fields::array_expected), std::nullopt});
    }
    if (auto read = Fields::read(in, i, record); !read) return read;
  }
  return {};
}

template <class Fields>
TextRead<void> record_from_text(JsonTextReader& r, typename Fields::Record& record) {
  auto c = r.peek_past_whitespace();
  if (!c) return std::unexpected(r.fault_at_peek("EOF while parsing a value"));
  if (*c != '{' && *c != '[') return std::unexpected(r.unexpected_value(Fields::expected));
  if (auto e = r.enter(); !e) return e;
  r.eat();
  auto visited = *c == '{' ? visit_object<Fields>(r, record) : visit_array<Fields>(r, record);
  r.leave();
  auto ended = *c == '{' ? r.end_object() : r.end_array();
  return closed(r, std::move(visited), std::move(ended));
}

template <class Fields>
std::expected<typename Fields::Record, std::string> record_from_stored_text(std::string_view text) {
  JsonTextReader r(text);
  typename Fields::Record record{};
  if (auto read = record_from_text<Fields>(r, record); !read) return std::unexpected(r.describe(read.error()));
  if (auto end = r.end_of_text(); !end) return std::unexpected(r.describe(end.error()));
  return record;
}

}  // namespace

std::expected<Document, std::string> document_from_value(const Json& value) {
  return record_from_value<DocumentFields>(value);
}
std::expected<Session, std::string> session_from_value(const Json& value) {
  return record_from_value<SessionFields>(value);
}
std::expected<Layout, std::string> layout_from_value(const Json& value) {
  return record_from_value<LayoutFields>(value);
}
std::expected<TabInfo, std::string> tab_info_from_value(const Json& value) {
  return record_from_value<TabInfoFields>(value);
}

std::expected<Document, std::string> visit_document_json(std::string_view text) {
  return record_from_stored_text<DocumentFields>(text);
}
std::expected<Session, std::string> visit_session_json(std::string_view text) {
  return record_from_stored_text<SessionFields>(text);
}
std::expected<Layout, std::string> visit_layout_json(std::string_view text) {
  return record_from_stored_text<LayoutFields>(text);
}

std::expected<std::optional<Layout>, std::string> deserialize_optional_layout(std::string_view text) {
  JsonTextReader r(text);
  std::optional<Layout> layout;
  if (auto read = TextSource{r}.nullable_layout(layout); !read) return std::unexpected(r.describe(read.error()));
  if (auto end = r.end_of_text(); !end) return std::unexpected(r.describe(end.error()));
  return layout;
}

}  // namespace quorvane
