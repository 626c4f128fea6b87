/*
 * Takes two locks in a fixed order, the folder's and then the file's, and hands both over in one
 * object. If either is refused, the attempt ends with the holder's name as far as the file's text,
 * written by an earlier success, can be parsed.
 */
#include "clean/CleanLock.h"

#include "platform/FileAttributes.h"

#include <unistd.h>

namespace sorvane {

namespace {

constexpr const char* fileName = "clean.lock";

// "PROGRAM PID" as a holder writes it; anything else says nothing.
std::optional<std::string> holderOf(const std::string& text) {
    const auto space = text.find(' ');
    if (space == std::string::npos)
        return std::nullopt;
    const std::string program = text.substr(0, space);
    std::string pid = text.substr(space + 1);
    while (!pid.empty() && pid.back() == '\n')
        pid.pop_back();
    // Only two program names and one to ten digits reach the message: "sorvane 4242\n" gives
    // "sorvane, process 4242", but "sorvane 42 7" gives nothing, as its second space is no digit.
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
    // A file that cannot be read or parsed still means held, only without a name.
    const auto held = [&path] {
        const auto text = platform::readRegularFile(path.string(), 4096, platform::Links::refuse);
        return Held{text ? holderOf(*text) : std::nullopt};
    };
    std::optional<platform::FileLock> folderLock = platform::FileLock::tryAcquireFolder(folder);
    if (!folderLock)
        return held();
    // The note is written only once both locks are held, so a refused program never puts its own
    // name there.
    std::optional<platform::FileLock> fileLock = platform::FileLock::tryAcquire(path);
    if (!fileLock)
        return held();
    // Without a free block the lock holds all the same; only its holder goes unnamed.
    fileLock->note(program + " " + std::to_string(::getpid()) + "\n");
    return CleanLock(std::move(*folderLock), std::move(*fileLock));
}

std::string CleanLock::refusal(const Held& held) {
    return held.holder ? "Another clean is running (" + *held.holder + ")."
                       : std::string("Another clean is running.");
}

} // namespace sorvane
