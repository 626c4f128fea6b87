// `sorvane restore` of many items at once, over a history and a Trash made as cleans make
// them: each item goes back to its own place with its own contents, in the order asked,
// and what cannot go back is said in its turn while the rest goes back.

#include "clean/CleanHistory.h"
#include "platform/Trash.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

constexpr int cleans = 3;
constexpr int perClean = 8;
constexpr int items = cleans * perClean;

// A home whose history holds three cleans of eight folders each, every one moved to the
// home's Trash by its clean and written to the history as its clean writes it.
struct TrashedHome {
    test::TempDir dir;
    fs::path home = dir / "home";
    fs::path historyFile = home / ".local/share/varnel/history.jsonl";
    fs::path trash = home / ".local/share/Trash";
    std::vector<HistoryEntry> lines;

    TrashedHome() {
        for (int i = 0; i < items; ++i) {
            test::writeFile(home / relative(i) / "data", "item " + std::to_string(i));
            HistoryEntry e = test::historyLine(
                "clean-" + std::to_string(i / perClean), "cli", std::chrono::system_clock::now(),
                (home / relative(i)).string(), title(i), "cleaned", 0,
                "moved to Trash (empty the Trash to free the space)");
            const platform::TrashMove move =
                platform::moveToTrash({home.string(), relative(i)}, trash.string());
            e.action = "move to Trash";
            e.trashedBytes = 4096;
            e.trashEntry = move.entry;
            e.trashIdentity = move.identity;
            CleanHistory::append(historyFile, e);
            lines.push_back(e);
        }
    }

    static std::string relative(int i) {
        return "work/p" + std::to_string(i / perClean) + "/item-" + std::to_string(i);
    }
    static std::string title(int i) { return "item-" + std::to_string(i); }
    std::string id(int i) const { return CleanHistory::restoreID(lines.at(i)); }
    bool isBack(int i) const {
        const fs::path data = home / relative(i) / "data";
        return fs::exists(data) && test::readFile(data) == "item " + std::to_string(i);
    }
    bool inTrash(int i) const {
        const std::string& entry = *lines.at(i).trashEntry;
        return fs::exists(trash / "files" / entry / "data") &&
               fs::exists(trash / "info" / (entry + ".trashinfo"));
    }
    std::size_t putBackLines() const {
        std::size_t count = 0;
        for (const HistoryEntry& e : CleanHistory::read(historyFile).entries)
            count += e.outcome == "put back";
        return count;
    }
    test::ProcessOutput sorvane(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
    }
};

std::string back(int i) {
    return "\u2713 item-" + std::to_string(i) + ": put back at ~/work/p" +
           std::to_string(i / perClean) + "/item-" + std::to_string(i) + "\n";
}

} // namespace

// Each case asks for some items at once (by number, or an ID as typed) after a change to
// a fresh home, and says what `restore` prints, how it ends and which items are back; every
// other item stays in the Trash, each item put back gets its line in the history, and
// `history` no longer offers it.
TEST(RestoreCommand, ManyItemsGoEachToItsOwnPlaceAndEveryOtherIDIsAnswered) {
    using Home = TrashedHome;
    struct Case {
        const char* what;
        std::function<void(Home&)> before;
        std::vector<std::string> request; // "#N" is item N's ID
        std::function<std::string(const Home&)> out;
        int status;
        std::vector<int> back;
    };
    std::vector<int> every;
    std::vector<std::string> all;
    std::string allBack;
    for (int i = items - 1; i >= 0; --i) { // newest first, across the cleans
        every.push_back(i);
        all.push_back("#" + std::to_string(i));
        allBack += back(i);
    }
    const auto asIs = [](Home&) {};
    const std::vector<Case> cases{
        {"every item of every clean", asIs, all, [&](const Home&) { return allBack; }, 0, every},
        {"repeated IDs",
         asIs,
         {"#3", "#17", "#3", "#9", "#17"},
         [](const Home&) { return back(3) + back(17) + back(9); },
         0,
         {3, 17, 9}},
        {"IDs no line has",
         asIs,
         {"#4", "0000abcd", "#20", "ffffffff"},
         [](const Home&) {
             return back(4) + "\u2717 0000abcd: No item in the history has this ID.\n" + back(20) +
                    "\u2717 ffffffff: No item in the history has this ID.\n";
         },
         1,
         {4, 20}},
        {"a place taken and a folder gone",
         [](Home& h) {
             test::writeFile(h.home / Home::relative(5) / "new", "made since");
             fs::remove_all(h.home / "work/p2");
         },
         {"#5", "#6", "#16", "#7"},
         [](const Home& h) {
             return "\u2717 item-5: Something else is at " + (h.home / Home::relative(5)).string() +
                    " now, so it stays in the Trash. Nothing was changed.\n" + back(6) +
                    "\u2717 item-16: The folder it came from, " + (h.home / "work/p2").string() +
                    ", is gone, so it stays in the Trash. Nothing was changed.\n" + back(7);
         },
         1,
         {6, 7}},
        {"an ID that two lines in the Trash share",
         [](Home& h) { CleanHistory::append(h.historyFile, h.lines.at(11)); },
         {"#10", "#11", "#12"},
         [](const Home& h) {
             return back(10) + "\u2717 " + h.id(11) +
                    ": This ID names more than one item in the Trash. Nothing was changed.\n" +
                    back(12);
         },
         1,
         {10, 12}},
        {"an item put back already",
         [](Home& h) {
             ASSERT_EQ(h.sorvane({"restore", h.id(2)}).status, 0);
         },
         {"#1", "#2", "#0"},
         [](const Home&) {
             return back(1) +
                    "\u2717 item-2: It\u2019s no longer in the Trash: the Trash was emptied, or "
                    "it was put back already. Nothing was changed.\n" +
                    back(0);
         },
         1,
         {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home h;
        c.before(h);
        const std::size_t putBackBefore = h.putBackLines();
        std::vector<std::string> request{"restore"};
        for (const std::string& asked : c.request)
            request.push_back(asked.starts_with("#") ? h.id(std::stoi(asked.substr(1))) : asked);

        const auto restored = h.sorvane(request);
        EXPECT_EQ(restored.out, c.out(h)) << restored.err;
        EXPECT_EQ(restored.err, "");
        EXPECT_EQ(restored.status, c.status);
        std::size_t wentBack = 0;
        for (std::size_t at = restored.out.find("\u2713 "); at != std::string::npos;
             at = restored.out.find("\u2713 ", at + 1))
            ++wentBack;
        EXPECT_EQ(h.putBackLines() - putBackBefore, wentBack);
        const std::string listed = h.sorvane({"history"}).out;
        for (int i = 0; i < items; ++i) {
            const bool wanted = std::ranges::find(c.back, i) != c.back.end();
            EXPECT_EQ(h.isBack(i), wanted) << Home::title(i);
            EXPECT_EQ(h.inTrash(i), !wanted) << Home::title(i);
            EXPECT_EQ(listed.find("sorvane restore " + h.id(i) + "\n") != std::string::npos,
                      !wanted)
                << Home::title(i) << " is offered to put back while in the Trash";
        }
    }
}
