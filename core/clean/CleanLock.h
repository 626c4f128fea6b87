#pragma once

#include "platform/FileLock.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace sorvane {

// The one lock every clean holds while it runs, the command line's and the app's alike:
// two cleans at once would act on the same items and both report them removed. The lock
// file ("clean.lock" beside the saved report) names its holder, so whoever is refused can
// say which program holds it.
class CleanLock {
public:
    // Someone else's clean: the program and its process id, when the file says.
    struct Held {
        std::optional<std::string> holder; // "sorvane-app, process 4242"
    };

    // Takes the lock in `folder` (made when missing) for `program`, without waiting.
    // Throws std::system_error when the lock file cannot be opened or written.
    static std::variant<CleanLock, Held> tryAcquire(const std::filesystem::path& folder,
                                                    const std::string& program);

    // "Another clean is running (sorvane-app, process 4242)."
    static std::string refusal(const Held& held);

private:
    explicit CleanLock(platform::FileLock lock)
        : lock_(std::move(lock)) {}
    platform::FileLock lock_;
};

} // namespace sorvane
