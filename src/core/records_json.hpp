#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.hpp"

namespace quorvane {

// Writers: append the record as compact JSON, keys in the record's order, an
// absent optional written as null. Writing cannot fail.
void serialize_document(std::string& out, const Document& document);
void serialize_session(std::string& out, const Session& session);
void serialize_layout(std::string& out, const Layout& layout);
void serialize_tab_info(std::string& out, const TabInfo& tab);
void serialize_save_document_result(std::string& out, const DocumentSaveResult& result);
void serialize_launch_file_result(std::string& out, const LaunchFileResult& result);

// Arrays of records: the record texts, comma-separated, in brackets.
void serialize_documents(std::string& out, const std::vector<Document>& documents);
void serialize_tab_infos(std::string& out, const std::vector<TabInfo>& tabs);
void serialize_launch_file_results(std::string& out, const std::vector<LaunchFileResult>& results);

// Readers of a parsed value (command arguments). Keys in any order, unknown
// keys skipped, the array form accepted; the first fault is the failure text.
std::expected<Document, std::string> document_from_value(const nlohmann::json& value);
std::expected<Session, std::string> session_from_value(const nlohmann::json& value);
std::expected<Layout, std::string> layout_from_value(const nlohmann::json& value);
std::expected<TabInfo, std::string> tab_info_from_value(const nlohmann::json& value);
// The same over a value whose objects keep their keys in the order written,
// so that the first fault named is the first in the text.
std::expected<Document, std::string> document_from_value(const nlohmann::ordered_json& value);
std::expected<Session, std::string> session_from_value(const nlohmann::ordered_json& value);
std::expected<TabInfo, std::string> tab_info_from_value(const nlohmann::ordered_json& value);

// Readers of stored JSON text: the same records and texts, plus duplicate keys,
// syntax and trailing text, each failure ending " at line <l> column <c>".
std::expected<Document, std::string> visit_document_json(std::string_view text);
std::expected<Session, std::string> visit_session_json(std::string_view text);
std::expected<Layout, std::string> visit_layout_json(std::string_view text);
// A stored `layout` value: the literal null is no layout, anything else a Layout.
std::expected<std::optional<Layout>, std::string> deserialize_optional_layout(std::string_view text);

}  // namespace quorvane
