#pragma once

#include <memory>

#include "platform/spell_checker.hpp"

namespace quorvane::platform {

// The spell checker over Enchant-2 and its installed (Hunspell) dictionaries.
// Tags are written "en-US" and match a dictionary "en_US" exactly, never by fallback.
std::unique_ptr<SpellingPlatform> make_enchant_spell_checker();

}  // namespace quorvane::platform
