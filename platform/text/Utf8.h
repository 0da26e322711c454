#pragma once
// UTF-8 helpers for the text limits the programs apply: limits count characters, and a cut never
// splits a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Number of characters (code points; a stray continuation or invalid byte counts as one).
size_t Utf8Length(std::string_view text);

// The longest prefix of at most maxChars characters and at most maxBytes bytes that ends on a
// character boundary.
std::string Utf8Prefix(std::string_view text, size_t maxChars, size_t maxBytes = std::string::npos);

}  // namespace plat
