/*
 * Keeps a record of cleaned items as one JSON object a line and works out from it what past cleans
 * freed. Recorder turns each outcome into an entry and appends it; read takes the lines back,
 * turning failures and damaged lines into warnings. Decoding tries a quick reader for lines in the
 * form written here, then the full JSON parser, and both fill the same LineFields. From the
 * entries, cleansOf groups items by clean, settle corrects the sums by what became of the Trash,
 * and totalsOf adds them up. Much rests on the order of the lines, which is the order in which
 * items ended.
 */
#include "clean/CleanHistory.h"

#include "model/FileText.h"
#include "model/Text.h"
#include "platform/Files.h"
#include "platform/LineFile.h"
#include "platform/UTF8.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace sorvane::CleanHistory {

namespace {

using nlohmann::json;

using Type = platform::EntryIdentity::Type;
// Used in both directions, by encodeIdentity and decodeIdentity. Changing a name here makes lines
// already written with it unreadable.
constexpr std::pair<Type, const char*> typeNames[] = {
    {Type::folder, "folder"}, {Type::file, "file"}, {Type::link, "link"}, {Type::other, "other"}};

json encodeIdentity(const platform::EntryIdentity& identity) {
    json object{{"device", identity.device},
                {"inode", identity.inode},
                {"size", identity.size},
                {"allocatedBytes", identity.allocatedBytes}};
    for (const auto& [type, name] : typeNames)
        if (type == identity.type)
            object["type"] = name;
    // An unknown birth time is left out rather than written as null, because decodeIdentity
    // refuses a birthTime that is there but not a number.
    if (identity.birthTime)
        object["birthTime"] = *identity.birthTime;
    return object;
}

std::string encode(const HistoryEntry& e) {
    json line{{"clean", e.clean},           {"time", formatISO8601(e.time)},
              {"program", e.program},       {"title", e.title},
              {"category", e.category},     {"action", e.action},
              {"outcome", e.outcome},       {"message", e.message},
              {"freedBytes", e.freedBytes}, {"trashedBytes", e.trashedBytes}};
    // Byte for byte, as the report keeps paths: an item is put back by them.
    FileText::put(line, "path", e.path);
    if (e.trashEntry)
        FileText::put(line, "trashEntry", *e.trashEntry);
    if (e.trashIdentity)
        line["trashIdentity"] = encodeIdentity(*e.trashIdentity);
    // Invalid UTF-8 in a text is replaced instead of making dump throw. Line breaks inside texts
    // are escaped, so an entry stays on one line.
    return line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// One value of a line's object, as much of it as decode takes: a number or a string, or
// that it is something else.
struct Field {
    // `integer` is a signed number and `whole` an unsigned one, as the parser tells them apart; a
    // boolean is held in `integer` as 0 or 1. Objects and arrays are `other`.
    enum class Kind : unsigned char { absent, null, boolean, integer, whole, real, text, other };
    Kind kind = Kind::absent;
    std::int64_t integer = 0;
    std::uint64_t whole = 0;
    double real = 0;
    std::string text;

    bool present() const { return kind != Kind::absent; }
    const std::string* string() const { return kind == Kind::text ? &text : nullptr; }
    // As nlohmann's get<T>() converts a number or a boolean; nothing for anything else, or
    // a real number out of T's range.
    template <class T> std::optional<T> number() const {
        switch (kind) {
        case Kind::boolean:
        case Kind::integer:
            return static_cast<T>(integer);
        case Kind::whole:
            return static_cast<T>(whole);
        case Kind::real:
            // Written as a negated test so that NaN is refused too. The upper bound is strict
            // because the largest int64, 9223372036854775807, becomes 9223372036854775808.0 as a
            // double, which no longer fits.
            if (!(real >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  real < static_cast<double>(std::numeric_limits<T>::max())))
                return std::nullopt;
            return static_cast<T>(real);
        default:
            return std::nullopt;
        }
    }
};

// The text FileText::put wrote under a key and its "Bytes" key, as FileText::get takes it.
std::optional<std::string> fileText(Field& text, const Field& bytes) {
    // The bytes key wins over the readable text when it holds anything but null. If it is there
    // and not a string, the result is nothing, not a fall back to the text.
    if (bytes.present() && bytes.kind != Field::Kind::null)
        return bytes.string() ? FileText::exactBytes(*bytes.string()) : std::nullopt;
    if (!text.string())
        return std::nullopt;
    // Moves the text out, so a field can be read this way only once.
    return std::move(text.text);
}

// A line's fields, taken as the parser meets them, without building the line's tree: the
// keys a line has are kept (a repeated key, as in a tree, by its last value), the rest is
// passed over. The parser checks the whole line as json::parse does.
struct LineFields final : nlohmann::json_sax<json> {
    // The order must match the list of names in key(), since find's index is used directly as an
    // index into `fields`.
    enum Key : unsigned char {
        clean,
        time,
        program,
        path,
        pathBytes,
        title,
        category,
        action,
        outcome,
        message,
        freedBytes,
        trashedBytes,
        trashEntry,
        trashEntryBytes,
        trashIdentity,
        keyCount
    };
    // Likewise in step with the second list of names in key(), for `identity`.
    enum IdentityKey : unsigned char {
        type,
        device,
        inode,
        size,
        allocatedBytes,
        birthTime,
        identityKeyCount
    };
    Field fields[keyCount];
    Field identity[identityKeyCount];
    bool object = false; // the line is an object
    int depth = 0;
    bool identityObject = false; // trashIdentity's value is an object
    bool inIdentity = false;     // the object at depth 2 is trashIdentity's
    Field* slot = nullptr;       // where the next value goes, when it is kept

    // The position of `key` among `names`, or -1 when it is not one of them.
    static int find(const std::string& key, std::initializer_list<const char*> names) {
        int i = 0;
        for (const char* name : names) {
            if (key == name)
                return i;
            ++i;
        }
        return -1;
    }
    // A value at the depth of a kept key.
    Field* take() {
        Field* field =
            depth == 1 || (depth == 2 && inIdentity) ? std::exchange(slot, nullptr) : nullptr;
        if (field)
            field->text.clear();
        // A repeated trashIdentity: only its last value counts.
        if (field == &fields[trashIdentity]) {
            identityObject = false;
            for (Field& part : identity)
                part = Field{};
        }
        return field;
    }
    bool scalar(Field::Kind kind, std::int64_t integer = 0) {
        if (Field* field = take()) {
            field->kind = kind;
            field->integer = integer;
        }
        return true;
    }
    bool null() override { return scalar(Field::Kind::null); }
    bool boolean(bool value) override { return scalar(Field::Kind::boolean, value ? 1 : 0); }
    bool number_integer(number_integer_t value) override {
        return scalar(Field::Kind::integer, value);
    }
    bool number_unsigned(number_unsigned_t value) override {
        if (Field* field = take()) {
            field->kind = Field::Kind::whole;
            field->whole = value;
        }
        return true;
    }
    bool number_float(number_float_t value, const string_t&) override {
        if (Field* field = take()) {
            field->kind = Field::Kind::real;
            field->real = value;
        }
        return true;
    }
    bool string(string_t& value) override {
        if (Field* field = take()) {
            field->kind = Field::Kind::text;
            field->text = std::move(value);
        }
        return true;
    }
    bool binary(binary_t&) override { return scalar(Field::Kind::other); }
    bool start_object(std::size_t) override {
        // Set only at the outermost level, so a line that is an array holding an object does not
        // pass as an object.
        if (depth == 0)
            object = true;
        Field* field = take();
        if (field)
            field->kind = Field::Kind::other;
        // From here until its closing brace, keys at depth 2 are looked up among the identity's
        // names.
        if (field == &fields[trashIdentity])
            inIdentity = identityObject = true;
        ++depth;
        return true;
    }
    bool key(string_t& name) override {
        int found = -1;
        if (depth == 1)
            found = find(name, {"clean", "time", "program", "path", "pathBytes", "title",
                                "category", "action", "outcome", "message", "freedBytes",
                                "trashedBytes", "trashEntry", "trashEntryBytes", "trashIdentity"});
        else if (depth == 2 && inIdentity)
            found = find(name, {"type", "device", "inode", "size", "allocatedBytes", "birthTime"});
        // An unknown key leaves no slot, which is how its value gets passed over.
        slot = found < 0 ? nullptr : depth == 1 ? &fields[found] : &identity[found];
        return true;
    }
    bool end_object() override {
        // Back at depth 1 means that an object directly inside the line has closed. One nested
        // within the identity ends at depth 2 and leaves the flag alone.
        if (--depth == 1)
            inIdentity = false;
        return true;
    }
    bool start_array(std::size_t) override {
        if (Field* field = take())
            field->kind = Field::Kind::other;
        ++depth;
        return true;
    }
    bool end_array() override {
        --depth;
        return true;
    }
    // False ends the parse, and sax_parse then returns false instead of throwing.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

// Lines as this program writes them, read straight off into `line` as the parser would
// hand them over: one object, without spaces, of keys with plain text, whole numbers,
// true, false or null, and trashIdentity's object of the same. False, for the parser to
// read the line instead, at anything else: a space, a \u escape, a number it does not take
// exactly, any other nesting.
class WrittenLine {
public:
    WrittenLine(std::string_view text, LineFields& line)
        : text_(text)
        , line_(line) {}

    // The object must reach the end of the text; anything after it sends the line to the parser.
    bool read() { return object(/*nested=*/false) && at_ == text_.size(); }

private:
    // Reports to LineFields through the same calls the parser makes, in the same order, so depth
    // and slot move alike on both ways. On false it may have filled some fields already, which
    // decode clears.
    bool object(bool nested) {
        if (!next('{'))
            return false;
        line_.start_object(0);
        if (peek() == '}')
            return false;
        do {
            if (!next('"') || !string(key_) || !next(':'))
                return false;
            line_.key(key_);
            if (!value(nested))
                return false;
        } while (next(','));
        if (!next('}'))
            return false;
        line_.end_object();
        return true;
    }

    bool value(bool nested) {
        const char c = peek();
        if (c == '"') {
            ++at_;
            if (!string(scratch_))
                return false;
            line_.string(scratch_);
            return true;
        }
        // line_.key has just set the slot, so comparing it tells whether this object belongs to
        // trashIdentity. Any other object is left to the parser, and the nesting never goes beyond
        // one level.
        if (c == '{')
            return !nested && &line_.fields[LineFields::trashIdentity] == line_.slot &&
                   object(/*nested=*/true);
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        // The number beside each word says which call to make: 1 for true, 0 for false, -1 for
        // null. A longer word such as "truex" matches here but fails in object(), which then finds
        // neither a comma nor a brace.
        for (const auto& [word, call] :
             {std::pair<std::string_view, int>{"true", 1}, {"false", 0}, {"null", -1}})
            if (text_.substr(at_, word.size()) == word) {
                at_ += word.size();
                call < 0 ? line_.null() : line_.boolean(call == 1);
                return true;
            }
        return false;
    }

    bool number() {
        const bool negative = next('-');
        const std::size_t start = at_;
        // `exact` turns false at the first overflow and stays so. 18446744073709551615 is the
        // largest value taken; with a last digit of 6 the addition overflows and the line goes to
        // the parser.
        std::uint64_t value = 0;
        bool exact = true;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            exact &=
                !__builtin_mul_overflow(value, 10u, &value) &&
                !__builtin_add_overflow(value, static_cast<unsigned>(text_[at_++] - '0'), &value);
        const std::size_t digits = at_ - start;
        // A whole number within 64 bits (within int64 when negative), without a leading
        // zero and not -0: the parser gives the same number; it makes others real numbers.
        if (digits == 0 || !exact || (negative && value > std::uint64_t(INT64_MAX)) ||
            (text_[start] == '0' && (digits > 1 || negative)))
            return false;
        const char after = peek();
        if (after == '.' || after == 'e' || after == 'E')
            return false;
        if (negative)
            line_.number_integer(-static_cast<std::int64_t>(value));
        else
            line_.number_unsigned(value);
        return true;
    }

    // After the opening quote, up to and past the closing one.
    bool string(std::string& into) {
        // The caller's string is reused, and it may also have been moved from since the last call.
        into.clear();
        bool wide = false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            // Only text with bytes from 0x80 up needs the UTF-8 check; plain ASCII skips it.
            // Invalid text goes to the parser, which decides about the line.
            if (c == '"')
                return !wide || isValidUTF8(into);
            // JSON does not allow raw control characters within a string.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            wide |= static_cast<unsigned char>(c) >= 0x80;
            if (c != '\\') {
                into += c;
                continue;
            }
            if (at_ >= text_.size())
                return false;
            switch (text_[at_++]) {
            case '"':
                into += '"';
                break;
            case '\\':
                into += '\\';
                break;
            case '/':
                into += '/';
                break;
            case 'b':
                into += '\b';
                break;
            case 'f':
                into += '\f';
                break;
            case 'n':
                into += '\n';
                break;
            case 'r':
                into += '\r';
                break;
            case 't':
                into += '\t';
                break;
            default:
                return false;
            }
        }
        return false;
    }

    // The end of the text reads as '\0', which matches nothing the callers look for, so they need
    // no bounds check of their own.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool next(char c) {
        if (peek() != c)
            return false;
        ++at_;
        return true;
    }

    std::string_view text_;
    LineFields& line_;
    std::size_t at_ = 0;
    std::string key_;
    std::string scratch_;
};

// What encodeIdentity wrote; nothing when it is anything else.
std::optional<platform::EntryIdentity> decodeIdentity(const LineFields& line) {
    using K = LineFields;
    // An array is `other` as well, but it leaves no identity parts behind, so its missing type
    // refuses it.
    if (line.fields[K::trashIdentity].kind != Field::Kind::other ||
        !line.identity[K::type].string())
        return std::nullopt;
    platform::EntryIdentity identity;
    const std::string& type = *line.identity[K::type].string();
    const auto named = std::find_if(std::begin(typeNames), std::end(typeNames),
                                    [&type](const auto& entry) { return type == entry.second; });
    if (named == std::end(typeNames))
        return std::nullopt;
    identity.type = named->first;
    const auto device = line.identity[K::device].number<std::uint64_t>();
    const auto inode = line.identity[K::inode].number<std::uint64_t>();
    const auto size = line.identity[K::size].number<std::int64_t>();
    const auto allocated = line.identity[K::allocatedBytes].number<std::int64_t>();
    // These four are required; an identity with one missing could not be compared in full.
    if (!device || !inode || !size || !allocated)
        return std::nullopt;
    identity.device = *device;
    identity.inode = *inode;
    identity.size = *size;
    identity.allocatedBytes = *allocated;
    // Absent means unknown. Present but not a number, null included, makes the whole identity
    // unreadable.
    if (line.identity[K::birthTime].present()) {
        const auto birth = line.identity[K::birthTime].number<std::int64_t>();
        if (!birth)
            return std::nullopt;
        identity.birthTime = *birth;
    }
    return identity;
}

// Required fields are clean, time, program, path, title, category, action, outcome and freedBytes;
// without one of them the line is refused. Optional ones may be absent, but a wrong kind of value
// refuses the line as well, so no entry comes back half read.
std::optional<HistoryEntry> decode(std::string_view text) {
    using K = LineFields;
    LineFields line;
    if (!WrittenLine(text, line).read()) {
        // The quick reader may have stopped midway, leaving fields, depth and slot set; the parser
        // has to start from none.
        line = LineFields();
        // Valid JSON that is not an object, such as a bare number, parses well and is refused by
        // the second test.
        if (!json::sax_parse(text.begin(), text.end(), &line) || !line.object)
            return std::nullopt;
    }
    Field* f = line.fields;
    HistoryEntry e;
    // Moves the string out of its field and leaves `into` untouched when the field holds no
    // string.
    const auto take = [](Field& field, std::string& into) {
        if (!field.string())
            return false;
        into = std::move(field.text);
        return true;
    };
    std::string time;
    if (!take(f[K::clean], e.clean) || !take(f[K::time], time))
        return std::nullopt;
    const auto parsed = parseISO8601(time);
    if (!parsed)
        return std::nullopt;
    e.time = *parsed;
    if (!take(f[K::program], e.program))
        return std::nullopt;
    auto path = fileText(f[K::path], f[K::pathBytes]);
    if (!path)
        return std::nullopt;
    e.path = std::move(*path);
    if (!take(f[K::title], e.title) || !take(f[K::category], e.category) ||
        !take(f[K::action], e.action) || !take(f[K::outcome], e.outcome))
        return std::nullopt;
    // A line without a message is taken, with the entry's message left as it was made.
    if (f[K::message].present() && !take(f[K::message], e.message))
        return std::nullopt;
    const auto freed = f[K::freedBytes].number<std::int64_t>();
    if (!freed)
        return std::nullopt;
    e.freedBytes = *freed;
    if (f[K::trashEntry].present()) {
        e.trashEntry = fileText(f[K::trashEntry], f[K::trashEntryBytes]);
        if (!e.trashEntry)
            return std::nullopt;
    }
    // This comes after trashEntry because the fallback depends on it. A line with a trashEntry,
    // freedBytes of 500 and no trashedBytes becomes 500 in the Trash and 0 freed; without a
    // trashEntry the 500 stay freed.
    if (f[K::trashedBytes].present()) {
        const auto trashed = f[K::trashedBytes].number<std::int64_t>();
        if (!trashed)
            return std::nullopt;
        e.trashedBytes = *trashed;
    } else if (e.trashEntry) {
        // Older lines counted a move to the Trash as freed.
        e.trashedBytes = std::exchange(e.freedBytes, 0);
    }
    // Lines of older versions say nothing of what the entry was.
    if (f[K::trashIdentity].present()) {
        e.trashIdentity = decodeIdentity(line);
        if (!e.trashIdentity)
            return std::nullopt;
    }
    return e;
}

} // namespace

