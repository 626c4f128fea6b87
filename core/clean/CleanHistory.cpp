#include "clean/CleanHistory.h"

#include "model/FileText.h"
#include "model/Text.h"
#include "platform/Descriptor.h"
#include "platform/FileAttributes.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace sorvane::CleanHistory {

namespace {

using nlohmann::json;
using platform::Descriptor;

[[noreturn]] void fail(const std::filesystem::path& file, const char* what) {
    throw std::system_error(errno, std::generic_category(),
                            std::string(what) + " the clean history " + file.string());
}

std::string encode(const HistoryEntry& e) {
    json line{
        {"clean", e.clean},     {"time", formatISO8601(e.time)}, {"program", e.program},
        {"title", e.title},     {"category", e.category},        {"action", e.action},
        {"outcome", e.outcome}, {"message", e.message},          {"freedBytes", e.freedBytes}};
    // Byte for byte, as the report keeps paths: an item is put back by them.
    FileText::put(line, "path", e.path);
    if (e.trashEntry)
        FileText::put(line, "trashEntry", *e.trashEntry);
    return line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<HistoryEntry> decode(const std::string& text) {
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
        return e;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Under an exclusive lock on `fd`, the file at `file`: its newest `keep` lines go to a new
// file that then takes its place in one step.
void rotate(const std::filesystem::path& file, int fd, std::size_t keep) {
    std::string text;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0)
            fail(file, "Could not read");
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    // The newest `keep` lines start after the keep-th line end from the back (the very
    // last one ends the file).
    std::size_t start = 0;
    std::size_t ends = 0;
    for (std::size_t i = text.size(); i > 0; --i)
        if (text[i - 1] == '\n' && i != text.size() && ++ends == keep) {
            start = i;
            break;
        }
    const std::filesystem::path temporary =
        file.string() + "." + std::to_string(::getpid()) + ".new";
    const Descriptor out(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out.valid())
        fail(file, "Could not rewrite");
    const std::string kept = text.substr(start);
    if (::write(out.get(), kept.data(), kept.size()) != static_cast<ssize_t>(kept.size()) ||
        ::fsync(out.get()) != 0 || ::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        fail(file, "Could not rewrite");
    }
}

} // namespace

std::filesystem::path fileBeside(const std::filesystem::path& scanFile) {
    return scanFile.parent_path() / "history.jsonl";
}

std::string newClean(Date now) {
    return formatISO8601(now) + "-" + std::to_string(::getpid());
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
            outcome.trashEntry};
}

void append(const std::filesystem::path& file, const HistoryEntry& entry, std::size_t keep) {
    const std::string line = encode(entry);
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // A rotation may put a new file in place between the open and the lock: then again.
    for (;;) {
        const Descriptor fd(
            ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.valid())
            fail(file, "Could not open");
        if (::flock(fd.get(), LOCK_SH) != 0)
            fail(file, "Could not lock");
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.get(), &opened) != 0)
            fail(file, "Could not read");
        if (::stat(file.c_str(), &named) != 0 || !sameFile(opened, named))
            continue;
        if (::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            fail(file, "Could not add to");
        // Past about 256 bytes a kept line, the newest half of them stay.
        if (static_cast<std::size_t>(opened.st_size) + line.size() <= keep * 256)
            return;
        if (::flock(fd.get(), LOCK_EX) != 0)
            fail(file, "Could not lock");
        if (::stat(file.c_str(), &named) == 0 && sameFile(opened, named) &&
            static_cast<std::size_t>(named.st_size) > keep * 256)
            rotate(file, fd.get(), keep / 2);
        return;
    }
}

Recorder::Recorder(std::filesystem::path file, std::string program, Date started)
    : file_(std::move(file))
    , program_(std::move(program))
    , clean_(newClean(started)) {}

void Recorder::record(const CleanupOutcome& outcome) {
    try {
        append(file_, entryFor(outcome, clean_, program_, std::chrono::system_clock::now()));
    } catch (const std::exception& error) {
        if (!failure_)
            failure_ = error.what();
    }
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

std::vector<PastClean> cleansOf(const std::vector<HistoryEntry>& entries) {
    std::vector<PastClean> cleans;
    std::unordered_map<std::string, std::size_t> byID;
    std::unordered_set<std::string> items;
    for (const HistoryEntry& e : entries) {
        if (!items.insert(itemKey(e)).second)
            continue;
        const auto [at, added] = byID.emplace(e.clean, cleans.size());
        if (added)
            cleans.push_back({e.clean, e.program, e.time, 0, {}});
        PastClean& clean = cleans[at->second];
        clean.started = std::min(clean.started, e.time);
        clean.freedBytes += e.freedBytes;
        clean.items.push_back(e);
    }
    return cleans;
}

Contents read(const std::filesystem::path& file) {
    Contents contents;
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return contents;
    const std::optional<std::string> text =
        platform::readRegularFile(file.string(), maxBytes, platform::Links::refuse);
    if (!text) {
        contents.warnings.push_back(file.string() +
                                    " is not a regular file or too large, so it was not read.");
        return contents;
    }
    std::size_t number = 0;
    for (const std::string_view line : splitLines(*text)) {
        ++number;
        if (line.empty())
            continue;
        if (auto entry = decode(std::string(line)))
            contents.entries.push_back(std::move(*entry));
        else
            contents.warnings.push_back("Line " + std::to_string(number) + " of " + file.string() +
                                        " is damaged and was skipped.");
    }
    return contents;
}

} // namespace sorvane::CleanHistory
