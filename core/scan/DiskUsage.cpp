#include "scan/DiskUsage.h"

#include "platform/DirectoryReader.h"
#include "platform/ProcessUsage.h"
#include "platform/Processors.h"
#include "platform/Volumes.h"
#include "scan/BulkWalker.h"
#include "scan/PoolGrowth.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_set>

namespace sorvane {

namespace {

using platform::FileStatus;

// The fields are filled by position, and the first two are both bool, so swapping them here or in
// VolumeSupport would still compile.
VolumeSupport probe(const std::string& path) {
    const platform::VolumeFeatures features = platform::volumeFeatures(path.c_str());
    return {features.privateSize, features.cloneCounts, features.blockSize};
}

// Builds the entry for a path that is measured by itself and is not a folder. Whatever is not a
// symbolic link is counted as a regular file.
BulkWalker::Entry entryOf(const FileStatus& status, const std::string& path) {
    BulkWalker::Entry entry;
    const auto slash = path.find_last_of('/');
    entry.isFinderMetadata =
        (slash == std::string::npos ? path : path.substr(slash + 1)) == ".DS_Store";
    entry.device = status.device;
    entry.type = status.kind == FileStatus::Kind::symbolicLink ? BulkWalker::symbolicLinkType
                                                               : BulkWalker::regularType;
    entry.modified = {status.modifiedSeconds, status.modifiedNanoseconds};
    entry.fileID = status.inode;
    entry.links = status.links;
    entry.allocated = status.allocated;
    entry.compressed = status.compressed;
    return entry;
}

// Runs the measurements of a list of paths on a set of workers. A worker takes the next
// path when it is free; once no path is left, a worker that runs dry takes over folders
// that another worker has not entered yet, so one large tree keeps every worker busy.
// Each worker counts into its own walker; the walkers of one path are merged when the
// last one ends, which keeps hard-linked files counted once.
class Engine {
public:
    using SupportFor = std::function<VolumeSupport(std::int32_t, const std::string&)>;
    using Deliver = std::function<void(std::size_t, SizeResult&&)>;