// For a scan file /a/scan.json this gives /a/history.jsonl.
std::filesystem::path fileBeside(const std::filesystem::path& scanFile) {
    return scanFile.parent_path() / "history.jsonl";
}

// The process number keeps apart two processes that start cleaning at the same moment. With
// process 812 and 4567 microseconds into the second, the name ends in "-812.004567".
std::string newClean(Date now) {
    // The time's fraction of a second too: one process may clean twice within a second.
    const auto fraction =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
        1'000'000;
    // Room for six digits and the closing zero; the remainder above is below a million.
    char micros[8];
    std::snprintf(micros, sizeof micros, "%06lld", static_cast<long long>(fraction));
    return formatISO8601(now) + "-" + std::to_string(::getpid()) + "." + micros;
}

HistoryEntry entryFor(const CleanupOutcome& outcome, const std::string& clean,
                      const std::string& program, Date time) {
    const Finding& f = outcome.finding;
    // A cancelled item is known only by its message, so this text has to stay the same as the one
    // the cleaner sets.
    const bool cancelled = !outcome.succeeded && !outcome.partial && outcome.message == "cancelled";
    // Values are given by position and must follow the order of HistoryEntry's members.
    return {clean,
            time,
            program,
            f.path,
            f.title,
            f.categoryID,
            f.action.summary(),
            outcome.succeeded ? "cleaned"
            : outcome.partial ? "partial"
            : cancelled       ? "cancelled"
                              : "skipped",
            outcome.message,
            outcome.freedBytes,
            outcome.trashedBytes,
            outcome.trashEntry,
            outcome.trashIdentity};
}

