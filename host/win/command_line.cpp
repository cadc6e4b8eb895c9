/*
 * Splits the raw command line with the shell's own parser and converts each piece separately, so
 * an argument that fails conversion stays in the list as an empty text and the later ones keep
 * their positions.
 */
#include "win/command_line.h"

#include <climits>

#include <windows.h>

#include <shellapi.h>

namespace yarlo::win {

std::string toUtf8(std::wstring_view text)
{
    if (text.empty() || text.size() > size_t(INT_MAX))
        return {};
    const int length = int(text.size());
    const int size = WideCharToMultiByte(
        CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(size_t(size), '\0');
    if (WideCharToMultiByte(
            CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, utf8.data(), size, nullptr, nullptr)
        != size)
        return {};
    return utf8;
}

std::vector<std::string> entryArguments(const wchar_t *commandLine)
{
    int count = 0;
    wchar_t **split = CommandLineToArgvW(commandLine, &count);
    if (!split)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8(split[i]));
    // The array and its strings are one block, so this single call frees both.
    LocalFree(split);
    return arguments;
}

} // namespace yarlo::win
