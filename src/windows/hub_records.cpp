/*
 * Turns the hub's answers into JSON by appending to a string the caller owns, so nested records
 * are written in place without temporary strings. Key names are spelled out here and differ from
 * the field names where those have underscores, as with activeId for active_id.
 */
#include "windows/hub_records.hpp"

#include "core/json_write.hpp"
#include "core/records_json.hpp"

namespace quorvane {

// A missing session is written as null rather than left out, so the reader finds both keys either
// way.
void serialize_session_epoch(std::string& out, const SessionEpoch& value) {
  out += "{\"session\":";
  if (value.session)
    serialize_session(out, *value.session);
  else
    out += "null";
  out += ",\"epoch\":";
  out += std::to_string(value.epoch);
  out += '}';
}

void serialize_window_summary(std::string& out, const WindowSummary& summary) {
  out += "{\"label\":";
  append_json_string(out, summary.label);
  out += ",\"number\":";
  out += std::to_string(summary.number);
  out += ",\"tabs\":";
  serialize_tab_infos(out, summary.tabs);
  out += ",\"activeId\":";
  append_json_string(out, summary.active_id);
  out += '}';
}

void serialize_window_summaries(std::string& out, const std::vector<WindowSummary>& summaries) {
  append_json_array(out, summaries, serialize_window_summary);
}

// Token 7 with a prompt needed gives {"token":7,"needsPrompt":true}; the token is a bare number,
// not a string.
void serialize_close_ticket(std::string& out, const CloseTicket& ticket) {
  out += "{\"token\":";
  out += std::to_string(ticket.token);
  out += ",\"needsPrompt\":";
  out += ticket.needs_prompt ? "true" : "false";
  out += '}';
}

// The session is written even when there is an error, because some saves may have succeeded before
// or after it.
void serialize_window_save_result(std::string& out, const WindowSaveResult& result) {
  out += "{\"session\":";
  serialize_session(out, result.session);
  out += ",\"error\":";
  append_json_nullable_string(out, result.error);
  out += '}';
}

void serialize_transfer_result(std::string& out, const TransferResult& result) {
  out += "{\"source\":";
  serialize_session_epoch(out, result.source);
  out += ",\"closeSource\":";
  out += result.close_source ? "true" : "false";
  out += '}';
}

}  // namespace quorvane
