/*
 * Lets one clean at a time run in a folder and tells a refused caller who is running. The file
 * lock alone decides that; the text in the lock file only names the holder. tryAcquire writes that
 * text after it gets the lock, or has holderOf read it when refused, and refusal turns the result
 * into a sentence.
 */
#include "clean/CleanLock.h"

#include "platform/FileAttributes.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace sorvane {

namespace {

constexpr const char* fileName = "clean.lock";

// "PROGRAM PID" as a holder writes it; anything else says nothing.
std::optional<std::string> holderOf(const std::string& text) {
    // "sorvane 4242\n" gives "sorvane, process 4242". The program name and the digits are both
    // checked, so stray text never gets into the message.
    const auto space = text.find(' ');
    if (space == std::string::npos)
        return std::nullopt;
    const std::string program = text.substr(0, space);
    std::string pid = text.substr(space + 1);
    while (!pid.empty() && pid.back() == '\n')
        pid.pop_back();
    if ((program != "sorvane" && program != "sorvane-app") || pid.empty() || pid.size() > 10 ||
        pid.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return program + ", process " + pid;
}

} // namespace

std::variant<CleanLock, CleanLock::Held> CleanLock::tryAcquire(const std::filesystem::path& folder,
                                                               const std::string& program) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / fileName;
    std::optional<platform::FileLock> lock = platform::FileLock::tryAcquire(path);
    if (!lock) {
        // Read without the lock, so the holder may be between emptying and writing the file; the
        // refusal then stands without a name.
        const auto text = platform::readSmallFile(path.string());
        return Held{text ? holderOf(*text) : std::nullopt};
    }
    const std::string holder = program + " " + std::to_string(::getpid()) + "\n";
    // Emptied first, because a shorter text would otherwise leave the end of a longer one behind
    // it.
    if (::ftruncate(lock->descriptor(), 0) != 0 ||
        ::pwrite(lock->descriptor(), holder.data(), holder.size(), 0) !=
            static_cast<ssize_t>(holder.size()))
        throw std::system_error(errno, std::generic_category(), path.string());
    return CleanLock(std::move(*lock));
}

std::string CleanLock::refusal(const Held& held) {
    return held.holder ? "Another clean is running (" + *held.holder + ")."
                       : std::string("Another clean is running.");
}

} // namespace sorvane