// The copy keeps the clean and the path, which make up itemKey, so cleansOf can find the item the
// line is about. Byte counts and Trash details are cleared: the line itself neither frees nor
// moves anything, and Lines must not offer it for putting back.
HistoryEntry putBackLine(const HistoryEntry& entry, const std::string& program, Date time) {
    HistoryEntry line = entry;
    line.time = time;
    line.program = program;
    line.outcome = "put back";
    line.message = "put back";
    line.freedBytes = 0;
    line.trashedBytes = 0;
    line.trashEntry.reset();
    line.trashIdentity.reset();
    line.putBack = false;
    return line;
}

// Since decode is the test, whatever encode writes must be readable by decode, or a trim would
// drop it.
void append(const std::filesystem::path& file, const HistoryEntry& entry, std::size_t limit) {
    // A trim keeps only lines a reader takes.
    platform::LineFile::append(file, encode(entry), limit,
                               [](std::string_view line) { return decode(line).has_value(); });
}

// The clean's name is made once here and shared by every entry recorded, which is what groups them
// later.
Recorder::Recorder(std::filesystem::path file, std::string program, Date started)
    : file_(std::move(file))
    , program_(std::move(program))
    , clean_(newClean(started)) {}

void Recorder::record(const CleanupOutcome& outcome) {
    // Counted before the attempt, so missed_ is never above recorded_ and failure() can compare
    // the two.
    ++recorded_;
    try {
        append(file_, entryFor(outcome, clean_, program_, std::chrono::system_clock::now()));
    } catch (const std::exception& error) {
        // An error in writing history does not stop the clean. Every miss is counted, but only the
        // first cause is kept for the message.
        ++missed_;
        if (!cause_)
            cause_ = error.what();
    }
}

