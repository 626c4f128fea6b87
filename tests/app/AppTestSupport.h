#pragma once

// Fixtures for the app model tests: a model that works in a temporary folder, fixture
// homes with items big enough to pass the scan's 10 MiB minimum, and waiting for the
// model's queued work.

#include "CleanerModel.h"

#include "scan/ProjectTestSupport.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::test {

inline constexpr std::int64_t MiB = 1'048'576;

// Creates `path` with `bytes` allocated on disk without writing them (fast, and counted
// like written data).
inline void makeAllocatedFile(const std::filesystem::path& path, std::int64_t bytes) {
    std::filesystem::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    const int error = ::posix_fallocate(fd, 0, bytes);
    ::close(fd);
    ASSERT_EQ(error, 0) << "cannot allocate " << path;
}

// Lets queued calls run until `condition` holds; false after `milliseconds`.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 60'000) {
    return QTest::qWaitFor(condition, milliseconds);
}

inline void scanAndWait(CleanerModel& model) {
    model.scanSession()->scan();
    ASSERT_TRUE(waitFor([&] { return !model.scanSession()->isScanning(); }))
        << "the scan did not end";
}

inline std::string text(const QString& value) {
    return value.toStdString();
}

// A temporary place for one model: its home, scan file and settings, and a folder for
// fake tools that the model's tool runner searches first.
class ModelPlace {
public:
    ModelPlace()
        : home(dir / "home")
        , bin(dir / "bin")
        , runner(runnerLookingFirstIn(dir / "bin")) {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(bin);
    }

    CleanerModelOptions options() {
        CleanerModelOptions options;
        options.home = home.string();
        options.scanFile = dir / "data" / "last-scan.json";
        options.settingsFile = QString::fromStdString((dir / "Sorvane.conf").string());
        options.exclusionsFile = dir / "exclusions";
        options.runner = runner.get();
        options.fullDiskAccessProbe = [](const std::string&) { return true; };
        return options;
    }

    TempDir dir;
    std::filesystem::path home;
    std::filesystem::path bin;
    std::unique_ptr<ToolRunner> runner;
};

// Checks every list model the model exposes for as long as it lives.
class ModelTesters {
public:
    explicit ModelTesters(CleanerModel& model) {
        add(model.groupModel());
        add(model.sectionModel());
        add(model.cleanSession()->itemModel());
        add(model.cleanSession()->riskGroupModel());
        add(model.cleanSession()->outcomeModel());
        add(model.cleanSession()->skippedOutcomeModel());
    }
    void add(QAbstractItemModel* model) {
        testers_.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    void add(FindingLists* lists) {
        add(lists->matching());
        add(lists->undated());
        add(lists->rows());
    }

private:
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers_;
};

inline const Finding* findingAt(const CleanerModel& model, const std::filesystem::path& path) {
    for (const Finding* f : model.allFindings())
        if (f->path == path.string())
            return f;
    ADD_FAILURE() << "no finding for " << path;
    return nullptr;
}

} // namespace sorvane::test
