#pragma once

// The reference backend's side of the envelope (answers in the client's envelope format, requests
// opened with request-specific messages) and the readers through which request values enter the
// handlers. A reader that meets a missing or wrongly typed value ends the request with an error
// envelope that names the field.

#include "core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

// A request that cannot be served; becomes {"code": code, "msg": message}.
struct ApiFailure {
    int code;
    std::string message;
};

[[noreturn]] inline void fail(int code, std::string message)
{
    throw ApiFailure { code, std::move(message) };
}

Json okEnvelope(Json data);
Json errorEnvelope(int code, std::string_view message);

// Standard Base64 of the AES-128-CBC ciphertext of the JSON text, or the JSON text itself.
std::string sealAnswer(const Json &value, bool plain);
// Base64 → AES → UTF-8 JSON object; fails with a Chinese message on any step.
Json openRequest(std::string_view body);

namespace field {

std::int64_t requiredInt(const Json &body, std::string_view key);
std::optional<std::int64_t> optionalInt(const Json &body, std::string_view key);
// Integers or reals (truncated towards zero), for positions in seconds.
std::int64_t requiredWholeSeconds(const Json &body, std::string_view key);
std::string requiredText(const Json &body, std::string_view key);
std::optional<std::string> optionalText(const Json &body, std::string_view key);
std::optional<bool> optionalBool(const Json &body, std::string_view key);
// Missing or null gives an empty array; anything else that is not an array fails.
Json optionalArray(const Json &body, std::string_view key);
Json optionalObject(const Json &body, std::string_view key);

} // namespace field

// The row offset of page `page` (counted from 1; lower pages count as 1) of `size` rows. A page
// beyond any table gives an offset past every row rather than one that wraps round to the start.
std::int64_t pageOffset(std::int64_t page, std::int64_t size);

std::string trimmed(std::string_view text);
// Number of characters (code points) of UTF-8 text.
std::size_t utf8Length(std::string_view text);
// Replaces every occurrence of `from` in every text value, recursively.
Json replaceInTexts(Json value, std::string_view from, std::string_view to);

} // namespace devserver
