#pragma once

// Text helpers shared by the tool runner, the probes, the scanner and the cleaner.

#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// The lines of a tool's output or a small file, split at every newline character
// (LF, CR, CR LF, VT, FF, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR), empty ones dropped.
std::vector<std::string> nonEmptyLines(std::string_view text);

// The lines of a file kept one entry a line, split at "\n" and numbered by their place:
// empty ones stay, and the newline that ends the last line makes no line of its own.
std::vector<std::string_view> splitLines(std::string_view text);

// Without white space and newlines (Unicode's, not only ASCII's) at both ends. `text`
// must be valid UTF-8.
std::string trimmed(std::string_view text);

// Without spaces and tabs at both ends.
std::string trimmedSpaces(std::string_view text);

// `items` joined with `separator`.
std::string joined(const std::vector<std::string>& items, std::string_view separator);

// ASCII letters in lower case; other bytes unchanged.
std::string lowercased(std::string text);

// The text with its first character in upper case (ASCII only, as the messages need).
std::string capitalized(std::string text);

} // namespace sorvane
