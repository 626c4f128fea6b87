/*
 * Saves a scan report as JSON text and reads it back. Encoding builds a JSON tree from the report,
 * with one helper per nested type, then prints it; decoding parses the text and walks the tree
 * with matching helpers, so a key changed on one side must change on the other. While decoding, a
 * dotted path travels along with each value so that an error can say where it happened. The first
 * bad value throws and no partial report is returned. Paths and metadata that are not valid UTF-8
 * survive through Base64 copies stored under separate keys.
 */
#include "model/ScanStore.h"

#include "model/Base64.h"
#include "model/FileText.h"
#include "platform/Files.h"
#include "platform/UTF8.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <limits>
#include <system_error>

namespace sorvane {

using nlohmann::json;

namespace {

// ---- Encoding -------------------------------------------------------------

void putU32(std::string& out, std::uint32_t v) {
    // The lowest byte goes first whatever the machine's own byte order: 0x01020304 is written as
    // 04 03 02 01. getU32 relies on this order.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i) & 0xFF);
}

void putI64(std::string& out, std::int64_t value) {
    // The shifts work on the unsigned form, so a negative number is written as its two's
    // complement bits: -1 becomes eight 0xFF bytes, which getI64 turns back into -1.
    const auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(v >> (8 * i) & 0xFF);
}

std::string encodeTable(const SharedFiles& table) {
    std::string block;
    // Each entry takes 20 bytes: three 4-byte numbers and one of 8 bytes. decodeTable reads them
    // at offsets 0, 4, 8 and 12, so the order and widths below are part of the file format.
    block.reserve(table.entries.size() * 20);
    for (const SharedFiles::Entry& e : table.entries) {
        putU32(block, e.index);
        putU32(block, e.seen);
        putU32(block, e.total);
        putI64(block, e.bytes);
    }
    return Base64::encode(block);
}

// An absent value leaves its key out instead of writing null; Reader::optional reads a missing key
// back as absent.
template <typename T, typename F>
void putOptional(json& object, const char* key, const std::optional<T>& value, F convert) {
    if (value)
        object[key] = convert(*value);
}

json encodeContext(const ActivityContext& c) {
    json object = json::object();
    auto text = [](const std::string& s) { return s; };
    object["source"] = std::string(rawValue(c.source));
    // The path goes through FileText::put rather than putOptional because it may hold bytes that
    // are not valid UTF-8; decodeContext looks for the exact bytes under "repositoryPathBytes".
    if (c.repositoryPath)
        FileText::put(object, "repositoryPath", *c.repositoryPath);
    putOptional(object, "branch", c.branch, text);
    putOptional(object, "lastCommitDate", c.lastCommitDate, formatISO8601);
    putOptional(object, "lastCommitSubject", c.lastCommitSubject, text);
    putOptional(object, "gitActivityDate", c.gitActivityDate, formatISO8601);
    putOptional(object, "manifestDate", c.manifestDate, formatISO8601);
    putOptional(object, "manifestName", c.manifestName, text);
    putOptional(object, "folderDate", c.folderDate, formatISO8601);
    putOptional(object, "finderMetadataDate", c.finderMetadataDate, formatISO8601);
    return object;
}

// An action becomes an object with a single key, the name of its case, whose value holds the
// details. A case without details still gets an empty object, since decodeAction refuses a payload
// that is not an object.
json encodeAction(const CleanupAction& action) {
    json payload = json::object();
    if (action.kind == CleanupAction::Case::command) {
        payload["_0"] = std::string(rawValue(action.tool));
        payload["fallbackDelete"] = action.fallbackDelete;
    } else if (action.kind == CleanupAction::Case::reportOnly) {
        payload["reason"] = action.reason;
    }
    json object = json::object();
    object[std::string(caseName(action.kind))] = std::move(payload);
    return object;
}

json encodeFinding(const Finding& f) {
    json object = json::object();
    object["categoryID"] = f.categoryID;
    object["kind"] = std::string(rawValue(f.kind));
    object["title"] = f.title;
    FileText::put(object, "path", f.path);
    object["allocatedBytes"] = f.allocatedBytes;
    object["exclusiveBytes"] = f.exclusiveBytes;
    putOptional(object, "lastActivity", f.lastActivity, formatISO8601);
    putOptional(object, "sharedFiles", f.sharedFiles, encodeTable);
    putOptional(object, "context", f.context, encodeContext);
    object["risk"] = rawValue(f.risk);
    object["action"] = encodeAction(f.action);
    object["notes"] = f.notes;
    // Metadata values name folders too ("mainRepo", "gitDir"); the exact ones go beside.
    json metadata = json::object();
    json metadataBytes = json::object();
    for (const auto& [key, value] : f.metadata) {
        metadata[key] = value;
        // Printing replaces invalid bytes, which would lose the real folder name. The Base64 copy
        // is plain ASCII and comes through intact; valid values need no copy, so most reports can
        // do without the extra key.
        if (!isValidUTF8(value))
            metadataBytes[key] = Base64::encode(value);
    }
    object["metadata"] = std::move(metadata);
    if (!metadataBytes.empty())
        object["metadataBytes"] = std::move(metadataBytes);
    // With no programs the key is left out, and decodeFinding then leaves the list empty, so both
    // forms mean the same.
    if (!f.inUse.empty()) {
        json programs = json::array();
        for (const ProcessUse& use : f.inUse)
            programs.push_back({{"pid", use.pid}, {"program", use.program}});
        object["inUse"] = std::move(programs);
    }
    return object;
}

json encodeCategory(const CategoryInfo& c) {
    json object = json::object();
    object["id"] = c.id;
    object["title"] = c.title;
    object["explanation"] = c.explanation;
    // Both optional fields are left out when absent, so that a missing `tracksActivity` stays
    // distinct from an explicit false.
    if (c.restoreHint)
        object["restoreHint"] = *c.restoreHint;
    if (c.tracksActivity)
        object["tracksActivity"] = *c.tracksActivity;
    return object;
}

// ---- Decoding -------------------------------------------------------------

std::string inQuotes(std::string_view key) {
    return "\u201C" + std::string(key) + "\u201D";
}

// At the top of the document the path is empty and the message simply ends without a place.
std::string where(const std::string& path) {
    return path.empty() ? "" : " at " + path;
}

const char* typeName(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "an array";
    case json::value_t::string:
        return "a string";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::binary:
        return "binary data";
    case json::value_t::discarded:
        return "nothing";
    // The library has separate types for signed, unsigned and floating-point numbers; all three
    // end up here.
    default:
        return "a number";
    }
}

// For a null title in the fourth finding the message reads "Expected a string but found null at
// findings[3].title."
[[noreturn]] void mismatch(const char* expected, const json& found, const std::string& path) {
    throw DecodingError(DecodingError::Kind::typeMismatch, std::string("Expected ") + expected +
                                                               " but found " + typeName(found) +
                                                               where(path) + ".");
}

[[noreturn]] void corrupted(const std::string& description, const std::string& path) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, description + where(path) + ".");
}

