#pragma once

// Windows hands a program one UTF-16 command line, which the program splits itself; the
// application wants a list of UTF-8 texts. Plain Win32, so scripts/check-windows builds and
// tests it without the toolkit.

#include <string>
#include <string_view>
#include <vector>

namespace yarlo::win {

// UTF-8 form of a UTF-16 text; empty when the text is not valid UTF-16 (an unpaired surrogate),
// since a text with a replacement character in it would reach the application as another value.
std::string toUtf8(std::wstring_view text);

// The arguments after the program path, split by the system's own rules (quotes, backslashes
// before quotes), each in UTF-8.
std::vector<std::string> entryArguments(const wchar_t *commandLine);

} // namespace yarlo::win
