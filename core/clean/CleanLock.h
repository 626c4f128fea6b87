#pragma once

#include "platform/FileLock.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace sorvane {

// The one lock every clean holds while it runs, the command line's and the app's alike:
// two cleans at once would act on the same items and both report them removed. It is held
// on the folder of the saved report and on the lock file beside it ("clean.lock"), so that
// deleting or replacing the file lets no second clean start. The file names its holder
// when it can be written, so whoever is refused can say which program holds it; nothing
// about it needs a free block, since a full volume is when a clean is needed most.
class CleanLock {
public:
    // Someone else's clean: the program and its process id, when the file says.
    struct Held {
        std::optional<std::string> holder; // "sorvane-app, process 4242"
    };

    // Takes the lock in `folder` (made when missing) for `program`, without waiting.
    // Throws std::system_error when the folder or the lock file cannot be locked.
    static std::variant<CleanLock, Held> tryAcquire(const std::filesystem::path& folder,
                                                    const std::string& program);

    // "Another clean is running (sorvane-app, process 4242)."
    static std::string refusal(const Held& held);

private:
    CleanLock(platform::FileLock folder, platform::FileLock file)
        : folder_(std::move(folder))
        , file_(std::move(file)) {}
    platform::FileLock folder_;
    platform::FileLock file_; // what older versions lock, and the holder's name
};

} // namespace sorvane