// The root has an empty path, so its keys get no leading dot: "findings" at the root,
// "findings[3].title" below it.
std::string child(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string element(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// An object being decoded, with the path used in error descriptions.
class Reader {
public:
    // Only a reference to the value is kept, so the parsed document must outlive the reader.
    // Refusing anything but an object here lets the lookups below assume one.
    Reader(const json& value, std::string path)
        : value_(value)
        , path_(std::move(path)) {
        if (!value_.is_object())
            mismatch("an object", value_, path_);
    }

    // Tells a missing key (null pointer) from a key whose value is JSON null (a pointer to that
    // null). `require` therefore accepts a null, which the type check that follows then refuses.
    const json* find(std::string_view key) const {
        auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }

    const json& require(std::string_view key) const {
        const json* found = find(key);
        if (!found)
            throw DecodingError(DecodingError::Kind::keyNotFound,
                                "No value for the key " + inQuotes(key) + where(path_) + ".");
        return *found;
    }

    std::string path(std::string_view key) const { return child(path_, key); }

    static std::string asString(const json& v, const std::string& path) {
        if (!v.is_string())
            mismatch("a string", v, path);
        return v.get<std::string>();
    }

    static std::int64_t asInt64(const json& v, const std::string& path) {
        // This test must come first: the parser stores non-negative integers as unsigned, and
        // is_number_integer() is true for those as well. Without the range check
        // 9223372036854775808 would turn into a negative number.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                corrupted("The number " + std::to_string(u) +
                              " does not fit in a signed 64-bit integer",
                          path);
            return static_cast<std::int64_t>(u);
        }
        if (v.is_number_integer())
            return v.get<std::int64_t>();
        // Numbers written with a fraction or exponent are refused even when whole, so 1.0 is an
        // error, as is an integer too large for 64 bits, which the parser stores as floating
        // point.
        if (v.is_number_float())
            corrupted("The number " + v.dump() + " is not a signed 64-bit integer", path);
        mismatch("a number", v, path);
    }

    static bool asBool(const json& v, const std::string& path) {
        if (!v.is_boolean())
            mismatch("a boolean", v, path);
        return v.get<bool>();
    }

    // Fails in two distinct ways: a value that is not text is a type mismatch, while text that
    // does not parse as a date is corrupted data and is quoted in the message.
    static Date asDate(const json& v, const std::string& path) {
        const std::string text = asString(v, path);
        if (auto date = parseISO8601(text))
            return *date;
        corrupted("The date " + inQuotes(text) + " is not in the expected format", path);
    }

    std::string string(std::string_view key) const { return asString(require(key), path(key)); }
    std::int64_t int64(std::string_view key) const { return asInt64(require(key), path(key)); }
    bool boolean(std::string_view key) const { return asBool(require(key), path(key)); }
    Date date(std::string_view key) const { return asDate(require(key), path(key)); }

    // Optional keys: absent (or null, as the reference decoder treats it) gives nothing.
    template <typename F>
    auto optional(std::string_view key, F read) const
        -> std::optional<decltype(read(std::declval<const json&>(), std::string()))> {
        // Only absence is forgiven. A value that is present but of the wrong type still makes
        // `read` throw, so damaged data is not mistaken for missing data.
        const json* found = find(key);
        if (!found || found->is_null())
            return std::nullopt;
        return read(*found, path(key));
    }

    // The result refers into the parsed document rather than being a copy, so it is valid only as
    // long as that document.
    const json& array(std::string_view key) const {
        const json& v = require(key);
        if (!v.is_array())
            mismatch("an array", v, path(key));
        return v;
    }

private:
    const json& value_;
    std::string path_;
};

