#pragma once

#include "model/ScanReport.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvane {

// A report file whose content is not a valid report.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { dataCorrupted, keyNotFound, typeMismatch };

    DecodingError(Kind kind, const std::string& description)
        : std::runtime_error(description)
        , kind_(kind) {}

    Kind kind() const { return kind_; }
    std::string description() const { return what(); }

private:
    Kind kind_;
};

// The latest scan as one JSON file per user. Failures are thrown: std::system_error
// for the file system, DecodingError for content that is not a report.
namespace ScanStore {

// $XDG_DATA_HOME (or ~/.local/share) joined with "varnel/last-scan.json".
std::filesystem::path defaultURL();

void save(const ScanReport& report, const std::filesystem::path& url);
ScanReport load(const std::filesystem::path& url);

// The file's exact JSON text, and its reverse.
std::string encode(const ScanReport& report);
ScanReport decode(std::string_view json);

} // namespace ScanStore

// A readable description of any failure of save or load.
std::string describeError(const std::exception& error);

} // namespace sorvane
