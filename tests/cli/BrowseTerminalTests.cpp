// `sorvane browse` as people meet it: the real program on a real pseudo-terminal (tmux),
// driven by keys, its screen read back, on homes made for each test. Every wait is for
// the screen text (or the file) it needs, with a deadline.

#include "ReportTable.h"
#include "support/TestSupport.h"

#include "model/ScanStore.h"
#include "scan/Catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

namespace sorvane {
namespace {

using namespace std::chrono_literals;

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One tmux server of its own, with one window running `sorvane ARGS…` for `home`; when the
// program ends, the window says "EXIT=status" and stays.
class Screen {
public:
    Screen(const test::TempDir& dir, const std::filesystem::path& home,
           const std::vector<std::string>& arguments, int width, int height,
           const std::vector<std::string>& environment = {})
        // A socket of its own: a server that kill-server ends may still be going away
        // when the next one starts.
        : socket_((dir / ("tmux-" + std::to_string(++count_) + ".sock")).string()) {
        std::string command = "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u "
                              "NO_COLOR -u COLUMNS -u LINES HOME=" +
                              quoted(home.string());
        for (const std::string& variable : environment)
            command += " " + quoted(variable);
        command += " " + quoted(test::sorvaneExecutable());
        for (const std::string& argument : arguments)
            command += " " + quoted(argument);
        command += "; echo EXIT=$?; exec sleep 600";
        const auto started = tmux({"new-session", "-d", "-x", std::to_string(width), "-y",
                                   std::to_string(height), command});
        EXPECT_EQ(started.status, 0) << started.err;
    }
    ~Screen() { tmux({"kill-server"}); }

    // The screen as text, one line per row; with `escapes`, with its colours and
    // attributes as escape sequences.
    std::string text(bool escapes = false) const {
        std::vector<std::string> arguments{"capture-pane", "-p"};
        if (escapes)
            arguments.push_back("-e");
        return tmux(arguments).out;
    }

    // Waits until `matches` holds for the screen, for at most a minute; gives the screen.
    std::string waitUntil(const std::function<bool(const std::string&)>& matches,
                          const std::string& what) const {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::string shown;
        while (std::chrono::steady_clock::now() < deadline) {
            shown = text();
            if (matches(shown))
                return shown;
            std::this_thread::sleep_for(20ms); // polling the screen, not waiting for time
        }
        ADD_FAILURE() << "the screen never showed " << what << "; it shows:\n" << shown;
        return shown;
    }
    std::string waitFor(const std::string& part) const {
        return waitUntil([&](const std::string& s) { return s.find(part) != std::string::npos; },
                         "\u201C" + part + "\u201D");
    }