// Rebuilds the number from its highest byte down, undoing putU32. The caller must make sure that
// four bytes follow `at`. The cast to unsigned char matters: where char is signed, a byte such as
// 0xFF would otherwise widen to -1 and overwrite the bits already gathered.
std::uint32_t getU32(const std::string& block, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(block[at + static_cast<std::size_t>(i)]);
    return v;
}

std::int64_t getI64(const std::string& block, std::size_t at) {
    // Gathered as unsigned so that the shifts cannot overflow a signed number; the sign returns
    // with the final cast.
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(block[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int64_t>(v);
}

SharedFiles decodeTable(const json& v, const std::string& path) {
    const std::string text = Reader::asString(v, path);
    const std::optional<std::string> block = Base64::decode(text);
    if (!block)
        corrupted("Encountered data that is not valid Base64", path);
    // Whole entries are required because the loop below reads 20 bytes at each step without
    // further checks. A block of 40 bytes gives entries at 0 and 20, one of 30 bytes is refused,
    // and an empty one gives an empty table.
    if (block->size() % 20 != 0)
        throw DecodingError(DecodingError::Kind::dataCorrupted, "Bad shared-file table");
    SharedFiles table;
    table.entries.reserve(block->size() / 20);
    // Entries keep file order: the writer always wrote them by ascending index.
    for (std::size_t at = 0; at < block->size(); at += 20)
        table.entries.push_back({getU32(*block, at), getU32(*block, at + 4), getU32(*block, at + 8),
                                 getI64(*block, at + 12)});
    return table;
}

// The exact bytes of text that FileText::put wrote: a file name, so neither empty nor
// holding a zero byte.
std::string decodeFileBytes(const json& v, const std::string& path) {
    const std::string text = Reader::asString(v, path);
    // Decoded here just to tell two errors apart: text that is not Base64 at all, and Base64 whose
    // bytes FileText::exactBytes turns down.
    if (!Base64::decode(text))
        corrupted("Encountered data that is not valid Base64", path);
    const std::optional<std::string> bytes = FileText::exactBytes(text);
    if (!bytes)
        corrupted("Encountered bytes that cannot name a file", path);
    return *bytes;
}

ActivityContext decodeContext(const json& v, const std::string& path) {
    Reader r(v, path);
    ActivityContext c;
    const std::string source = r.string("source");
    auto parsed = activitySourceFromRaw(source);
    if (!parsed)
        corrupted("Cannot read an activity source from " + inQuotes(source), r.path("source"));
    c.source = *parsed;
    // The readable path is read first and the exact bytes, when present, replace it. In the other
    // order the replacement characters in the readable form would win.
    c.repositoryPath = r.optional("repositoryPath", Reader::asString);
    if (auto bytes = r.optional("repositoryPathBytes", decodeFileBytes))
        c.repositoryPath = std::move(bytes);
    c.branch = r.optional("branch", Reader::asString);
    c.lastCommitDate = r.optional("lastCommitDate", Reader::asDate);
    c.lastCommitSubject = r.optional("lastCommitSubject", Reader::asString);
    c.gitActivityDate = r.optional("gitActivityDate", Reader::asDate);
    c.manifestDate = r.optional("manifestDate", Reader::asDate);
    c.manifestName = r.optional("manifestName", Reader::asString);
    c.folderDate = r.optional("folderDate", Reader::asDate);
    c.finderMetadataDate = r.optional("finderMetadataDate", Reader::asDate);
    return c;
}

CleanupAction decodeAction(const json& v, const std::string& path) {
    Reader r(v, path);
    std::optional<CleanupAction::Case> found;
    int count = 0;
    // Looks for every known case instead of taking the first key, so that an action naming two
    // cases is refused rather than resolved by order. Keys that name no known case are not
    // counted.
    for (auto kind : {CleanupAction::Case::command, CleanupAction::Case::reportOnly,
                      CleanupAction::Case::delete_, CleanupAction::Case::deleteContents,
                      CleanupAction::Case::moveToTrash})
        if (r.find(caseName(kind))) {
            found = kind;
            ++count;
        }
    if (count != 1)
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            "Invalid number of keys found, expected one.");
    const std::string name(caseName(*found));
    // The payload must be an object even for the cases that read nothing from it, because the
    // reader's constructor throws otherwise.
    Reader payload(r.require(name), r.path(name));
    switch (*found) {
    case CleanupAction::Case::command: {
        const std::string raw = payload.string("_0");
        auto tool = toolCommandFromRaw(raw);
        if (!tool)
            corrupted("Cannot read a tool command from " + inQuotes(raw), payload.path("_0"));
        return CleanupAction::command(*tool, payload.boolean("fallbackDelete"));
    }
    case CleanupAction::Case::reportOnly:
        return CleanupAction::reportOnly(payload.string("reason"));
    case CleanupAction::Case::delete_:
        return CleanupAction::delete_();
    case CleanupAction::Case::deleteContents:
        return CleanupAction::deleteContents();
    case CleanupAction::Case::moveToTrash:
        return CleanupAction::moveToTrash();
    }
    return CleanupAction::moveToTrash();
}

// Fields are read in a fixed order and the first bad one throws, so a finding with several faults
// reports just one of them.
Finding decodeFinding(const json& v, const std::string& path) {
    Reader r(v, path);
    Finding f;
    f.categoryID = r.string("categoryID");
    const std::string kind = r.string("kind");
    auto parsedKind = findingKindFromRaw(kind);
    if (!parsedKind)
        corrupted("Cannot read a finding kind from " + inQuotes(kind), r.path("kind"));
    f.kind = *parsedKind;
    f.title = r.string("title");
    f.path = r.string("path");
    // The exact bytes override the readable path read just above, which is still required to be
    // there.
    if (auto bytes = r.optional("pathBytes", decodeFileBytes))
        f.path = std::move(*bytes);
    f.allocatedBytes = r.int64("allocatedBytes");
    f.exclusiveBytes = r.int64("exclusiveBytes");
    f.lastActivity = r.optional("lastActivity", Reader::asDate);
    f.sharedFiles = r.optional("sharedFiles", decodeTable);
    f.context = r.optional("context", decodeContext);
    const std::int64_t risk = r.int64("risk");
    // Checked before it becomes an enum value: 0 to 2 are accepted, and a 3 is reported as
    // corrupted with its place in the document.
    auto parsedRisk = riskFromRaw(risk);
    if (!parsedRisk)
        corrupted("Cannot read a risk from " + std::to_string(risk), r.path("risk"));
    f.risk = *parsedRisk;
    f.action = decodeAction(r.require("action"), r.path("action"));
    const json& notes = r.array("notes");
    // The index goes into the error path, so a bad second note of the first finding is reported at
    // findings[0].notes[1].
    for (std::size_t i = 0; i < notes.size(); ++i)
        f.notes.push_back(Reader::asString(notes[i], element(r.path("notes"), i)));
    const json& metadata = r.require("metadata");
    Reader m(metadata, r.path("metadata"));
    for (const auto& [key, value] : metadata.items())
        f.metadata[key] = Reader::asString(value, m.path(key));
    // Must follow the loop above, since each exact value replaces the readable one stored under
    // the same key. A null here counts as absent.
    if (const json* exact = r.find("metadataBytes"); exact && !exact->is_null()) {
        Reader e(*exact, r.path("metadataBytes"));
        for (const auto& [key, value] : exact->items())
            f.metadata[key] = decodeFileBytes(value, e.path(key));
    }
    // Reports from before programs were looked at have none.
    if (const json* programs = r.find("inUse"); programs && !programs->is_null()) {
        // Once the key is present and not null it has to be an array, and each element an object
        // with both fields; a malformed program fails the whole report.
        const json& list = r.array("inUse");
        for (std::size_t i = 0; i < list.size(); ++i) {
            Reader use(list[i], element(r.path("inUse"), i));
            f.inUse.push_back({use.int64("pid"), use.string("program")});
        }
    }
    return f;
}

CategoryInfo decodeCategory(const json& v, const std::string& path) {
    Reader r(v, path);
    CategoryInfo c;
    c.id = r.string("id");
    c.title = r.string("title");
    c.explanation = r.string("explanation");
    c.restoreHint = r.optional("restoreHint", Reader::asString);
    c.tracksActivity = r.optional("tracksActivity", Reader::asBool);
    return c;
}

} // namespace

