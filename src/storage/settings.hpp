#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvane {

class Store;

namespace platform {
class Shell;
}

inline constexpr const char* kAppearanceEvent = "quorvane-appearance";

// The only member names a patch may carry, compared exactly.
inline constexpr std::array<std::string_view, 18> kAppearanceSettingNames = {
    "zoom",        "theme",       "fontSize",     "wordWrap",       "fontStyle",      "statusBar",
    "printPage",   "fontFamily",  "spellcheck",   "dictionary",     "lineNumbers",    "autocorrect",
    "corrections", "outlineDock", "outlineWidth", "spellLanguages", "outlineVisible", "outlineWordWrap",
};

// The stored appearance value, whatever its type; {} without a row.
std::expected<nlohmann::json, std::string> load_appearance(Store& store);

// Merges the patch's members (one level deep) into the stored object under one
// hold of the store's lock, stores the result and, once the lock is released,
// sends it to every window. Answers the merged object.
std::expected<nlohmann::json, std::string> save_appearance(platform::Shell& shell, Store& store,
                                                           const nlohmann::json& patch);

// The stored search options, null without a row. The host never looks inside them.
std::expected<nlohmann::json, std::string> load_search_settings(Store& store);
std::expected<void, std::string> save_search_settings(Store& store, const nlohmann::json& settings);

}  // namespace quorvane
