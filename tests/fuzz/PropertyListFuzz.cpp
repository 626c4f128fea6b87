// Feeds arbitrary bytes to the property-list reader, as a scan feeds it the Info.plist of
// every device backup: it must give a dictionary or nothing, never crash, leak, run out of
// stack or touch undefined behaviour.
#include "platform/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto dictionary = sorvane::platform::parsePropertyListDictionary(
        std::string_view(reinterpret_cast<const char*>(data), size));
    // What a backup's label takes from it.
    if (dictionary)
        for (const auto& [key, value] : *dictionary)
            if (const auto* text = std::get_if<std::string>(&value))
                (void)(key.size() + text->size());
    return 0;
}