std::filesystem::path ScanStore::defaultURL() {
    return platform::applicationSupportFolder() / "varnel" / "last-scan.json";
}

// Builds the whole tree in memory, prints it indented by two spaces, then escapes the slashes in a
// second pass over the text.
std::string ScanStore::encode(const ScanReport& report) {
    json object = json::object();
    object["scannedAt"] = formatISO8601(report.scannedAt);
    object["volumeTotalBytes"] = report.volumeTotalBytes;
    object["volumeFreeBytes"] = report.volumeFreeBytes;
    json categories = json::array();
    for (const CategoryInfo& c : report.categories)
        categories.push_back(encodeCategory(c));
    object["categories"] = std::move(categories);
    json findings = json::array();
    for (const Finding& f : report.findings)
        findings.push_back(encodeFinding(f));
    object["findings"] = std::move(findings);
    object["warnings"] = report.warnings;
    // Left out when nothing was kept out, as reports before the exclusions were written.
    if (report.excludedCount > 0)
        object["excludedCount"] = report.excludedCount;

    // Objects keep their keys sorted. Text that is not valid UTF-8 (a file name, say)
    // is written with replacement characters rather than failing the whole save; names
    // of files keep their exact bytes beside (FileText::put).
    const std::string text = object.dump(2, ' ', false, json::error_handler_t::replace);
    // "/" only ever occurs inside strings, where it is written as "\/".
    std::string escaped;
    // Leaves room for one slash in every 16 characters; more than that only costs a reallocation.
    escaped.reserve(text.size() + text.size() / 16);
    // JSON reads "\/" as a plain "/", so decoding needs no matching step, and Base64 text that
    // contains slashes is restored the same way.
    for (char c : text) {
        if (c == '/')
            escaped += '\\';
        escaped += c;
    }
    escaped += '\n';
    return escaped;
}

