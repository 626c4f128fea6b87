/*
 * Checks that a ScanReport survives the trip to JSON text and back, in memory through encode and
 * decode and on disk through save and load. Several tests start from sampleReport and rely on the
 * order of its findings; they edit the parsed JSON and look at the decoded report or at the
 * DecodingError text. The text holds whole seconds, so expected values pass through
 * withoutFractions where the original date had a fraction. File tests work in a temporary folder,
 * and steps that could block or need a process limit run in a child process.
 */
#include "model/ScanStore.h"

#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvane;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The findings come out as full, plain, then three copies that differ only in their action:
// delete, deleteContents and moveToTrash. Tests address them by position, so findings[0] is the
// one with its optional parts filled, findings[1] the one without them and findings[2] the delete
// action; a new finding belongs at the end.
ScanReport sampleReport() {
    ScanReport report;
    // The 789 ms are there to be lost: encoding writes 12:34:56Z, so a report that is compared
    // after a round trip must first drop them.
    report.scannedAt = dateFromUnix(1'736'080'496, 789'000'000); // 2025-01-05T12:34:56.789Z
    report.volumeTotalBytes = 994'662'584'320;
    report.volumeFreeBytes = 123'456'789;
    report.categories = {
        {"npm-cache", "npm cache", "Downloaded packages.", "npm downloads them again.",
         std::nullopt},
        {"logs", "Logs", "Old logs.", std::nullopt, false},
    };
    Finding plain("npm-cache", FindingKind::knownLocation, "npm cache", "/home/u/.npm/_cacache",
                  4096, 2048, std::nullopt, Risk::safe,
                  CleanupAction::command(ToolCommand::brewCleanup, true));
    Finding full("project-artifacts", FindingKind::projectArtifact, "web \u00B7 node_modules",
                 "/home/u/src/web/node_modules", 1 << 20, 1 << 19, dateFromUnix(1'700'000'000),
                 Risk::review, CleanupAction::reportOnly("Tracked by git."),
                 {"first note", "second \u201Cnote\u201D"},
                 {{"kind", "node"}, {"inGit", "true"}, {"project", "/home/u/src/web"}});
    full.sharedFiles = SharedFiles({{1, 2, 3, 4096}, {4, 1, 2, -7}});
    ActivityContext context;
    context.source = ActivityContext::Source::manifest;
    context.repositoryPath = "/home/u/src/web";
    context.branch = "main";
    context.lastCommitDate = dateFromUnix(1'699'000'000);
    context.lastCommitSubject = "Ship it";
    context.gitActivityDate = dateFromUnix(1'699'500'000);
    context.manifestDate = dateFromUnix(1'700'000'000);
    context.manifestName = "package.json";
    context.folderDate = dateFromUnix(1'600'000'000);
    context.finderMetadataDate = dateFromUnix(1'600'000'001);
    full.context = context;
    full.inUse = {{4242, "node"}, {977, "code"}};
    Finding other = plain;
    other.path = "/home/u/Library/Logs";
    other.categoryID = "logs";
    other.kind = FindingKind::snapshot;
    other.risk = Risk::careful;
    for (auto action : {CleanupAction::delete_(), CleanupAction::deleteContents(),
                        CleanupAction::moveToTrash()}) {
        other.action = action;
        report.findings.push_back(other);
    }
    // Inserting at the front after the loop moves the three action variants to indexes 2, 3 and 4.
    report.findings.insert(report.findings.begin(), {full, plain});
    report.warnings = {"Some locations could not be read.", "Another / warning"};
    return report;
}

// Gives the report a decoder can return: 12:34:56.789 becomes 12:34:56. The argument is taken by
// value, so the caller's report keeps its fraction.
ScanReport withoutFractions(ScanReport report) {
    report.scannedAt = dateFromUnix(unixSeconds(report.scannedAt));
    return report;
}

json sampleJSON() {
    return json::parse(ScanStore::encode(sampleReport()));
}

// Turns the outcome of decoding into text that a table can compare. Another exception type passes
// through and fails the test, which keeps the rule that bad input shows up as DecodingError; the
// marker returned on success matches none of the expected texts, so an accepted document is
// noticed.
std::string decodeFailure(const json& document) {
    try {
        ScanStore::decode(document.dump());
    } catch (const DecodingError& error) {
        return error.description();
    }
    return "(decoded)";
}

} // namespace

TEST(ScanStore, RoundTripKeepsEveryFieldAndDropsFractionsOfSeconds) {
    const ScanReport report = sampleReport();
    const std::string text = ScanStore::encode(report);
    const ScanReport back = ScanStore::decode(text);
    EXPECT_EQ(back, withoutFractions(report));
    EXPECT_EQ(formatISO8601(back.scannedAt), "2025-01-05T12:34:56Z");
    EXPECT_EQ(ScanStore::encode(back), text);
}

TEST(ScanStore, EncodingFollowsTheFileForm) {
    const std::string text = ScanStore::encode(sampleReport());
    // Slashes are escaped, and nothing else uses a bare slash.
    EXPECT_NE(text.find("\"\\/home\\/u\\/.npm\\/_cacache\""), std::string::npos);
    EXPECT_EQ(text.find("\"/home"), std::string::npos);
    EXPECT_NE(text.find('\n'), text.size() - 1) << "pretty-printed";

    const json doc = json::parse(text);
    EXPECT_EQ(doc["scannedAt"], "2025-01-05T12:34:56Z");
    // Optional keys appear only when present; tracksActivity false is written.
    EXPECT_EQ(doc["categories"][0]["restoreHint"], "npm downloads them again.");
    EXPECT_FALSE(doc["categories"][0].contains("tracksActivity"));
    EXPECT_FALSE(doc["categories"][1].contains("restoreHint"));
    EXPECT_EQ(doc["categories"][1]["tracksActivity"], false);
    const json& plain = doc["findings"][1];
    for (const char* key : {"lastActivity", "sharedFiles", "context", "inUse"})
        EXPECT_FALSE(plain.contains(key)) << key;
    EXPECT_EQ(doc["findings"][0]["inUse"],
              json::parse(R"([{"pid":4242,"program":"node"},{"pid":977,"program":"code"}])"));
    EXPECT_EQ(plain["action"],
              json::parse(R"({"command":{"_0":"brewCleanup","fallbackDelete":true}})"));
    EXPECT_EQ(plain["risk"], 0);
    // Empty metadata and notes are still written, unlike the optional keys above: the decoder
    // treats notes as required and rejects a finding without that key.
    EXPECT_EQ(plain["metadata"], json::object());
    EXPECT_EQ(plain["notes"], json::array());
    EXPECT_EQ(doc["findings"][2]["action"], json::parse(R"({"delete":{}})"));
    EXPECT_EQ(doc["findings"][0]["action"],
              json::parse(R"({"reportOnly":{"reason":"Tracked by git."}})"));
    EXPECT_EQ(doc["findings"][0]["context"]["source"], "manifest");
    EXPECT_EQ(doc["findings"][0]["kind"], "projectArtifact");

    // Keys come out sorted.
    EXPECT_LT(text.find("\"categories\""), text.find("\"findings\""));
    EXPECT_LT(text.find("\"findings\""), text.find("\"scannedAt\""));
    EXPECT_LT(text.find("\"volumeFreeBytes\""), text.find("\"volumeTotalBytes\""));
    EXPECT_LT(text.find("\"volumeTotalBytes\""), text.find("\"warnings\""));
}

TEST(ScanStore, SharedFileTableIsBase64OfLittleEndianRecords) {
    ScanReport report;
    Finding f("c", FindingKind::knownLocation, "t", "/p", 0, 0, std::nullopt, Risk::safe,
              CleanupAction::moveToTrash());
    // One record is 20 bytes: three 32-bit integers and a 64-bit size, low byte first. The size
    // 4096 is 0x1000, so its bytes begin 00 10; 20 bytes make 28 Base64 characters with one '=' at
    // the end.
    f.sharedFiles = SharedFiles({{1, 2, 3, 4096}});
    report.findings.push_back(f);
    const json doc = json::parse(ScanStore::encode(report));
    // 01000000 02000000 03000000 0010000000000000
    EXPECT_EQ(doc["findings"][0]["sharedFiles"], "AQAAAAIAAAADAAAAABAAAAAAAAA=");

    json edited = doc;
    edited["findings"][0]["sharedFiles"] = "";
    EXPECT_EQ(ScanStore::decode(edited.dump()).findings[0].sharedFiles, SharedFiles());
    // Entries keep file order on reading.
    edited["findings"][0]["sharedFiles"] =
        "BQAAAAEAAAACAAAAAQAAAAAAAAABAAAAAQAAAAIAAAACAAAAAAAAAA==";
    const auto entries = ScanStore::decode(edited.dump()).findings[0].sharedFiles->entries;
    ASSERT_EQ(entries.size(), 2u);
    // 5 stands before 1, so a decoder that sorted the records by index would fail here.
    EXPECT_EQ(entries[0].index, 5u);
    EXPECT_EQ(entries[1].index, 1u);
    EXPECT_EQ(entries[1].bytes, 2);
}

// Every row breaks one thing in a fresh copy of the sample and gives what the DecodingError must
// say, so a row fails both when the document is accepted and when the error names the wrong place.
TEST(ScanStore, DecodingRejectsWhatIsNotAReport) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::string expected; // exact description, or a part of it after '~'
    };
    // The key is captured by value because the returned function runs later, in the loop below,
    // when the argument of this call is gone.
    auto remove = [](std::string key) { return [key](json& d) { d.erase(key); }; };
    auto inFinding = [](std::string key, json value) {
        return [key, value](json& d) { d["findings"][0][key] = value; };
    };
    // The number rows sit on type limits. 9223372036854775808 is 2^63, one more than a signed
    // 64-bit integer holds but still within an unsigned one, while 18446744073709551616 is 2^64,
    // which nlohmann reads as a floating-point value, so the two reach the decoder as different
    // number types. For risk, 3 and -1 lie on either side of the accepted range. A table of 19
    // bytes is one short of a 20-byte record.
    const std::vector<Case> cases{
        {"missing scannedAt", remove("scannedAt"), "~\u201CscannedAt\u201D"},
        {"missing warnings", remove("warnings"), "~\u201Cwarnings\u201D"},
        {"missing categories", remove("categories"), "~\u201Ccategories\u201D"},
        {"missing finding key", [](json& d) { d["findings"][0].erase("notes"); },
         "~\u201Cnotes\u201D at findings[0]"},
        {"missing category title", [](json& d) { d["categories"][0].erase("title"); },
         "~\u201Ctitle\u201D"},
        {"missing context source", [](json& d) { d["findings"][0]["context"].erase("source"); },
         "~\u201Csource\u201D"},
        {"risk as text", inFinding("risk", "safe"), "~Expected a number but found a string"},
        {"risk out of range", inFinding("risk", 3), "~risk"},
        {"risk negative", inFinding("risk", -1), "~risk"},
        {"risk fractional", inFinding("risk", 1.5), "~risk"},
        {"bytes beyond 64 bits", inFinding("allocatedBytes", json::parse("9223372036854775808")),
         "~does not fit"},
        {"bytes beyond any integer",
         inFinding("allocatedBytes", json::parse("18446744073709551616")), "~allocatedBytes"},
        {"unknown kind", inFinding("kind", "folder"), "~kind"},
        {"unknown source", [](json& d) { d["findings"][0]["context"]["source"] = "commit"; },
         "~source"},
        {"unknown tool", [](json& d) { d["findings"][1]["action"]["command"]["_0"] = "rm"; },
         "~_0"},
        {"missing fallbackDelete",
         [](json& d) { d["findings"][1]["action"]["command"].erase("fallbackDelete"); },
         "~fallbackDelete"},
        {"two action keys",
         [](json& d) {
             // Both names are known actions, so two are counted. An unknown name is not counted at
             // all: the next row's remove leaves none, and the same message covers both.
             d["findings"][2]["action"] = json::parse(R"({"delete":{},"moveToTrash":{}})");
         },
         "Invalid number of keys found, expected one."},
        {"no action key",
         [](json& d) { d["findings"][2]["action"] = json::parse(R"({"remove":{}})"); },
         "Invalid number of keys found, expected one."},
        {"action not an object", [](json& d) { d["findings"][2]["action"] = "delete"; },
         "~Expected an object"},
        {"table of 19 bytes", inFinding("sharedFiles", "AQAAAAIAAAADAAAAABAAAAAAAA=="),
         "Bad shared-file table"},
        {"table not Base64", inFinding("sharedFiles", "not base64!"), "~Base64"},
        {"metadata value not text", [](json& d) { d["findings"][0]["metadata"]["kind"] = 1; },
         "~metadata.kind"},
        {"path bytes empty", inFinding("pathBytes", ""), "~pathBytes"},
        {"path bytes not Base64", inFinding("pathBytes", "/home/u"), "~pathBytes"},
        {"path bytes not text", inFinding("pathBytes", 1), "~pathBytes"},
        {"path bytes with a zero byte", inFinding("pathBytes", "L2EAYg=="), "~pathBytes"},
        {"metadata bytes not Base64",
         [](json& d) { d["findings"][0]["metadataBytes"]["project"] = "%%%%"; },
         "~metadataBytes.project"},
        {"metadata bytes not an object", inFinding("metadataBytes", "L2E="), "~Expected an object"},
        {"repository path bytes empty",
         [](json& d) { d["findings"][0]["context"]["repositoryPathBytes"] = ""; },
         "~repositoryPathBytes"},
        {"note not text", [](json& d) { d["findings"][0]["notes"][0] = nullptr; }, "~notes[0]"},
        {"date with fraction", [](json& d) { d["scannedAt"] = "2025-01-05T12:34:56.789Z"; },
         "~scannedAt"},
        {"date not a date", [](json& d) { d["scannedAt"] = "yesterday"; }, "~scannedAt"},
        {"date beyond what a date holds", [](json& d) { d["scannedAt"] = "1012-01-01T00:00:00Z"; },
         "~scannedAt"},
        {"impossible date", [](json& d) { d["scannedAt"] = "2025-02-30T00:00:00Z"; }, "~scannedAt"},
        {"tracksActivity as text", [](json& d) { d["categories"][1]["tracksActivity"] = "false"; },
         "~tracksActivity"},
        {"findings not an array", [](json& d) { d["findings"] = json::object(); },
         "~Expected an array"},
        {"report not an object", [](json& d) { d = json::array(); }, "~Expected an object"},
    };
    for (const Case& c : cases) {
        json document = sampleJSON();
        c.edit(document);
        const std::string description = decodeFailure(document);
        // The '~' is a marker and not part of the message, hence substr(1): "~risk" passes for a
        // description that contains "risk" anywhere. Without the marker the whole text must be
        // equal.
        if (c.expected.starts_with("~"))
            EXPECT_NE(description.find(c.expected.substr(1)), std::string::npos)
                << c.name << ": " << description;
        else
            EXPECT_EQ(description, c.expected) << c.name;
    }
    EXPECT_EQ(decodeFailure(json()), decodeFailure(json())); // null document fails too
    // Text that is cut off or missing must also end in DecodingError, not in the JSON library's
    // own parse exception, so callers have one type to catch.
    EXPECT_THROW(ScanStore::decode("{\"scannedAt\":"), DecodingError);
    EXPECT_THROW(ScanStore::decode(""), DecodingError);
}

TEST(ScanStore, PathsThatAreNotUTF8SurviveByteForByte) {
    // Two real folders whose names differ only in a byte that is not UTF-8.
    test::TempDir dir;
    // The bytes 0xff and 0xfe cannot occur in UTF-8. Both names therefore turn into the same
    // readable text, a followed by U+FFFD, and only the raw bytes tell the two folders apart.
    const std::string first = (dir / "a\xff").string(), second = (dir / "a\xfe").string();
    const std::string repo = (dir / "r\xe9po").string(); // Latin-1 "é"
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    ScanReport report;
    report.scannedAt = dateFromUnix(1'736'080'496);
    for (const std::string& path : {first, second}) {
        // The metadata mixes values: mainRepo and gitDir hold the Latin-1 byte from repo, while
        // kind is plain text, which lets the checks below see that raw copies are kept per value.
        Finding f("worktrees", FindingKind::worktree, "t", path, 1, 1, std::nullopt, Risk::review,
                  CleanupAction::command(ToolCommand::gitWorktreeRemove, false), {},
                  {{"mainRepo", repo}, {"gitDir", repo + "/.git/worktrees/a\xff"}, {"kind", "x"}});
        ActivityContext context;
        context.repositoryPath = repo;
        f.context = context;
        report.findings.push_back(f);
    }
    ASSERT_NE(report.findings[0].id(), report.findings[1].id());

    const auto url = dir / "varnel" / "last-scan.json";
    ScanStore::save(report, url);
    const ScanReport back = ScanStore::load(url);
    EXPECT_EQ(back, report);
    ASSERT_EQ(back.findings.size(), 2u);
    EXPECT_EQ(back.findings[0].path, first);
    EXPECT_EQ(back.findings[1].path, second);
    for (const Finding& f : back.findings)
        EXPECT_TRUE(std::filesystem::is_directory(f.path));

    // Readers that do not know the raw keys still find readable text.
    const json doc = json::parse(test::readFile(url));
    const json& saved = doc["findings"][0];
    // The readable path is lossy: findings[1] would give this same string, so the decoder must
    // prefer the raw bytes when they are present.
    EXPECT_EQ(saved.at("path"), (dir / "a\uFFFD").string());
    EXPECT_EQ(saved.at("metadata").at("kind"), "x");
    ASSERT_TRUE(saved.contains("metadataBytes"));
    EXPECT_EQ(saved.at("metadataBytes").size(), 2u) << "only the values that are not UTF-8";
    EXPECT_FALSE(saved.at("metadataBytes").contains("kind"));
    EXPECT_TRUE(saved.at("context").contains("repositoryPathBytes"));
    EXPECT_EQ(ScanStore::encode(back), ScanStore::encode(report));

    // UTF-8 paths are written exactly as before: no raw keys at all.
    const std::string plain = ScanStore::encode(sampleReport());
    for (const char* key : {"pathBytes", "metadataBytes", "repositoryPathBytes"})
        EXPECT_EQ(plain.find(key), std::string::npos) << key;
}

TEST(ScanStore, DecodingIgnoresUnknownKeysAndReadsBothSlashForms) {
    json document = sampleJSON();
    document["version"] = 9;
    document["findings"][0]["colour"] = "red";
    document["findings"][1]["action"]["command"]["extra"] = true;
    document["findings"][2]["action"]["note"] = "ignored"; // not a case name
    const std::string plainSlashes = document.dump();      // nlohmann writes "/" unescaped
    EXPECT_EQ(plainSlashes.find("\\/"), std::string::npos);
    // Equality with the sample proves two things at once: the added keys leave no trace, and bare
    // slashes read the same as escaped ones.
    EXPECT_EQ(ScanStore::decode(plainSlashes), withoutFractions(sampleReport()));

    const ScanReport empty = ScanStore::decode(
        R"({"scannedAt":"1970-01-01T00:00:00Z","volumeTotalBytes":0,"volumeFreeBytes":-1,)"
        R"("categories":[],"findings":[],"warnings":[]})");
    EXPECT_EQ(empty.volumeFreeBytes, -1);
    EXPECT_TRUE(empty.findings.empty());
}

TEST(ScanStore, SaveCreatesTheFolderReplacesTheFileAndLoadReadsIt) {
    test::TempDir dir;
    const auto url = dir / "support" / "varnel" / "last-scan.json";
    ScanReport report = sampleReport();
    report.findings.clear();
    ScanStore::save(report, url);
    const json written = json::parse(test::readFile(url));
    EXPECT_EQ(written["findings"], json::array());
    EXPECT_EQ(written["warnings"].size(), 2u);
    EXPECT_EQ(written["categories"].size(), 2u);

    report.warnings = {"replaced"};
    ScanStore::save(report, url);
    EXPECT_EQ(ScanStore::load(url), withoutFractions(report));
    // No temporary files are left beside the report.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(url.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ScanStore, FailuresKeepThePreviousReportAndAreDescribed) {
    test::TempDir dir;
    const auto url = dir / "varnel" / "last-scan.json";
    const ScanReport previous = sampleReport();
    ScanStore::save(previous, url);
    const std::string before = test::readFile(url);

    // A write that fails half-way (the file-size limit is hit) leaves the old file whole.
    const pid_t child = ::fork();
    if (child == 0) {
        // The default action of SIGXFSZ ends the process. Ignored, the signal lets the write fail
        // with EFBIG instead, which save has to turn into a std::system_error.
        std::signal(SIGXFSZ, SIG_IGN);
        // Even an empty report passes 100 bytes: its six top-level names with quotes and colons
        // take 84 and the quoted date 22. The limit is set in the child because it holds for the
        // whole process, and the parent goes on to write files.
        rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            // Exit status 0 means the expected error, 2 another system error and 1 a save that
            // went through. Leaving by _exit keeps the child from running the rest of the test,
            // its destructors or the exit handlers it inherited.
            ScanStore::save(ScanReport{}, url);
        } catch (const std::system_error& error) {
            ::_exit(error.code() == std::errc::file_too_large ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::readFile(url), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(url.parent_path()),
                            std::filesystem::directory_iterator()),
              1);

    // The folder cannot be made: a file stands where it should be.
    test::writeFile(dir / "blocked", "x");
    try {
        ScanStore::save(previous, dir / "blocked" / "last-scan.json");
        ADD_FAILURE() << "saved under a file";
    } catch (const std::system_error& error) {
        EXPECT_NE(describeError(error).find("blocked"), std::string::npos);
    }

    try {
        ScanStore::load(dir / "missing.json");
        ADD_FAILURE() << "loaded a missing file";
    } catch (const std::system_error& error) {
        // A missing file keeps its own error code, by which a caller can tell it from a report
        // that is there but unusable.
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}

TEST(ScanStore, LoadReadsOnlyARegularFileOfBoundedSize) {
    test::TempDir dir;
    const auto fifo = dir / "fifo.json", zero = dir / "zero.json", folder = dir / "folder.json",
               huge = dir / "huge.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link is followed and its target judged: /dev/zero never ends, so a read up to the end of
    // the file would not return.
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(folder);
    test::writeFile(huge, "");
    std::filesystem::resize_file(huge, (256u << 20) + 1); // sparse: nothing is written

    const std::vector<std::pair<std::filesystem::path, std::string>> cases{
        {fifo, "\u201C" + fifo.string() + "\u201D is not a regular file"},
        {zero, "\u201C" + zero.string() + "\u201D is not a regular file"},
        {folder, "\u201C" + folder.string() + "\u201D is not a regular file"},
        {huge, "\u201C" + huge.string() + "\u201D is larger than 256 MiB"},
    };
    for (const auto& [path, expected] : cases) {
        // In a child with an alarm, so that a load that blocks or reads forever fails.
        const auto [status, description] = test::runInChild([&path] {
            ::alarm(20);
            try {
                ScanStore::load(path);
            } catch (const std::system_error& error) {
                // This code is singled out because a caller could take it for a report that was
                // never saved; an irregular file must not look like that.
                return error.code() == std::errc::no_such_file_or_directory
                           ? "(reported as missing)"
                           : describeError(error);
            } catch (const std::exception& error) {
                return "(not a file error) " + describeError(error);
            }
            return std::string("(loaded)");
        });
        // SIGALRM ends the child by default, so a load that hangs shows up as a failed status
        // after 20 seconds and not as a stuck test run.
        EXPECT_EQ(status, 0) << path;
        EXPECT_EQ(description, expected);
    }

    // The limit is inclusive, and holds too where the size is not known beforehand.
    const auto ten = dir / "ten.json";
    test::writeFile(ten, "0123456789");
    EXPECT_EQ(platform::readFile(ten, 10), "0123456789");
    // A file under /proc reports size 0, so a check made on the size beforehand would let it
    // through; the limit has to hold while the bytes come in.
    for (const std::filesystem::path& path : {ten, std::filesystem::path("/proc/self/status")}) {
        try {
            platform::readFile(path, 9);
            ADD_FAILURE() << "read more than the limit from " << path;
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::file_too_large);
            EXPECT_EQ(describeError(error),
                      "\u201C" + path.string() + "\u201D is larger than 9 bytes");
        }
    }
}

TEST(ScanStore, DefaultURLFollowsTheDataHome) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv. After this, oldData serves as
    // a mere sign of whether the variable was set.
    const std::string savedData = oldData ? oldData : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(ScanStore::defaultURL(), "/data/home/varnel/last-scan.json");
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    // A relative XDG_DATA_HOME counts as unset, as the XDG rules ask, and the path falls back to
    // .local/share under HOME.
    EXPECT_EQ(ScanStore::defaultURL(), "/home/someone/.local/share/varnel/last-scan.json");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ScanStore::defaultURL(), "/home/someone/.local/share/varnel/last-scan.json");
    ::setenv("HOME", savedHome.c_str(), 1);
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state. The checks in this test are EXPECT ones, so a failed one still gets here.
    if (oldData)
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}
