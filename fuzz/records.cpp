// Stored record texts and parsed argument values: any bytes give a record or a
// failure text, and a record read back from its own JSON is the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/records_json.hpp"

namespace {

template <class Record, class Visit, class Serialize>
void round_trip(std::string_view text, Visit visit, Serialize serialize) {
  const auto first = visit(text);
  if (!first) {
    if (first.error().empty()) std::abort();
    return;
  }
  std::string written;
  serialize(written, *first);
  const auto again = visit(written);
  if (!again || !(*again == *first)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  round_trip<Document>(text, visit_document_json, serialize_document);
  round_trip<Session>(text, visit_session_json, serialize_session);
  round_trip<Layout>(text, visit_layout_json, serialize_layout);
  (void)deserialize_optional_layout(text);

  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_discarded()) {
    (void)document_from_value(value);
    (void)session_from_value(value);
    (void)layout_from_value(value);
    (void)tab_info_from_value(value);
  }
  return 0;
}
