// The terminal browser's frame times on a big report: opening a category of 20,000
// findings and moving through it, each frame the screen model's render and the ncurses
// writer's output over a real pseudo-terminal, whose other end a thread reads as a
// terminal would. For bench/browse-frames, which pins it to the cores it is given.
//
//     sorvane-browse-frames [FINDINGS [WIDTH HEIGHT]]

#include "browse/Browser.h"
#include "browse/Terminal.h"

#include "scan/Catalog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace sorvane;
using namespace sorvane::cli::browse;
using Clock = std::chrono::steady_clock;

namespace {

// Everything but the dates follows from the index, so runs with the same count compare the same
// sizes, names and order.
ScanReport bigReport(std::size_t count, Date now) {
    ScanReport report;
    report.scannedAt = now;
    report.volumeTotalBytes = 1'000'000'000'000;
    report.volumeFreeBytes = 100'000'000'000;
    report.categories = Catalog::allCategories();
    const char* others[] = {"npm-cache", "gradle-cache", "docker", "language-caches"};
    for (std::size_t i = 0; i < count; ++i) {
        // Nine in ten findings land in one category, which makes its list the long one to open and
        // scroll.
        const bool project = i % 10 != 0;
        const std::string folder = "/home/ana/work/group" + std::to_string(i % 97) + "/project" +
                                   std::to_string(i) + (i % 3 ? "/node_modules" : "/target");
        // At i = 10 both sizes are 79,190 + 1,000,000 = 1,079,190 bytes. With the default 20,000
        // findings the products stay below 160 million, so neither remainder wraps and sizes grow
        // with the index. Ages run from 0 to 699 days.
        Finding f(project ? "project-artifacts" : others[i % 4], FindingKind::projectArtifact,
                  i % 3 ? "node_modules" : "target", folder,
                  static_cast<std::int64_t>((i * 7919) % 900'000'000 + 1'000'000),
                  static_cast<std::int64_t>((i * 7919) % 800'000'000 + 1'000'000),
                  now - std::chrono::hours(24 * static_cast<int>(i % 700)),
                  i % 17 == 0 ? Risk::review : Risk::safe, CleanupAction::delete_());
        report.findings.push_back(std::move(f));
    }
    // Largest first; findings of equal size keep their index order.
    std::stable_sort(
        report.findings.begin(), report.findings.end(),
        [](const Finding& a, const Finding& b) { return a.allocatedBytes > b.allocatedBytes; });
    return report;
}

struct Times {
    std::vector<double> ms;
    // Needs at least one sample. Sorting in place loses the order in which the frames were drawn.
    // Ranks round down: of 20 samples, p95 is index 18 (0.95 × 19 = 18.05) and the median index 9.
    void print(const char* what) {
        std::sort(ms.begin(), ms.end());
        const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
        std::printf("%-34s %5zu frames  median %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", what,
                    ms.size(), at(0.5), at(0.95), ms.back());
    }
};

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
    // Width and height count only as a pair: given a width alone, both keep their defaults.
    const unsigned short width = argc > 3 ? static_cast<unsigned short>(std::atoi(argv[2])) : 160;
    const unsigned short height = argc > 3 ? static_cast<unsigned short>(std::atoi(argv[3])) : 50;
    int master = -1, slave = -1;
    // winsize takes rows before columns, so the height comes first.
    winsize size{height, width, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        std::perror("openpty");
        return 1;
    }
    // The terminal's other end: read everything, as a terminal emulator does.
    std::atomic<bool> done{false};
    std::atomic<std::size_t> received{0};
    // Must run before the first draw: with nobody reading, writes to the slave would block once
    // the pseudo-terminal's buffer filled.
    std::thread reader([&] {
        char buffer[65536];
        while (!done) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            received += static_cast<std::size_t>(n);
        }
    });
    // The final 0 keeps a TERM that is already set. ncurses looks it up when it starts, so this
    // precedes the Terminal.
    setenv("TERM", "xterm-256color", 0);
    // Each stream owns a duplicate, so closing one leaves the other and the slave itself open.
    std::FILE* out = fdopen(dup(slave), "w");
    std::FILE* in = fdopen(dup(slave), "r");

    const Date now = std::chrono::system_clock::now();
    const auto madeAt = Clock::now();
    ScanReport report = bigReport(count, now);
    Times frames;
    {
        // The enclosing block ends the Terminal before the streams it was given are closed.
        Terminal terminal(out, in);
        // Starts after the terminal is set up, so the first-frame time covers building the
        // browser, handing it the report and drawing.
        const auto started = Clock::now();
        Browser browser("/home/ana", now);
        // Moved, so that copying the findings is not timed; the report is not used afterwards.
        browser.setReport(std::move(report));
        const auto draw = [&] {
            const auto [w, h] = terminal.size();
            terminal.draw(browser.render(w, h));
        };
        draw();
        const double openMs =
            std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        std::printf("%zu findings (made in %.0f ms), %ux%u pseudo-terminal\n", count,
                    std::chrono::duration<double, std::milli>(started - madeAt).count(), width,
                    height);
        std::printf("%-34s %7.2f ms\n", "report to first overview frame", openMs);

        // A sample covers handling the key, rendering and writing. It ends when draw returns,
        // whether or not the reader has taken the bytes yet.
        const auto frame = [&](const Key& key, Times& times) {
            const auto t = Clock::now();
            browser.handle(key);
            draw();
            times.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        };
        // The cursor starts on the largest category, the one of nearly all the findings.
        Times open;
        // Escape undoes each Enter, so every round opens the category from the overview again.
        for (int i = 0; i < 20; ++i) {
            frame({Key::enter, 0, 0}, open);
            frame({Key::escape, 0, 0}, frames);
        }
        open.print("open the category (Enter)");
        // Enters the category once more for the runs below; open is already printed, so this
        // sample is not in its figures.
        frame({Key::enter, 0, 0}, open);
        Times down, pages, ticks, sorts;
        for (int i = 0; i < 2000; ++i)
            frame({Key::down, 0, 0}, down);
        down.print("move one row (\u2193)");
        // Even rounds page down and odd ones page up, so the cursor goes back and forth instead of
        // running to the end of the list.
        for (int i = 0; i < 300; ++i)
            frame({i % 2 ? Key::pageUp : Key::pageDown, 0, 0}, pages);
        pages.print("move one page (PgDn/PgUp)");
        for (int i = 0; i < 500; ++i)
            frame({Key::character, U' ', 0}, ticks);
        ticks.print("tick and move (Space)");
        for (int i = 0; i < 20; ++i)
            frame({Key::character, U's', 0}, sorts);
        sorts.print("sort again (s)");
        frames.print("back to the overview (Esc)");
    }
    std::fclose(out);
    std::fclose(in);
    // The reader checks the flag only between reads, so it cannot wake a read that is waiting.
    // Closing the slave's last descriptor does, which is why both streams are closed first.
    done = true;
    close(slave);
    close(master);
    reader.join();
    // Read after the join, so the count is final.
    std::printf("%zu bytes written to the terminal\n", received.load());
    return 0;
}
