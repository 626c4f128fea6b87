#include "platform/PropertyList.h"

#include "platform/FileAttributes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <plist/plist.h>
#include <vector>

namespace sorvane::platform {

namespace {

// Property-list dates count from 2001-01-01 UTC.
constexpr std::int64_t referenceDateOffset = 978307200;

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether every numeric character reference ("&#65;", "&#x41;") names a character XML
// allows in text: not NUL, not beyond U+10FFFF.
bool characterReferencesValid(std::string_view xml) {
    for (std::size_t at = xml.find("&#"); at != std::string_view::npos;
         at = xml.find("&#", at + 2)) {
        std::size_t k = at + 2;
        const bool hex = k < xml.size() && (xml[k] == 'x' || xml[k] == 'X');
        k += hex;
        std::uint32_t value = 0;
        std::size_t digits = 0;
        for (; k < xml.size(); ++k, ++digits) {
            const char c = xml[k];
            const int digit = c >= '0' && c <= '9'          ? c - '0'
                              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1;
            if (digit < 0)
                break;
            value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<unsigned>(digit),
                                            0x110000);
        }
        if (digits > 0 && (value == 0 || value > 0x10FFFF))
            return false;
    }
    return true;
}

// Walks the tags of an XML property list before the parser does: elements must close in
// the order they opened, arrays and dictionaries nest at most propertyListNestingLimit
// deep (every other element holds text only, so elements nest at most two deeper: the
// <plist> around everything and a value), and there are at most propertyListObjectLimit
// elements. Comments, processing instructions, CDATA sections and the document type are
// stepped over whole; none of them may hold a '<', and a document type no internal
// subset, so that every tag a parser could see is a tag counted here. No text may come
// to hold a NUL character, which XML forbids and the parser's text accessors abort on.
bool xmlWithinLimits(std::string_view xml) {
    constexpr auto npos = std::string_view::npos;
    if (xml.find('\0') != npos || !characterReferencesValid(xml))
        return false;
    std::vector<std::string_view> open;
    std::size_t containers = 0;
    std::size_t elements = 0;
    std::size_t i = 0;
    // Steps `i` past the markup that starts there and ends with `terminator`, searched
    // from `from`.
    const auto skipTo = [&xml, &i](std::size_t from, std::string_view terminator) {
        const std::size_t at = xml.find(terminator, from);
        if (at == npos || xml.substr(i + 1, at - i - 1).find('<') != npos)
            return false;
        i = at + terminator.size();
        return true;
    };
    // The '>' that ends the tag or declaration from `from`, outside quoted values.
    const auto markupEnd = [&xml](std::size_t from) {
        char quote = 0;
        for (std::size_t k = from; k < xml.size(); ++k) {
            const char c = xml[k];
            if (c == '<')
                return npos;
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return k;
            }
        }
        return npos;
    };
    while ((i = xml.find('<', i)) != npos) {
        const std::string_view rest = xml.substr(i);
        if (rest.starts_with("<?")) {
            if (!skipTo(i + 2, "?>"))
                return false;
            continue;
        }
        if (rest.starts_with("<!--")) {
            if (!skipTo(i + 4, "-->"))
                return false;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if (!skipTo(i + 9, "]]>"))
                return false;
            continue;
        }
        if (rest.starts_with("<!")) {
            const std::size_t end = markupEnd(i + 2);
            if (end == npos || xml.substr(i, end - i).find('[') != npos)
                return false;
            i = end + 1;
            continue;
        }
        const bool closing = rest.starts_with("</");
        const std::size_t nameStart = i + (closing ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < xml.size() && !isXmlSpace(xml[nameEnd]) && xml[nameEnd] != '>' &&
               xml[nameEnd] != '/' && xml[nameEnd] != '<')
            ++nameEnd;
        const std::string_view name = xml.substr(nameStart, nameEnd - nameStart);
        const std::size_t end = markupEnd(nameEnd);
        if (name.empty() || end == npos)
            return false;
        i = end + 1;
        const bool container = name == "array" || name == "dict";
        if (closing) {
            if (open.empty() || open.back() != name)
                return false;
            open.pop_back();
            containers -= container;
            continue;
        }
        // An empty element (<array/>) is as deep as one with content.
        if (++elements > propertyListObjectLimit ||
            containers + container > propertyListNestingLimit ||
            open.size() + 1 > propertyListNestingLimit + 2)
            return false;
        if (xml[end - 1] != '/') {
            open.push_back(name);
            containers += container;
        }
    }
    return true;
}

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < size; ++k)
        value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// Follows the object references of a binary property list from its top object before