std::optional<std::string> Recorder::failure() const {
    if (!cause_)
        return std::nullopt;
    std::string sentence = "The clean history could not be written (" + *cause_ + "), so ";
    // When every item was missed the whole clean is reported; with 1 missed of 3 the sentence ends
    // "1 of this clean’s 3 items is missing from it."
    if (missed_ == recorded_)
        return sentence + "this clean is missing from it.";
    return sentence + std::to_string(missed_) + " of this clean\u2019s " +
           std::to_string(recorded_) + " items " + (missed_ == 1 ? "is" : "are") +
           " missing from it.";
}

std::string itemKey(const HistoryEntry& entry) {
    return entry.clean + '\n' + entry.path;
}

// Eight hex digits, or empty text for an entry with nothing in the Trash. Equal lines give equal
// IDs on every run, so an ID shown once can be used later.
std::string restoreID(const HistoryEntry& entry) {
    if (!entry.trashEntry)
        return {};
    // FNV-1a over what tells the lines apart: a clean acts on a path once.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string* part : {&entry.clean, &entry.path, &*entry.trashEntry}) {
        for (const char c : *part)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        // Marks the end of each part, so that "ab" then "c" and "a" then "bc" do not feed the same
        // bytes to the hash.
        hash = (hash ^ 0xFF) * 1099511628211ull;
    }
    char text[9];
    // Folds the upper half into the lower, so all 64 bits have a say in the 32 that are shown.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
    return text;
}

