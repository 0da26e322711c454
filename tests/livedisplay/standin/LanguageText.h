#pragma once
// Stand-in for the terminal's language-file reader while it is not in the tree.
#include <QString>
#include <cstddef>
#include <string>

std::string ReadLanguageText(const char* section, const char* key, const char* defaultText,
                             size_t size = 200);
QString LanguageText(const char* section, const char* key, const char* defaultText,
                     size_t size = 200);
