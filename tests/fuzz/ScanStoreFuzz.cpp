// Feeds arbitrary bytes to the report decoder: it must either return a report or
// throw a DecodingError, never crash, leak or touch undefined behaviour.
#include "model/Findings.h"
#include "model/ScanStore.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const sorvane::ScanReport report =
            sorvane::ScanStore::decode(std::string_view(reinterpret_cast<const char*>(data), size));
        // What the command line does with a loaded report must hold up too.
        (void)sorvane::totalExclusiveBytes(report.findings);
        (void)sorvane::ScanStore::encode(report);
    } catch (const sorvane::DecodingError&) {
    }
    return 0;
}
