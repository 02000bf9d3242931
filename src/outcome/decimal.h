#pragma once
// Saved counters (level index, keys) are stored as decimal text; this reads them back.
#include <cstdint>
#include <optional>
#include <string_view>

// A signed decimal 32-bit integer with an optional sign and surrounding white space; nullopt for empty
// text, anything else, or a value outside the 32-bit range.
std::optional<int32_t> ParseDecimalInt32(std::string_view text);
