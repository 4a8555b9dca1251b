#pragma once

#include <nlohmann/json.hpp>

#include "core/json_text_reader.hpp"

namespace quorvane {

// One JSON value read with the shared pull reader into nlohmann's form: the
// reader's fault wording and positions, the nesting limit it was made with, and
// a string's runs between escapes copied whole (nlohmann's parser goes byte by
// byte). Of a key given twice the last one counts, as with nlohmann's parser.
TextRead<nlohmann::json> read_json_value(JsonTextReader& reader);

}  // namespace quorvane
