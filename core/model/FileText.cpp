/*
 * Stores text in a JSON object so that bytes that are not UTF-8 survive: put() adds a Base64
 * member beside the plain one, and get() prefers that member when it is there.
 */
#include "model/FileText.h"

#include "model/Base64.h"
#include "platform/UTF8.h"

#include <nlohmann/json.hpp>

namespace sorvane::FileText {

std::string bytesKey(std::string_view key) {
    return std::string(key) + "Bytes";
}

void put(nlohmann::json& object, std::string_view key, const std::string& text) {
    object[std::string(key)] = text;
    // Valid UTF-8 needs no second, exact form.
    if (!isValidUTF8(text))
        object[bytesKey(key)] = Base64::encode(text);
}

std::optional<std::string> exactBytes(std::string_view base64) {
    std::optional<std::string> bytes = Base64::decode(base64);
    if (!bytes || bytes->empty() || bytes->find('\0') != std::string::npos)
        return std::nullopt;
    return bytes;
}

std::optional<std::string> get(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        return std::nullopt;
    // A damaged exact value gives nothing instead of falling back to the plain text, which could
    // name another file.
    if (const auto exact = object.find(bytesKey(key)); exact != object.end() && !exact->is_null())
        return exact->is_string() ? exactBytes(exact->get_ref<const std::string&>()) : std::nullopt;
    const auto text = object.find(key);
    if (text == object.end() || !text->is_string())
        return std::nullopt;
    return text->get<std::string>();
}

} // namespace sorvane::FileText