    Engine(const std::vector<std::string>& paths,
           const std::function<bool(const std::string&)>& detectClones, SupportFor supportFor,
           Deliver deliver, std::size_t width, const platform::ProcessUsage* programs,
           std::stop_token stop)
        : paths_(paths)
        , detectClones_(detectClones)
        , supportFor_(std::move(supportFor))
        , deliver_(std::move(deliver))
        , limit_(width)
        , programs_(programs)
        , stop_(std::move(stop)) {
        measurements_.reserve(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            measurements_.push_back(std::make_unique<Measurement>());
    }

    // Lets one more worker join, up to the width the engine was made for: false once
    // every measurement has ended or been left out. The pool calls work() on it next.
    bool addWorker() {
        std::lock_guard guard(lock_);
        if (finished_ || width_ == limit_)
            return false;
        ++width_;
        return true;
    }

    // Entries listed so far by every worker.
    std::uint64_t listed() const { return listed_.load(std::memory_order_relaxed); }

    // Starts with `workers` of the width it was made for; addWorker() adds the others.
    void startWith(std::size_t workers) {
        std::lock_guard guard(lock_);
        width_ = std::clamp<std::size_t>(workers, 1, limit_);
    }

    // One worker; returns when every measurement has ended or been left out.
    void work() {
        platform::DirectoryReader reader;
        for (;;) {
            Task task;
            {
                std::unique_lock guard(lock_);
                for (;;) {
                    if (!shared_.empty()) {
                        task = std::move(shared_.back());
                        shared_.pop_back();
                        updateHunger();
                        break;
                    }
                    if (nextPath_ < paths_.size() && !stop_.stop_requested()) {
                        task = {nextPath_++, {}, 0, 0};
                        break;
                    }
                    // Nobody else is walking, so nobody can hand out more work.
                    if (finished_ || idle_ + 1 == width_) {
                        finished_ = true;
                        wake_.notify_all();
                        return;
                    }
                    ++idle_;
                    updateHunger();
                    wake_.wait(guard);
                    --idle_;
                    updateHunger();
                }
            }
            if (task.path.empty())
                start(task.index, reader);
            else
                resume(task, reader);
        }
    }

private:
    struct Task {
        std::size_t index = 0;
        std::string path;           // empty: the measurement of the path itself
        std::uint64_t inode = 0;    // of the folder at `path`, as listed
        std::int64_t allocated = 0; // the folder's own blocks
    };

    // The state of one path. The settings and the entered set are written by start before a folder
    // can be given away; resume later builds its walkers from them.
    struct Measurement {
        std::int32_t device = 0;
        bool trustPrivateSize = false;
        bool cloneCounts = false;
        std::int64_t blockSize = 0;
        std::shared_ptr<BulkWalker::EnteredFolders> entered; // shared by all its walkers
        // Starts at 1 for the walker made in start, goes up with each folder given away and down
        // with each settle.
        std::atomic<std::size_t> walkers{0};                 // still running
        std::mutex lock;                                     // guards the two below
        std::optional<BulkWalker> merged;
        SizeResult result;
    };

    class Share final : public BulkWalker::Sharing {
    public:
        Share(Engine& engine, std::size_t index, const std::string& root)
            : engine_(engine)
            , index_(index)
            , root_(root) {}
        bool wanted() const override { return engine_.hunger_.load(std::memory_order_relaxed) > 0; }
        bool give(std::string relative, std::uint64_t inode, std::int64_t allocated) override {
            std::string path = root_;
            if (!path.ends_with('/'))
                path.push_back('/');
            path += relative;
            if (path.size() > platform::longestPath)
                return false;
            engine_.measurements_[index_]->walkers.fetch_add(1, std::memory_order_relaxed);
            std::lock_guard guard(engine_.lock_);
            engine_.shared_.push_back({index_, std::move(path), inode, allocated});
            engine_.updateHunger();
            engine_.wake_.notify_one();
            return true;
        }

    private:
        Engine& engine_;
        std::size_t index_;
        const std::string& root_;
    };

    void updateHunger() {
        // Called with lock_ held. Three idle workers and one waiting task give 2, so walkers go on
        // sharing. The casts matter because two walkers may answer the same hunger, leaving more
        // tasks than idle workers, and an unsigned difference would wrap to a huge number. Relaxed
        // order is enough for a hint: a stale value merely shares a folder too many or too few.
        hunger_.store(static_cast<long>(idle_) - static_cast<long>(shared_.size()),
                      std::memory_order_relaxed);
    }

    void start(std::size_t index, platform::DirectoryReader& reader) {
        const std::string& path = paths_[index];
        SizeResult result;
        FileStatus status;
        if (!platform::statusOf(path.c_str(), status)) {
            result.unreadableCount = 1;
            deliver_(index, std::move(result));
            return;
        }
        const VolumeSupport support = supportFor_(status.device, path);
        const bool detectClones = detectClones_ && detectClones_(path);
        Measurement& m = *measurements_[index];
        m.device = status.device;
        m.trustPrivateSize = detectClones && support.privateSize;
        m.cloneCounts = support.cloneCounts;
        m.blockSize = support.blockSize;
        m.entered = std::make_shared<BulkWalker::EnteredFolders>();
        m.walkers.store(1, std::memory_order_relaxed);
        BulkWalker walker(m.device, m.trustPrivateSize, m.cloneCounts, m.entered);
        walker.blockSize = m.blockSize;
        walker.programs = programs_;
        walker.listedEntries = &listed_;
        walker.noteHeld(status, result);
        if (status.kind == FileStatus::Kind::directory) {
            const int descriptor = platform::openDirectory(path.c_str());
            if (descriptor < 0) {
                // Its own blocks are known, and go with it; what is inside is not.
                BulkWalker::accountFolder(status.allocated, result);
                result.unreadableCount = 1;
                deliver_(index, std::move(result));
                return;
            }
            Share share(*this, index, path);
            walker.walk(descriptor, status.allocated, reader, result, stop_,
                        limit_ > 1 ? &share : nullptr);
        } else {
            BulkWalker::Entry entry = entryOf(status, path);
            if (walker.readsPrivateSize(status))
                entry.readPrivateSize(
                    [&] { return platform::privateBytesOf(path.c_str(), m.blockSize); });
            walker.account(entry, result);
        }
        settle(index, std::move(walker), std::move(result));
    }

    void resume(const Task& task, platform::DirectoryReader& reader) {
        const std::size_t index = task.index;
        Measurement& m = *measurements_[index];
        BulkWalker walker(m.device, m.trustPrivateSize, m.cloneCounts, m.entered);
        walker.blockSize = m.blockSize;
        walker.programs = programs_;
        walker.listedEntries = &listed_;
        SizeResult result;
        if (stop_.stop_requested()) {
            walker.wasCancelled = true;
        } else {
            Share share(*this, index, task.path);
            walker.walkHanded(task.path, task.inode, task.allocated, reader, result, stop_, &share);
        }
        settle(index, std::move(walker), std::move(result));
    }

    // Ends one walker. The first to arrive becomes the base, and later ones are absorbed into it,
    // in whatever order they finish.
    void settle(std::size_t index, BulkWalker&& walker, SizeResult&& result) {
        Measurement& m = *measurements_[index];
        std::unique_lock guard(m.lock);
        if (!m.merged) {
            m.merged.emplace(std::move(walker));
            m.result = std::move(result);
        } else {
            m.merged->absorb(std::move(walker), m.result, result);
        }
        // fetch_sub returns the value before the subtraction, so 1 means this was the last walker.
        // If start gave away two folders the count is 3, and the settles see 3, 2 and 1. Merging
        // and counting happen under the same lock, so the last walker finds the others merged.
        if (m.walkers.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        m.merged->finish(m.result);
        m.result.isPartial = m.merged->wasCancelled;
        m.merged.reset();
        m.entered.reset();
        SizeResult done = std::move(m.result);
        // The result has been moved out, so the callback runs without the measurement's lock.
        guard.unlock();
        deliver_(index, std::move(done));
    }

    const std::vector<std::string>& paths_;
    const std::function<bool(const std::string&)>& detectClones_;
    SupportFor supportFor_;
    Deliver deliver_;
    const std::size_t limit_;
    const platform::ProcessUsage* programs_;
    const std::stop_token stop_;
    std::vector<std::unique_ptr<Measurement>> measurements_;

    std::atomic<std::uint64_t> listed_{0};

    std::mutex lock_;       // guards the six below
    std::size_t width_ = 1; // workers that have joined
    std::condition_variable wake_;
    std::vector<Task> shared_;
    // The first path not yet taken. After a stop it no longer advances, and the paths from here on
    // are never delivered.
    std::size_t nextPath_ = 0;
    std::size_t idle_ = 0;
    bool finished_ = false;
    // Idle workers not yet served; read without the lock before each subfolder.
    std::atomic<long> hunger_{0};
};

} // namespace

VolumeSupport VolumeSupportCache::support(std::int32_t device, const std::string& path) {
    {
        std::lock_guard guard(lock);
        if (const auto found = byDevice.find(device); found != byDevice.end())
            return found->second;
    }
    const VolumeSupport probed = probe(path);
    std::lock_guard guard(lock);
    // Two threads may miss the same device and both probe it; emplace keeps the first answer.
    byDevice.emplace(device, probed);
    return probed;
}

namespace DiskUsage {

namespace {

// How often the pool's rate is read while it may still grow.
constexpr std::chrono::milliseconds growthTick{1};

} // namespace

std::size_t width() {
    return platform::usableProcessors();
}

namespace {

// One path on the calling thread.
SizeResult measureOne(const std::string& path, bool detectClones,
                      const platform::ProcessUsage* programs, std::stop_token stop) {
    const std::vector<std::string> paths{path};
    const std::function<bool(const std::string&)> detect = [detectClones](const std::string&) {
        return detectClones;
    };
    std::optional<SizeResult> measured;
    Engine engine(
        paths, detect, [](std::int32_t, const std::string& p) { return probe(p); },
        [&measured](std::size_t, SizeResult&& result) { measured = std::move(result); }, 1,
        programs, std::move(stop));
    engine.work();
    if (measured)
        return *measured;
    // Stopped before it began: nothing was seen.
    SizeResult nothing;
    nothing.isPartial = true;
    return nothing;
}

} // namespace

SizeResult measure(const std::string& path, bool detectClones, std::stop_token stop) {
    return measureOne(path, detectClones, nullptr, std::move(stop));
}

namespace {

std::map<std::string, SizeResult>
measureEach(const std::vector<std::string>& paths,
            const std::function<bool(const std::string&)>& detectClones,
            const platform::ProcessUsage* programs,
            const std::function<void(std::size_t, const SizeResult&)>& onEach,
            std::stop_token stop) {
    std::vector<std::string> distinct;
    std::unordered_set<std::string> seen;
    for (const std::string& path : paths)
        if (seen.insert(path).second)
            distinct.push_back(path);
    std::map<std::string, SizeResult> results;
    if (distinct.empty())
        return results;

    // Finished measurements travel to the calling thread, which alone calls onEach.
    struct Inbox {
        std::mutex lock;
        std::condition_variable ready;
        std::deque<std::pair<std::size_t, SizeResult>> results;
        std::size_t workersDone = 0;
    } inbox;
    const std::size_t limit = width();
    VolumeSupportCache cache;
    Engine engine(
        distinct, detectClones,
        [&cache](std::int32_t device, const std::string& path) {
            return cache.support(device, path);
        },
        [&inbox](std::size_t index, SizeResult&& result) {
            std::lock_guard guard(inbox.lock);
            inbox.results.emplace_back(index, std::move(result));
            inbox.ready.notify_one();
        },
        limit, programs, stop);

    // The pool grows while more workers make it faster (PoolGrowth); this thread, which
    // waits for the results anyway, watches the rate.
    PoolGrowth growth(limit);
    engine.startWith(growth.workers());
    std::vector<std::jthread> pool;
    pool.reserve(limit);
    std::size_t started = 0;
    const auto startWorker = [&] {
        pool.emplace_back([&engine, &inbox] {
            // Each worker opens and closes a folder after another: in a table of its own,
            // the workers never wait for each other's opens. Folders change hands by name.
            platform::keepDescriptorsToThisThread();
            engine.work();
            std::lock_guard guard(inbox.lock);
            ++inbox.workersDone;
            inbox.ready.notify_one();
        });
        ++started;
    };
    while (started < growth.workers())
        startWorker();
    auto lastTick = std::chrono::steady_clock::now();
    for (;;) {
        std::unique_lock guard(inbox.lock);
        const auto ready = [&] { return !inbox.results.empty() || inbox.workersDone == started; };
        if (started < limit) {
            if (!inbox.ready.wait_until(guard, lastTick + growthTick, ready)) {
                guard.unlock();
                const auto now = std::chrono::steady_clock::now();
                const std::size_t wanted = growth.tick(
                    engine.listed(), std::chrono::duration<double>(now - lastTick).count());
                lastTick = now;
                while (started < wanted && engine.addWorker())
                    startWorker();
                continue;
            }
        } else {
            inbox.ready.wait(guard, ready);
        }
        if (inbox.results.empty())
            break;
        auto [index, result] = std::move(inbox.results.front());
        inbox.results.pop_front();
        guard.unlock();
        if (result.isPartial)
            continue;
        const SizeResult& stored = results[distinct[index]] = std::move(result);
        if (onEach)
            onEach(results.size(), stored);
    }
    return results;
}

} // namespace

std::map<std::string, SizeResult>
measureAll(const std::vector<std::string>& paths,
           std::function<bool(const std::string&)> detectClones,
           std::function<void(std::size_t, const SizeResult&)> onEach, std::stop_token stop) {
    return measureEach(paths, detectClones, nullptr, onEach, std::move(stop));
}

std::map<std::string, SizeResult>
measureAll(const platform::ProcessUsage& programs, const std::vector<std::string>& paths,
           std::function<bool(const std::string&)> detectClones,
           std::function<void(std::size_t, const SizeResult&)> onEach, std::stop_token stop) {
    return measureEach(paths, detectClones, &programs, onEach, std::move(stop));
}

std::optional<std::vector<ProcessUse>>
usersOf(const std::string& path, const platform::ProcessUsage& programs, std::stop_token stop) {
    // On this thread alone: starting a pool costs more than most items take to walk.
    const SizeResult measured = measureOne(path, false, &programs, std::move(stop));
    if (measured.isPartial)
        return std::nullopt;
    return programs.usersOf(measured.held);
}

std::pair<std::int64_t, std::int64_t> volumeCapacity(const std::string& path) {
    return platform::volumeCapacity(path.c_str());
}

} // namespace DiskUsage

} // namespace sorvane