// Builds the lookups once, all holding indexes into entries_; keys_ and ids_ run parallel to it.
// The entries must therefore keep their order afterwards.
Lines::Lines(std::vector<HistoryEntry> entries)
    : entries_(std::move(entries)) {
    keys_.reserve(entries_.size());
    ids_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const HistoryEntry& e = entries_[i];
        keys_.push_back(itemKey(e));
        ids_.push_back(restoreID(e));
        // emplace keeps the first line of an item, and lines that only report a putting back are
        // left out, so itemLine leads to the line of the clean itself.
        if (e.outcome != "put back")
            items_.emplace(keys_.back(), i);
        if (e.trashEntry) {
            // A list, because different entries can share a 32-bit ID; the caller has to deal with
            // more than one match.
            byID_[ids_.back()].push_back(i);
            // Assigned anew each time, so the last line naming a Trash entry wins.
            newestByEntry_[*e.trashEntry] = i;
        }
    }
}

// Indexes in the order of the file, and an empty list for an unknown ID.
std::vector<std::size_t> Lines::withID(const std::string& id) const {
    const auto found = byID_.find(id);
    return found == byID_.end() ? std::vector<std::size_t>{} : found->second;
}

std::optional<std::size_t> Lines::itemLine(const std::string& key) const {
    const auto found = items_.find(key);
    return found == items_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::size_t> Lines::newestNaming(const std::string& trashEntry) const {
    const auto found = newestByEntry_.find(trashEntry);
    return found == newestByEntry_.end() ? std::nullopt : std::optional(found->second);
}

// One pass in the order of the file, since a putting back refers to an item met before it. Places
// are remembered as indexes, because the vectors move their elements as they grow.
std::vector<PastClean> cleansOf(const std::vector<HistoryEntry>& entries) {
    std::vector<PastClean> cleans;
    std::unordered_map<std::string, std::size_t> byID;
    // Each item's clean and place in it.
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> items;
    for (const HistoryEntry& e : entries) {
        const std::string key = itemKey(e);
        if (e.outcome == "put back") {
            const auto found = items.find(key);
            if (found == items.end())
                continue; // its clean's line was trimmed away, or never was
            PastClean& clean = cleans[found->second.first];
            HistoryEntry& item = clean.items[found->second.second];
            // Counts once: a second such line finds putBack set and changes nothing. An item that
            // put 500 bytes in the Trash takes those 500 off its clean, while freedBytes stays as
            // it was.
            if (item.trashEntry && !item.putBack) {
                item.putBack = true;
                clean.trashedBytes -= std::exchange(item.trashedBytes, 0);
            }
            continue;
        }
        // Only the first line of an item counts, so a repeated one does not add its bytes twice.
        if (items.contains(key))
            continue;
        // An already known clean keeps its index; a new one gets the index that the push_back
        // below fills.
        const auto [at, added] = byID.emplace(e.clean, cleans.size());
        if (added)
            cleans.push_back({e.clean, e.program, e.time, 0, 0, {}});
        PastClean& clean = cleans[at->second];
        // Taken before the item is added, so the size is the index it is about to get.
        items.emplace(key, std::pair{at->second, clean.items.size()});
        // Lines carry the time of each item, so the earliest one stands for the start of the
        // clean.
        clean.started = std::min(clean.started, e.time);
        clean.freedBytes += e.freedBytes;
        clean.trashedBytes += e.trashedBytes;
        clean.items.push_back(e);
        // Whether an item was put back follows from later lines alone, not from the entry passed
        // in.
        clean.items.back().putBack = false;
    }
    return cleans;
}

// Decides for each item still counted as in the Trash where its bytes belong now. Item and clean
// are changed together so that their sums agree. A second run with the same arguments changes
// nothing more, because a settled item has no trashedBytes left.
void settle(std::vector<PastClean>& cleans, const std::vector<HistoryEntry>& entries,
            const std::unordered_set<std::string>& inTrash,
            const std::unordered_set<std::string>& backInPlace,
            const std::unordered_map<std::string, std::string>& unchecked) {
    // An emptying of the Trash counted what it freed, what earlier moves put there
    // included: those moves count as neither freed nor in the Trash from then on. Lines
    // go in as items end, so the file's order says which moves came before it (times
    // are to the second).
    std::unordered_map<std::string, std::size_t> lineOf;
    std::optional<std::size_t> lastEmptied;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HistoryEntry& e = entries[i];
        // emplace keeps the item's first line; a later line about putting it back has the same key
        // and must not make the move look newer.
        lineOf.emplace(itemKey(e), i);
        // An emptying is an entry of the trash category that moved nothing there itself.
        // Overwriting the index leaves the last one, the only one needed, as it comes after all
        // moves that any earlier one covered.
        if (e.category == "trash" && !e.trashEntry &&
            (e.outcome == "cleaned" || e.outcome == "partial"))
            lastEmptied = i;
    }
    for (PastClean& clean : cleans)
        for (HistoryEntry& item : clean.items) {
            const std::string key = itemKey(item);
            if (item.putBack || item.trashedBytes == 0 || inTrash.contains(key))
                continue;
            // Found at its old place, so it was put back without a line saying so; its bytes were
            // not freed.
            if (backInPlace.contains(key)) {
                clean.trashedBytes -= std::exchange(item.trashedBytes, 0);
                item.putBack = true;
                continue;
            }
            // Where it could not be found out what became of the item, its numbers stay as
            // recorded.
            if (unchecked.contains(key))
                continue;
            // Neither in the Trash nor back in place, so the item is gone and its bytes leave the
            // Trash sum in any case.
            const std::int64_t bytes = std::exchange(item.trashedBytes, 0);
            clean.trashedBytes -= bytes;
            // A partial clean keeps its own message, which says what went wrong.
            if (item.outcome == "cleaned")
                item.message = "moved to Trash, which has since been emptied";
            const auto line = lineOf.find(key);
            // With a move of 300 bytes at index 4 and an emptying at index 9, the emptying's own
            // entry already holds the 300, so they are not added again. Without an emptying after
            // the move, the 300 become freed below.
            if (lastEmptied && line != lineOf.end() && line->second < *lastEmptied)
                continue;
            clean.freedBytes += bytes;
            item.freedBytes += bytes;
        }
}

