#include "platform/PropertyList.h"

#include "platform/FileAttributes.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <plist/plist.h>

namespace sorvane::platform {

namespace {
// Property-list dates count from 2001-01-01 UTC.
constexpr std::int64_t referenceDateOffset = 978307200;
} // namespace

std::optional<PropertyListDictionary> readPropertyListDictionary(const std::string& path) {
    // A backup's Info.plist can list many apps; allow it a few megabytes.
    const std::optional<std::string> data = readSmallFile(path, 16u << 20);
    if (!data || data->empty() || data->size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data->data(), static_cast<std::uint32_t>(data->size()), &root);
    if (!root)
        return std::nullopt;
    if (plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        return std::nullopt;
    }
    PropertyListDictionary dictionary;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root, it, &key, &value);
        if (!key)
            break;
        PropertyListValue entry;
        if (value && plist_get_node_type(value) == PLIST_STRING) {
            char* text = nullptr;
            plist_get_string_val(value, &text);
            if (text) {
                entry = std::string(text);
                std::free(text);
            }
        } else if (value && plist_get_node_type(value) == PLIST_DATE) {
            std::int32_t seconds = 0, microseconds = 0;
            plist_get_date_val(value, &seconds, &microseconds);
            entry = dateFromUnix(static_cast<std::int64_t>(seconds) + referenceDateOffset,
                                 static_cast<std::int64_t>(microseconds) * 1000);
        }
        dictionary.emplace(key, std::move(entry));
        std::free(key);
    }
    std::free(it);
    plist_free(root);
    return dictionary;
}

} // namespace sorvane::platform