// the parser does: every reference must name an object of the table, no object may hold
// itself however indirectly, arrays, sets and dictionaries nest at most
// propertyListNestingLimit deep, and the tree the parser would build (where an object
// referred to twice is built twice) has at most propertyListObjectLimit objects.
bool binaryWithinLimits(std::string_view data) {
    constexpr std::size_t headerSize = 8;
    constexpr std::size_t trailerSize = 32;
    if (data.size() < headerSize + trailerSize)
        return false;
    const std::size_t trailer = data.size() - trailerSize;
    const std::size_t offsetSize = static_cast<unsigned char>(data[trailer + 6]);
    const std::size_t referenceSize = static_cast<unsigned char>(data[trailer + 7]);
    const std::uint64_t count = bigEndian(data, trailer + 8, 8);
    const std::uint64_t top = bigEndian(data, trailer + 16, 8);
    const std::uint64_t table = bigEndian(data, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8 || count == 0 ||
        count > propertyListObjectLimit || top >= count || table < headerSize || table > trailer ||
        (trailer - table) / offsetSize < count)
        return false;

    // Where the references an object holds start, and how many there are; none for an
    // object that is no collection. False when the object lies outside the data, or is
    // text with a NUL character in it (the parser's text accessors abort on one).
    struct References {
        std::size_t first = 0;
        std::uint64_t count = 0;
        bool collection = false;
    };
    const auto examine = [&](std::uint64_t object, References& found) {
        const std::uint64_t at = bigEndian(data, table + object * offsetSize, offsetSize);
        if (at < headerSize || at >= table)
            return false;
        const auto marker = static_cast<unsigned char>(data[at]);
        const unsigned type = marker >> 4;
        found = {};
        const bool collection = type == 0xA || type == 0xC || type == 0xD;
        const bool text = type == 0x5 || type == 0x6; // ASCII, UTF-16
        if (!collection && !text)
            return true;
        std::uint64_t length = marker & 0xF;
        std::size_t position = at + 1;
        if (length == 0xF) {
            // The length follows as an integer object of 1, 2, 4 or 8 bytes.
            if (position >= table)
                return false;
            const auto lengthMarker = static_cast<unsigned char>(data[position]);
            if (lengthMarker >> 4 != 0x1 || (lengthMarker & 0xF) > 3)
                return false;
            const std::size_t lengthSize = std::size_t{1} << (lengthMarker & 0xF);
            if (table - position - 1 < lengthSize)
                return false;
            length = bigEndian(data, position + 1, lengthSize);
            position += 1 + lengthSize;
        }
        if (length > table)
            return false;
        if (text) {
            const std::size_t unit = type == 0x5 ? 1 : 2;
            if ((table - position) / unit < length)
                return false;
            for (std::size_t k = 0; k < length; ++k)
                if (bigEndian(data, position + k * unit, unit) == 0)
                    return false;
            return true;
        }
        const std::uint64_t references = type == 0xD ? 2 * length : length;
        if ((table - position) / referenceSize < references)
            return false;
        found = {position, references, true};
        return true;
    };

    enum : std::uint8_t { unseen, open, done };
    std::vector<std::uint8_t> state(count, unseen);
    std::vector<std::uint8_t> depth(count, 0); // collections nested at and below
    std::vector<std::uint32_t> size(count, 0); // objects in the tree the parser builds
    struct Frame {
        std::uint64_t object;
        References references;
        std::uint64_t next = 0;
        std::size_t depth = 0;
        std::uint64_t size = 1;
    };
    std::vector<Frame> path;
    std::size_t collectionsOnPath = 0;
    const auto enter = [&](std::uint64_t object) {
        Frame frame{object, {}};
        if (!examine(object, frame.references))
            return false;
        collectionsOnPath += frame.references.collection;
        if (collectionsOnPath > propertyListNestingLimit)
            return false;
        state[object] = open;
        path.push_back(frame);
        return true;
    };
    if (!enter(top))
        return false;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next < frame.references.count) {
            const std::uint64_t child = bigEndian(
                data, frame.references.first + frame.next++ * referenceSize, referenceSize);
            if (child >= count || state[child] == open)
                return false;
            if (state[child] == unseen) {
                if (!enter(child))
                    return false;
                continue;
            }
            // An object met before nests as deep here as it did there.
            if (collectionsOnPath + depth[child] > propertyListNestingLimit)
                return false;
            frame.depth = std::max<std::size_t>(frame.depth, depth[child]);
            frame.size += size[child];
            if (frame.size > propertyListObjectLimit)
                return false;
            continue;
        }
        const Frame finished = frame;
        path.pop_back();
        collectionsOnPath -= finished.references.collection;
        state[finished.object] = done;
        depth[finished.object] =
            static_cast<std::uint8_t>(finished.depth + finished.references.collection);
        size[finished.object] = static_cast<std::uint32_t>(finished.size);
        if (!path.empty()) {
            Frame& parent = path.back();
            parent.depth = std::max<std::size_t>(parent.depth, depth[finished.object]);
            parent.size += finished.size;
            if (parent.size > propertyListObjectLimit)
                return false;
        }
    }
    return true;
}

// Binary when it says so; otherwise it must be XML: markup from its first character on,
// after a byte-order mark and white space.
bool withinLimits(std::string_view bytes) {
    if (bytes.starts_with("bplist"))
        return binaryWithinLimits(bytes);
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty() && isXmlSpace(text.front()))
        text.remove_prefix(1);
    return text.starts_with('<') && xmlWithinLimits(text);
}

} // namespace

std::optional<PropertyListDictionary> readPropertyListDictionary(const std::string& path) {
    const std::optional<std::string> data =
        readRegularFile(path, propertyListSizeLimit, Links::refuse);
    if (!data)
        return std::nullopt;
    return parsePropertyListDictionary(*data);
}

std::optional<PropertyListDictionary> parsePropertyListDictionary(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > propertyListSizeLimit || !withinLimits(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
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