// Adds the sums as they stand, so settle has to run first for its corrections to show.
Totals totalsOf(const std::vector<PastClean>& cleans) {
    Totals totals;
    for (const PastClean& clean : cleans) {
        totals.freedBytes += clean.freedBytes;
        totals.trashedBytes += clean.trashedBytes;
    }
    return totals;
}

// A file that is refused or cannot be read gives a warning and no entries, so callers can go on
// without a history.
Contents read(const std::filesystem::path& file) {
    Contents contents;
    std::optional<platform::LineFile::Tail> tail;
    try {
        tail = platform::LineFile::readTail(file, maxBytes);
    } catch (const platform::FileRefused& refused) {
        contents.warnings.push_back(std::string(refused.what()) + ", so it was not read.");
        return contents;
    } catch (const std::system_error& error) {
        contents.warnings.push_back(file.string() + " could not be read (" +
                                    lowercased(error.code().message()) + ").");
        return contents;
    }
    // Having nothing to read is not worth a warning.
    if (!tail)
        return contents;
    // Lines are numbered only when the whole file was read.
    if (tail->cut)
        contents.warnings.push_back(file.string() + " is larger than " +
                                    std::to_string(maxBytes / 1'000'000) +
                                    " MB: only its newest lines were read.");
    std::size_t number = 0;
    for (const std::string_view line : splitLines(tail->text)) {
        // Empty lines are counted too, so the number in a warning matches the line in an editor.
        ++number;
        if (line.empty())
            continue;
        // A damaged line costs only itself; those after it are still read.
        if (auto entry = decode(line))
            contents.entries.push_back(std::move(*entry));
        else
            contents.warnings.push_back(tail->cut
                                            ? "A damaged line of " + file.string() + " was skipped."
                                            : "Line " + std::to_string(number) + " of " +
                                                  file.string() + " is damaged and was skipped.");
    }
    return contents;
}

} // namespace sorvane::CleanHistory