    void keys(const std::vector<std::string>& keys) const {
        std::vector<std::string> arguments{"send-keys"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        tmux(arguments);
    }
    // Text typed as it is.
    void type(const std::string& text) const { tmux({"send-keys", "-l", text}); }
    void resize(int width, int height) const {
        tmux({"resize-window", "-x", std::to_string(width), "-y", std::to_string(height)});
    }

private:
    test::ProcessOutput tmux(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{"/usr/bin/tmux", "-S", socket_, "-f", "/dev/null"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::runProcess(command, {{"TMUX", ""}});
    }

    static inline int count_ = 0;
    std::string socket_;
};

// tmux comes with the test profile of scripts/setup.
bool haveTmux() {
    return std::filesystem::exists("/usr/bin/tmux");
}

// The first line of a screen.
std::string firstLine(const std::string& screen) {
    return screen.substr(0, screen.find('\n'));
}

// Two application caches, an emulator and a project's dependencies.
std::filesystem::path makeHome(const test::TempDir& dir) {
    const auto home = dir / "home";
    test::writeFile(home / "Library/Caches/com.example.app/cache.db", std::string(3000, 'a'));
    test::writeFile(home / "Library/Caches/com.other.app/cache.db", std::string(2000, 'b'));
    test::writeFile(home / ".android/avd/Pixel.avd/disk.img", std::string(5000, 'c'));
    test::writeFile(home / "Developer/app1/package.json", "{}");
    test::writeFile(home / "Developer/app1/node_modules/x.js", std::string(6000, 'e'));
    return home;
}

TEST(BrowseTerminal, CleansExactlyWhatWasTickedThenScansAgain) {
    ASSERT_TRUE(haveTmux()) << "tmux gives the browser its terminal: scripts/setup test";
    test::TempDir dir;
    const auto home = makeHome(dir);
    Screen screen(dir, home, {"browse", "--rescan", "--min-size", "0"}, 120, 30);
    screen.waitFor("can be freed");
    // Narrowed to one cache by the filter, ticked, reviewed and cleaned.
    screen.keys({"/"});
    screen.type("com.other");
    screen.keys({"Enter"});
    screen.waitFor("Filter: com.other");
    screen.keys({"Enter"});
    screen.waitFor("~/Library/Caches/com.other.app");
    screen.keys({"Space"});
    screen.waitFor("Ticked 1 item");
    screen.keys({"c"});
    const std::string review = screen.waitFor("Removing it frees");
    EXPECT_NE(review.find("Review \u00B7 1 item"), std::string::npos) << review;
    EXPECT_NE(review.find("~/Library/Caches/com.other.app"), std::string::npos) << review;
    EXPECT_EQ(review.find("com.example.app"), std::string::npos) << review;
    screen.keys({"y"});
    const std::string done = screen.waitFor("DONE \u00B7 1 OF 1 CLEANED");
    EXPECT_NE(done.find("\u2713"), std::string::npos) << done;
    EXPECT_NE(done.find("Free space: "), std::string::npos) << done;

    EXPECT_FALSE(std::filesystem::exists(home / "Library/Caches/com.other.app"));
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/com.example.app/cache.db"));
    EXPECT_TRUE(std::filesystem::exists(home / ".android/avd/Pixel.avd/disk.img"));
    EXPECT_TRUE(std::filesystem::exists(home / "Developer/app1/node_modules/x.js"));
    const std::string history = test::readFile(home / ".local/share/varnel/history.jsonl");
    EXPECT_NE(history.find("com.other.app"), std::string::npos) << history;
    EXPECT_EQ(history.find("com.example.app"), std::string::npos) << history;

    // Once left, the result gives way to the scan that followed the clean: the filter
    // finds nothing any more.
    screen.keys({"Enter"});
    screen.waitFor("Nothing matches the filter.");
    const ScanReport saved = ScanStore::load(home / ".local/share/varnel/last-scan.json");
    for (const Finding& f : saved.findings)
        EXPECT_EQ(f.path.find("com.other.app"), std::string::npos) << f.path;
    screen.keys({"q"});
    screen.waitFor("EXIT=0");
}

TEST(BrowseTerminal, ACarefulItemIsTickedOnlyOnceConfirmedThenPutBackAndExclusionsUndone) {
    ASSERT_TRUE(haveTmux()) << "tmux gives the browser its terminal: scripts/setup test";
    test::TempDir dir;
    const auto home = dir / "home";
    test::writeFile(home / "Library/Developer/Xcode/Archives/2024-01-01/App.xcarchive/Info.plist",
                    std::string(4000, 'p'));
    test::writeFile(home / "Library/Caches/com.example.app/cache.db", std::string(3000, 'a'));
    Screen screen(dir, home, {"browse", "--rescan", "--min-size", "0"}, 120, 30);
    screen.waitFor("can be freed");
    screen.keys({"/"});
    screen.type("xcode archives");
    screen.keys({"Enter", "Enter"});
    screen.waitFor("~/Library/Developer/Xcode/Archives/2024-01-01");
    screen.keys({"Space"});
    screen.waitFor("I\u2019ve checked this item and want it gone");
    screen.keys({"n", "c"});
    screen.waitFor("Nothing is ticked");
    screen.keys({"Space"});
    screen.waitFor("I\u2019ve checked this item and want it gone");
    screen.keys({"y"});
    screen.waitFor("Ticked 1 item");
    screen.keys({"c"});
    const std::string review =
        screen.waitFor("Careful \u00B7 may hold data you can\u2019t get back");
    EXPECT_NE(review.find("move to Trash"), std::string::npos) << review;
    screen.keys({"y"});
    const std::string done = screen.waitFor("DONE \u00B7 1 OF 1 CLEANED");
    EXPECT_NE(done.find("went to the Trash"), std::string::npos) << done;
    EXPECT_FALSE(std::filesystem::exists(home / "Library/Developer/Xcode/Archives/2024-01-01"));
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Trash/files/2024-01-01"));
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/com.example.app/cache.db"));

    // The history puts it back, as `sorvane restore` does.
    screen.keys({"Enter"});
    screen.waitFor("can be freed");
    screen.keys({"h"});
    screen.waitFor("r puts it back");
    screen.keys({"End", "r"});
    screen.waitFor("\u2713 2024-01-01: put back at ~/Library/Developer/Xcode/Archives/2024-01-01");
    EXPECT_TRUE(std::filesystem::exists(
        home / "Library/Developer/Xcode/Archives/2024-01-01/App.xcarchive/Info.plist"));
    EXPECT_FALSE(std::filesystem::exists(home / ".local/share/Trash/files/2024-01-01"));
    screen.waitFor("\u21A9 2024-01-01: put back");

    // x keeps an item out of every scan and clean; z, while its notice shows, undoes it.
    const auto exclusions = home / ".config/sorvane/exclusions";
    screen.keys({"Escape", "/", "Escape", "/"}); // the filter of before is cleared first
    screen.type("com.example");
    screen.keys({"Enter", "Enter"});
    screen.waitFor("~/Library/Caches/com.example.app");
    screen.keys({"x"});
    screen.waitFor("Excluded ~/Library/Caches/com.example.app");
    EXPECT_NE(test::readFile(exclusions).find("~/Library/Caches/com.example.app\n"),
              std::string::npos);
    screen.keys({"z"});
    screen.waitFor("No longer excluded: ~/Library/Caches/com.example.app.");
    EXPECT_EQ(test::readFile(exclusions).find("com.example.app"), std::string::npos);
    screen.waitFor("~/Library/Caches/com.example.app");
    screen.keys({"q"});
    screen.waitFor("EXIT=0");
}

TEST(BrowseTerminal, FollowsResizesColoursAndASmallTerminal) {
    ASSERT_TRUE(haveTmux()) << "tmux gives the browser its terminal: scripts/setup test";
    test::TempDir dir;
    const auto home = makeHome(dir);
    // An SGR sequence that sets a foreground or background colour.
    const std::regex colour("\x1b\\[([0-9]*;)*(3[0-7]|4[0-7]|38|48|9[0-7])(;[0-9]*)*m");
    // The title bar ends where the screen ends, whatever its width.
    const auto barWidth = [](int width) {
        return [width](const std::string& s) {
            return s.find("can be freed") != std::string::npos &&
                   cli::displayWidth(firstLine(s)) == static_cast<std::size_t>(width - 1);
        };
    };
    {
        Screen screen(dir, home, {"browse", "--rescan", "--min-size", "0"}, 100, 30);
        screen.waitUntil(barWidth(100), "the overview at 100 columns");
        EXPECT_TRUE(std::regex_search(screen.text(true), colour)) << "colours where there are";
        screen.resize(70, 20);
        screen.waitUntil(barWidth(70), "the overview at 70 columns");
        for (std::string line; const char c : screen.text() + "\n") {
            if (c != '\n') {
                line += c;
                continue;
            }
            EXPECT_LE(cli::displayWidth(line), 70u) << line;
            line.clear();
        }
        screen.resize(40, 12);
        const std::string small = screen.waitFor("This terminal is 40 \u00D7 12");
        EXPECT_NE(small.find("Make it larger"), std::string::npos) << small;
        screen.resize(100, 30);
        screen.waitUntil(barWidth(100), "the overview at 100 columns again");
        // Ctrl-C outside a clean quits, with the status of an interrupt.
        screen.keys({"C-c"});
        screen.waitFor("EXIT=130");
    }
    {
        // `sorvane` alone on a terminal browses, here the scan saved above.
        Screen screen(dir, home, {}, 40, 12, {"NO_COLOR=1"});
        screen.waitFor("This terminal is 40 \u00D7 12");
        screen.resize(100, 30);
        screen.waitUntil(barWidth(100), "the overview under NO_COLOR");
        const std::string shown = screen.text(true);
        EXPECT_FALSE(std::regex_search(shown, colour)) << shown;
        EXPECT_NE(shown.find("\x1b[7m"), std::string::npos) << "the cursor in reverse video";
        screen.keys({"q"});
        screen.waitFor("EXIT=0");
    }
}

// The mouse as a terminal reports it (X10 encoding, which tmux's terminal description names):
// a click puts the cursor on the row clicked, a second click opens it, the wheel moves.
TEST(BrowseTerminal, AClickChoosesARowAndTheWheelMoves) {
    ASSERT_TRUE(haveTmux()) << "tmux gives the browser its terminal: scripts/setup test";
    test::TempDir dir;
    const auto home = makeHome(dir);
    Screen screen(dir, home, {"browse", "--rescan", "--min-size", "0"}, 100, 30, {"NO_COLOR=1"});
    const std::string overview = screen.waitFor("can be freed");
    // The row (from 0) of the line that holds `text`, and the line the cursor is on.
    const auto rowOf = [](const std::string& shown, const std::string& text) {
        const std::size_t at = shown.find(text);
        return at == std::string::npos
                   ? -1
                   : static_cast<int>(
                         std::count(shown.begin(), shown.begin() + static_cast<long>(at), '\n'));
    };
    // The line in reverse video below the title bar (which NO_COLOR shows in reverse too).
    const auto cursorLine = [&] {
        const std::regex reverse("\x1b\\[([0-9]*;)*7m");
        std::istringstream lines(screen.text(true));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line))
            if (std::regex_search(line, reverse))
                return line;
        return std::string();
    };
    const auto mouse = [&](int button, int row) {
        std::string report = "\x1b[M";
        report += static_cast<char>(32 + button);
        report += static_cast<char>(32 + 10);      // column 10, from 1
        report += static_cast<char>(32 + row + 1); // rows from 1 too
        screen.type(report);
    };
    const int emulators = rowOf(overview, "Android emulators");
    ASSERT_GT(emulators, 2) << overview;
    ASSERT_EQ(cursorLine().find("Android emulators"), std::string::npos) << "already there";
    mouse(0, emulators); // press
    mouse(3, emulators); // release
    screen.waitUntil(
        [&](const std::string&) {
            return cursorLine().find("Android emulators") != std::string::npos;
        },
        "the cursor on the clicked row");
    // Android emulators is the last category: the wheel up leaves it, down comes back.
    mouse(64, 0);
    screen.waitUntil(
        [&](const std::string&) {
            return cursorLine().find("Android emulators") == std::string::npos;
        },
        "the cursor moved on by the wheel");
    mouse(65, 0);
    screen.waitUntil(
        [&](const std::string&) {
            return cursorLine().find("Android emulators") != std::string::npos;
        },
        "the cursor back by the wheel");
    mouse(0, emulators);
    mouse(3, emulators);
    screen.waitFor("~/.android/avd/Pixel.avd");
    screen.keys({"q"});
    screen.waitFor("EXIT=0");
}

TEST(BrowseTerminal, CtrlCStopsACleanAsTheCommandLineDoes) {
    ASSERT_TRUE(haveTmux()) << "tmux gives the browser its terminal: scripts/setup test";
    test::TempDir dir;
    const auto home = dir / "home";
    const auto started = dir / "brew-started";
    const auto pidFile = dir / "brew-pid";
    // brew is not installed here, so the runner finds this one in ~/.local/bin.
    test::writeExecutable(home / ".local/bin/brew", "echo $$ > '" + pidFile.string() +
                                                        "'\ntouch '" + started.string() +
                                                        "'\nexec sleep 60\n");
    test::saveTwoToolsAndFirst(home);

    Screen screen(dir, home, {"browse", "--saved"}, 120, 30);
    screen.waitFor("can be freed");
    screen.keys({"a"});
    screen.waitFor("Ticked 3 items");
    screen.keys({"c"});
    screen.waitFor("Review \u00B7 3 items");
    screen.keys({"y"});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms); // polling for the file the tool makes
    ASSERT_TRUE(std::filesystem::exists(started)) << screen.text();
    const std::string running = screen.waitFor("Running brew cleanup");
    EXPECT_NE(running.find("CLEANING \u00B7 1 OF 3"), std::string::npos) << running;
    screen.keys({"C-c"});
    const std::string stopped = screen.waitFor("STOPPED \u00B7 1 OF 3 CLEANED");
    EXPECT_NE(stopped.find("cancelled"), std::string::npos) << stopped;
    EXPECT_FALSE(std::filesystem::exists(home / "Library/Caches/first"));
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/Yarn/blob"));
    EXPECT_TRUE(test::processEnded(std::stoi(test::readFile(pidFile))));
    screen.keys({"q"});
    screen.waitFor("EXIT=0");
}

} // namespace
} // namespace sorvane
