#pragma once

#include <memory>

#include "platform/spell_checker.hpp"

namespace quorvane::platform {

// The spell checker over Enchant-2 and its installed (Hunspell) dictionaries.
// Tags are written "en-US" and match a dictionary "en_US" exactly, never by fallback;
// a dictionary that only links to another installed one is not listed. One broker and
// the dictionaries it loaded serve every call; calls from several threads take turns.
std::unique_ptr<SpellingPlatform> make_enchant_spell_checker();

}  // namespace quorvane::platform
