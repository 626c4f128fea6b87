#include "clean/CleanHistory.h"

#include "model/FileText.h"
#include "model/Text.h"
#include "platform/Files.h"
#include "platform/LineFile.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace sorvane::CleanHistory {

namespace {

using nlohmann::json;

using Type = platform::EntryIdentity::Type;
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
    if (identity.birthTime)
        object["birthTime"] = *identity.birthTime;
    return object;
}

// Throws json::exception when it is not what encodeIdentity wrote.
platform::EntryIdentity decodeIdentity(const json& object) {
    platform::EntryIdentity identity;
    const std::string type = object.at("type").get<std::string>();
    const auto named = std::find_if(std::begin(typeNames), std::end(typeNames),
                                    [&type](const auto& entry) { return type == entry.second; });
    if (named == std::end(typeNames))
        throw json::other_error::create(501, "unknown type", &object);
    identity.type = named->first;
    identity.device = object.at("device").get<std::uint64_t>();
    identity.inode = object.at("inode").get<std::uint64_t>();
    identity.size = object.at("size").get<std::int64_t>();
    identity.allocatedBytes = object.at("allocatedBytes").get<std::int64_t>();
    if (object.contains("birthTime"))
        identity.birthTime = object.at("birthTime").get<std::int64_t>();
    return identity;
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
    return line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<HistoryEntry> decode(std::string_view text) {
    try {
        const json line = json::parse(text);
        HistoryEntry e;
        e.clean = line.at("clean").get<std::string>();
        const auto time = parseISO8601(line.at("time").get<std::string>());
        if (!time)
            return std::nullopt;
        e.time = *time;
        e.program = line.at("program").get<std::string>();
        auto path = FileText::get(line, "path");
        if (!path)
            return std::nullopt;
        e.path = std::move(*path);
        e.title = line.at("title").get<std::string>();
        e.category = line.at("category").get<std::string>();
        e.action = line.at("action").get<std::string>();
        e.outcome = line.at("outcome").get<std::string>();
        e.message = line.value("message", std::string());
        e.freedBytes = line.at("freedBytes").get<std::int64_t>();
        if (line.contains("trashEntry")) {
            e.trashEntry = FileText::get(line, "trashEntry");
            if (!e.trashEntry)
                return std::nullopt;
        }
        if (line.contains("trashedBytes")) {
            e.trashedBytes = line.at("trashedBytes").get<std::int64_t>();
        } else if (e.trashEntry) {
            // Older lines counted a move to the Trash as freed.
            e.trashedBytes = std::exchange(e.freedBytes, 0);
        }
        // Lines of older versions say nothing of what the entry was.
        if (line.contains("trashIdentity"))
            e.trashIdentity = decodeIdentity(line.at("trashIdentity"));
        return e;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::filesystem::path fileBeside(const std::filesystem::path& scanFile) {
    return scanFile.parent_path() / "history.jsonl";
}

std::string newClean(Date now) {
    // The time's fraction of a second too: one process may clean twice within a second.
    const auto fraction =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
        1'000'000;
    char micros[8];
    std::snprintf(micros, sizeof micros, "%06lld", static_cast<long long>(fraction));
    return formatISO8601(now) + "-" + std::to_string(::getpid()) + "." + micros;
}

HistoryEntry entryFor(const CleanupOutcome& outcome, const std::string& clean,
                      const std::string& program, Date time) {
    const Finding& f = outcome.finding;
    const bool cancelled = !outcome.succeeded && !outcome.partial && outcome.message == "cancelled";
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

void append(const std::filesystem::path& file, const HistoryEntry& entry, std::size_t limit) {
    // A trim keeps only lines a reader takes.
    platform::LineFile::append(file, encode(entry), limit,
                               [](std::string_view line) { return decode(line).has_value(); });
}

Recorder::Recorder(std::filesystem::path file, std::string program, Date started)
    : file_(std::move(file))
    , program_(std::move(program))
    , clean_(newClean(started)) {}

void Recorder::record(const CleanupOutcome& outcome) {
    ++recorded_;
    try {
        append(file_, entryFor(outcome, clean_, program_, std::chrono::system_clock::now()));
    } catch (const std::exception& error) {
        ++missed_;
        if (!cause_)
            cause_ = error.what();
    }
}

std::optional<std::string> Recorder::failure() const {
    if (!cause_)
        return std::nullopt;
    std::string sentence = "The clean history could not be written (" + *cause_ + "), so ";
    if (missed_ == recorded_)
        return sentence + "this clean is missing from it.";
    return sentence + std::to_string(missed_) + " of this clean\u2019s " +
           std::to_string(recorded_) + " items " + (missed_ == 1 ? "is" : "are") +
           " missing from it.";
}

std::string itemKey(const HistoryEntry& entry) {
    return entry.clean + '\n' + entry.path;
}

std::string restoreID(const HistoryEntry& entry) {
    if (!entry.trashEntry)
        return {};
    // FNV-1a over what tells the lines apart: a clean acts on a path once.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string* part : {&entry.clean, &entry.path, &*entry.trashEntry}) {
        for (const char c : *part)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        hash = (hash ^ 0xFF) * 1099511628211ull;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
    return text;
}

Lines::Lines(std::vector<HistoryEntry> entries)
    : entries_(std::move(entries)) {
    keys_.reserve(entries_.size());
    ids_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const HistoryEntry& e = entries_[i];
        keys_.push_back(itemKey(e));
        ids_.push_back(restoreID(e));
        if (e.outcome != "put back")
            items_.emplace(keys_.back(), i);
        if (e.trashEntry) {
            byID_[ids_.back()].push_back(i);
            newestByEntry_[*e.trashEntry] = i;
        }
    }
}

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
            if (item.trashEntry && !item.putBack) {
                item.putBack = true;
                clean.trashedBytes -= std::exchange(item.trashedBytes, 0);
            }
            continue;
        }
        if (items.contains(key))
            continue;
        const auto [at, added] = byID.emplace(e.clean, cleans.size());
        if (added)
            cleans.push_back({e.clean, e.program, e.time, 0, 0, {}});
        PastClean& clean = cleans[at->second];
        items.emplace(key, std::pair{at->second, clean.items.size()});
        clean.started = std::min(clean.started, e.time);
        clean.freedBytes += e.freedBytes;
        clean.trashedBytes += e.trashedBytes;
        clean.items.push_back(e);
        clean.items.back().putBack = false;
    }
    return cleans;
}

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
        lineOf.emplace(itemKey(e), i);
        if (e.category == "trash" && !e.trashEntry &&
            (e.outcome == "cleaned" || e.outcome == "partial"))
            lastEmptied = i;
    }
    for (PastClean& clean : cleans)
        for (HistoryEntry& item : clean.items) {
            const std::string key = itemKey(item);
            if (item.putBack || item.trashedBytes == 0 || inTrash.contains(key))
                continue;
            if (backInPlace.contains(key)) {
                clean.trashedBytes -= std::exchange(item.trashedBytes, 0);
                item.putBack = true;
                continue;
            }
            if (unchecked.contains(key))
                continue;
            const std::int64_t bytes = std::exchange(item.trashedBytes, 0);
            clean.trashedBytes -= bytes;
            if (item.outcome == "cleaned")
                item.message = "moved to Trash, which has since been emptied";
            const auto line = lineOf.find(key);
            if (lastEmptied && line != lineOf.end() && line->second < *lastEmptied)
                continue;
            clean.freedBytes += bytes;
            item.freedBytes += bytes;
        }
}

Totals totalsOf(const std::vector<PastClean>& cleans) {
    Totals totals;
    for (const PastClean& clean : cleans) {
        totals.freedBytes += clean.freedBytes;
        totals.trashedBytes += clean.trashedBytes;
    }
    return totals;
}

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
    if (!tail)
        return contents;
    // Lines are numbered only when the whole file was read.
    if (tail->cut)
        contents.warnings.push_back(file.string() + " is larger than " +
                                    std::to_string(maxBytes / 1'000'000) +
                                    " MB: only its newest lines were read.");
    std::size_t number = 0;
    for (const std::string_view line : splitLines(tail->text)) {
        ++number;
        if (line.empty())
            continue;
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