ScanReport ScanStore::decode(std::string_view text) {
    json document;
    // Only parsing is wrapped: a syntax error from the library becomes the DecodingError that the
    // readers below throw for wrong content, so callers see one kind of error for both.
    try {
        document = json::parse(text);
    } catch (const json::exception&) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, "The data is not valid JSON.");
    }
    // `document` is a local that outlives every reader made from it, and the report receives
    // copies, so nothing returned refers to the parsed tree.
    Reader r(document, "");
    ScanReport report;
    report.scannedAt = r.date("scannedAt");
    report.volumeTotalBytes = r.int64("volumeTotalBytes");
    report.volumeFreeBytes = r.int64("volumeFreeBytes");
    const json& categories = r.array("categories");
    for (std::size_t i = 0; i < categories.size(); ++i)
        report.categories.push_back(decodeCategory(categories[i], element("categories", i)));
    const json& findings = r.array("findings");
    for (std::size_t i = 0; i < findings.size(); ++i)
        report.findings.push_back(decodeFinding(findings[i], element("findings", i)));
    const json& warnings = r.array("warnings");
    for (std::size_t i = 0; i < warnings.size(); ++i)
        report.warnings.push_back(Reader::asString(warnings[i], element("warnings", i)));
    // A missing or null count reads as 0, matching encode, which leaves the key out when nothing
    // was excluded.
    report.excludedCount =
        r.optional("excludedCount", [](const json& value, const std::string& at) {
             return Reader::asInt64(value, at);
         }).value_or(0);
    return report;
}

// The text is complete before the write begins, so a failure while encoding leaves an earlier
// saved report untouched.
void ScanStore::save(const ScanReport& report, const std::filesystem::path& url) {
    platform::writeFileAtomically(url, encode(report));
}

// Errors from reading the file and from decoding it both reach the caller; no empty report stands
// in for a failed load.
ScanReport ScanStore::load(const std::filesystem::path& url) {
    // A report is a few megabytes at most; anything far larger is not one.
    return decode(platform::readFile(url, std::uintmax_t{256} << 20));
}

// The message is copied into a string, so it stays valid after the exception is gone.
std::string describeError(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return system->what(); // "Cannot read “…”: No such file or directory"
    return error.what();
}

} // namespace sorvane
