#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records.hpp"

namespace quorvane {

// A window's session with the epoch it belongs to.
struct SessionEpoch {
  std::optional<Session> session;
  std::uint64_t epoch = 0;

  bool operator==(const SessionEpoch&) const = default;
};

// One window as every page sees it.
struct WindowSummary {
  std::string label;
  std::uint64_t number = 0;
  std::vector<TabInfo> tabs;
  std::string active_id;

  bool operator==(const WindowSummary&) const = default;
};

// The answer of "begin_window_close".
struct CloseTicket {
  std::uint64_t token = 0;
  bool needs_prompt = false;

  bool operator==(const CloseTicket&) const = default;
};

// The answer of "save_window_documents": the session after the saves and the
// first failure, if any, as "<name>: <text>".
struct WindowSaveResult {
  Session session;
  std::optional<std::string> error;
};

// The answer of "transfer_tabs".
struct TransferResult {
  SessionEpoch source;
  bool close_source = false;
};

// Compact JSON, keys in the record's order, every key written.
void serialize_session_epoch(std::string& out, const SessionEpoch& value);
void serialize_window_summary(std::string& out, const WindowSummary& summary);
void serialize_window_summaries(std::string& out, const std::vector<WindowSummary>& summaries);
void serialize_close_ticket(std::string& out, const CloseTicket& ticket);
void serialize_window_save_result(std::string& out, const WindowSaveResult& result);
void serialize_transfer_result(std::string& out, const TransferResult& result);

}  // namespace quorvane
