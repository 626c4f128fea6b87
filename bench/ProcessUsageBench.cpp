// One look at the running programs, as a scan and each cleaned item take it: reading what
// every process of the user holds (working folder, root, executable, open and mapped
// files) from /proc, with a few hundred processes of the user's running; then, as the
// cleaner does right before an item, the walk of one item's tree (one program's folder,
// or PATH) for what they hold in it. readProcesses is the read alone, as a scan takes it
// once beside its measurement.
//
//   sorvane-process-usage-bench [--processes N] [--item PATH] [Google Benchmark flags]

#include "platform/ProcessUsage.h"
#include "scan/DiskUsage.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Children that each work in a folder of their own and hold a few files open, until the
// pipe they read from closes.
std::vector<pid_t> startPrograms(int count, const std::filesystem::path& root, int& closeToEnd) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        std::exit(1);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const auto folder = root / ("p" + std::to_string(i));
        std::filesystem::create_directories(folder);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeEnds[1]);
            if (::chdir(folder.c_str()) != 0)
                ::_exit(1);
            for (int f = 0; f < 8; ++f)
                ::open(("file" + std::to_string(f)).c_str(), O_CREAT | O_RDWR, 0600);
            char byte;
            while (::read(pipeEnds[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(pipeEnds[0]);
    closeToEnd = pipeEnds[1];
    return children;
}

std::filesystem::path item;

void readProcesses(benchmark::State& state) {
    std::size_t processes = 0;
    for (auto _ : state) {
        const auto usage = sorvane::platform::ProcessUsage::read();
        processes = usage.processCount();
        benchmark::DoNotOptimize(usage);
    }
    state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(readProcesses)->Unit(benchmark::kMillisecond);

void lookBeforeAnItem(benchmark::State& state) {
    std::size_t users = 0;
    for (auto _ : state) {
        const auto usage = sorvane::platform::ProcessUsage::read();
        users = sorvane::DiskUsage::usersOf(item.string(), usage).value().size();
    }
    state.counters["users"] = static_cast<double>(users);
}
BENCHMARK(lookBeforeAnItem)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    int count = 300;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--processes") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--item") == 0 && i + 1 < argc)
            item = argv[++i];
        else
            rest.push_back(argv[i]);
    const auto root = std::filesystem::temp_directory_path() /
                      ("sorvane-process-bench-" + std::to_string(::getpid()));
    int closeToEnd = -1;
    const std::vector<pid_t> children = startPrograms(count, root, closeToEnd);
    if (item.empty())
        item = root / "p0";

    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();

    ::close(closeToEnd);
    for (const pid_t child : children)
        ::waitpid(child, nullptr, 0);
    std::filesystem::remove_all(root);
    return 0;
}
