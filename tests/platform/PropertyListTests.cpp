// Property lists as a scan meets them: XML and binary, well made, nested without end,
// referring to themselves, or not files at all. Whatever the bytes, the reader gives a
// dictionary or nothing, and never takes the process down.
#include "platform/PropertyList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>

using namespace sorvane;
using namespace sorvane::test;
using platform::PropertyListDictionary;
using platform::readPropertyListDictionary;

namespace {

std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

std::string repeat(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// A dictionary with a device name and `depth` arrays nested under "Deep", in XML.
std::string deepXml(std::size_t depth) {
    return xmlPlist("<dict><key>Device Name</key><string>Phone</string><key>Deep</key>" +
                    repeat("<array>", depth) + repeat("</array>", depth) + "</dict>");
}

// Writes binary property lists ("bplist00") object by object, with 4-byte references,
// so that tests can make shapes no ordinary writer makes: deep, shared or circular.
class BinaryPlist {
public:
    using Ref = std::uint32_t;

    Ref string(const std::string& text) { return add(header(0x5, text.size()) + text); }
    Ref utf16(const std::u16string& text) {
        std::string bytes = header(0x6, text.size());
        for (char16_t unit : text)
            bytes += bigEndian(unit, 2);
        return add(bytes);
    }
    Ref date(double secondsSince2001) {
        std::uint64_t bits;
        std::memcpy(&bits, &secondsSince2001, sizeof bits);
        return add("\x33" + bigEndian(bits, 8));
    }
    Ref integer(std::uint32_t value) { return add("\x12" + bigEndian(value, 4)); }
    Ref array(const std::vector<Ref>& items) {
        std::string bytes = header(0xA, items.size());
        for (Ref item : items)
            bytes += bigEndian(item, 4);
        return add(bytes);
    }
    Ref dict(const std::vector<std::pair<Ref, Ref>>& entries) {
        std::string bytes = header(0xD, entries.size());
        for (const auto& entry : entries)
            bytes += bigEndian(entry.first, 4);
        for (const auto& entry : entries)
            bytes += bigEndian(entry.second, 4);
        return add(bytes);
    }
    // An array whose references are filled in later, for cycles.
    Ref placeholderArray(std::size_t count) { return array(std::vector<Ref>(count, 0)); }
    void setArrayItem(Ref array, std::size_t position, Ref item) {
        objects_[array].replace(1 + position * 4, 4, bigEndian(item, 4));
    }

    std::string bytes(Ref top) const {
        std::string out = "bplist00";
        std::vector<std::size_t> offsets;
        for (const std::string& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        const std::size_t tableOffset = out.size();
        for (std::size_t offset : offsets)
            out += bigEndian(offset, 4);
        out += std::string(6, '\0');
        out += '\x04'; // offset size
        out += '\x04'; // reference size
        out += bigEndian(objects_.size(), 8) + bigEndian(top, 8) + bigEndian(tableOffset, 8);
        return out;
    }

private:
    static std::string bigEndian(std::uint64_t value, int bytes) {
        std::string out(static_cast<std::size_t>(bytes), '\0');
        for (int i = bytes - 1; i >= 0; --i, value >>= 8)
            out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        return out;
    }
    // A type's marker with its count, inline or as a following 4-byte integer.
    static std::string header(unsigned type, std::size_t count) {
        if (count < 15)
            return std::string(1, static_cast<char>(type << 4 | count));
        return std::string(1, static_cast<char>(type << 4 | 0xF)) + "\x12" + bigEndian(count, 4);
    }
    Ref add(std::string bytes) {
        objects_.push_back(std::move(bytes));
        return static_cast<Ref>(objects_.size() - 1);
    }

    std::vector<std::string> objects_;
};

// A dictionary with a device name and `depth` arrays nested under "Deep", in binary.
std::string deepBinary(std::size_t depth) {
    BinaryPlist plist;
    BinaryPlist::Ref inner = plist.array({});
    for (std::size_t i = 1; i < depth; ++i)
        inner = plist.array({inner});
    const auto top = plist.dict(
        {{plist.string("Device Name"), plist.string("Phone")}, {plist.string("Deep"), inner}});
    return plist.bytes(top);
}

// What the reader makes of `contents` written to a file, read in a child process so that
// a crash is a failed expectation rather than the end of the test program.
struct Reading {
    int status;
    std::string deviceName; // "-" when the reader gave nothing
};

Reading readInChild(const std::string& contents) {
    TempDir dir;
    const auto file = dir / "Info.plist";
    writeFile(file, contents);
    const auto [status, name] = runInChild([&file] {
        const auto dictionary = readPropertyListDictionary(file.string());
        if (!dictionary)
            return std::string("-");
        const auto found = dictionary->find("Device Name");
        if (found == dictionary->end() || !std::holds_alternative<std::string>(found->second))
            return std::string("no name");
        return std::get<std::string>(found->second);
    });
    return {status, name};
}

} // namespace

TEST(PropertyList, ReadsTheTopLevelTextsAndDatesOfBothFormats) {
    TempDir dir;
    writeFile(
        dir / "xml.plist",
        xmlPlist("<dict>\n\t<key>Device Name</key>\n\t<string>Ann’s &amp; Bo’s iPad</string>\n"
                 "\t<key>Last Backup Date</key>\n\t<date>2025-01-05T12:00:00Z</date>\n"
                 "\t<key>Installed Applications</key>\n\t<array><string>a</string></array>\n"
                 "\t<!-- a comment -->\n"
                 "\t<key>Applications</key>\n\t<dict><key>a</key><dict/></dict>\n"
                 "</dict>"));
    BinaryPlist binary;
    const auto top =
        binary.dict({{binary.string("Device Name"), binary.string("Ann’s & Bo’s iPad")},
                     {binary.string("Last Backup Date"), binary.date(757771200.0)},
                     {binary.string("Installed Applications"), binary.array({binary.string("a")})},
                     {binary.string("Version"), binary.integer(7)}});
    writeFile(dir / "binary.plist", binary.bytes(top));

    const Date expected = dateFromUnix(1736078400, 0); // 2025-01-05 12:00:00 UTC
    for (const char* name : {"xml.plist", "binary.plist"}) {
        SCOPED_TRACE(name);
        const auto read = readPropertyListDictionary((dir / name).string());
        ASSERT_TRUE(read);
        EXPECT_EQ(std::get<std::string>(read->at("Device Name")), "Ann’s & Bo’s iPad");
        EXPECT_EQ(std::get<Date>(read->at("Last Backup Date")), expected);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(read->at("Installed Applications")));
    }
}

// The shapes that took scans down: nesting deep enough to exhaust the stack of whoever
// parses it recursively. They read like a missing file.
TEST(PropertyList, NestingWithoutEndReadsAsNothing) {
    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        {"200,000 nested XML arrays (3 MB)", deepXml(200'000)},
        {"100,000 nested binary arrays", deepBinary(100'000)},
        {"XML arrays never closed", xmlPlist("<dict><key>Deep</key>" + repeat("<array>", 200'000))},
        {"XML dictionaries in dictionaries",
         xmlPlist(repeat("<dict><key>k</key>", 100'000) + "<string>x</string>" +
                  repeat("</dict>", 100'000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = readInChild(c.contents);
        EXPECT_EQ(reading.status, 0) << "the reader crashed";
        EXPECT_EQ(reading.deviceName, "-");
    }
}

// What is not a regular file is never opened for reading: a FIFO nobody writes to would
// block the scan, a device could be endless or change state when opened.
TEST(PropertyList, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string good = xmlPlist("<dict><key>Device Name</key><string>Phone</string></dict>");
    writeFile(dir / "good.plist", good);
    ASSERT_EQ(::mkfifo((dir / "fifo.plist").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.plist");
    std::filesystem::create_symlink("/dev/zero", dir / "device.plist");
    std::filesystem::create_symlink(dir / "good.plist", dir / "link.plist");
    for (const char* name :
         {"fifo.plist", "folder.plist", "device.plist", "link.plist", "missing.plist"})
        EXPECT_FALSE(readPropertyListDictionary((dir / name).string())) << name;
    EXPECT_FALSE(readPropertyListDictionary("/dev/zero"));
    EXPECT_TRUE(readPropertyListDictionary((dir / "good.plist").string()));
}

// Where the reader draws its lines: nesting up to the limit reads, one level more does
// not, in both formats; a binary object referred to from many places counts at each, and
// one that holds itself is refused.
TEST(PropertyList, ReadsUpToItsLimitsAndNoFurther) {
    using platform::propertyListNestingLimit;
    // The top dictionary is one level, so this many arrays under it reach the limit.
    const std::size_t deepest = propertyListNestingLimit - 1;
    // Each array of this chain refers twice to the next: `levels` objects in the file,
    // 2^levels in the tree a parser builds from them.
    const auto doubling = [](std::size_t levels) {
        BinaryPlist plist;
        BinaryPlist::Ref inner = plist.array({});
        for (std::size_t i = 1; i < levels; ++i)
            inner = plist.array({inner, inner});
        return plist.bytes(plist.dict(
            {{plist.string("Device Name"), plist.string("Phone")}, {plist.string("Deep"), inner}}));
    };
    const auto circular = [] {
        BinaryPlist plist;
        const auto loop = plist.placeholderArray(1);
        plist.setArrayItem(loop, 0, loop);
        return plist.bytes(plist.dict(
            {{plist.string("Device Name"), plist.string("Phone")}, {plist.string("Loop"), loop}}));
    };
    // A chain of `below` arrays, met first just under the top and then again under a chain
    // of `chain` more: it nests as deep as the longer way to it.
    const auto sharedDeep = [](std::size_t chain, std::size_t below) {
        BinaryPlist plist;
        BinaryPlist::Ref deep = plist.array({});
        for (std::size_t i = 1; i < below; ++i)
            deep = plist.array({deep});
        BinaryPlist::Ref outer = plist.array({deep});
        for (std::size_t i = 1; i < chain; ++i)
            outer = plist.array({outer});
        return plist.bytes(plist.dict({{plist.string("Device Name"), plist.string("Phone")},
                                       {plist.string("A"), deep},
                                       {plist.string("B"), outer}}));
    };
    struct Case {
        const char* name;
        std::string contents;
        const char* deviceName; // "-": nothing read
    };
    const Case cases[] = {
        {"XML at the nesting limit", deepXml(deepest), "Phone"},
        {"XML one level deeper", deepXml(deepest + 1), "-"},
        {"binary at the nesting limit", deepBinary(deepest), "Phone"},
        {"binary one level deeper", deepBinary(deepest + 1), "-"},
        {"binary sharing objects within the object limit", doubling(12), "Phone"},
        {"binary sharing objects into 2^40 of them", doubling(40), "-"},
        {"binary holding itself", circular(), "-"},
        {"binary meeting a deep object again at the nesting limit",
         sharedDeep(deepest / 2, deepest - deepest / 2), "Phone"},
        {"binary meeting a deep object again one level deeper",
         sharedDeep(deepest / 2 + 1, deepest - deepest / 2), "-"},
        {"XML hiding tags in a comment",
         xmlPlist("<dict><key>Device Name</key><string>Phone</string></dict><!-- <array> -->"),
         "-"},
        {"XML with an internal document type",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY a \"b\">]>\n<plist version=\"1.0\">"
         "<dict><key>Device Name</key><string>Phone</string></dict></plist>\n",
         "-"},
        {"XML whose tags do not match", xmlPlist("<dict><key>Device Name</key><string>Phone</key>"),
         "-"},
        {"neither XML nor binary", "Device Name = Phone;", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = readInChild(c.contents);
        EXPECT_EQ(reading.status, 0) << "the reader crashed";
        EXPECT_EQ(reading.deviceName, c.deviceName);
    }

    // A file over the size limit is not read, even when all of it is white space around a
    // good property list.
    const std::string good = deepXml(1);
    EXPECT_EQ(readInChild(good + std::string(platform::propertyListSizeLimit, ' ')).deviceName,
              "-");
    EXPECT_EQ(readInChild(good + std::string(platform::propertyListSizeLimit - good.size(), ' '))
                  .deviceName,
              "Phone");
}

// XML allows no NUL character, and the parser aborts the process when asked for a text
// that holds one: such a file reads as nothing.
TEST(PropertyList, TextHoldingANulCharacterReadsAsNothing) {
    const auto binary = [](const std::function<BinaryPlist::Ref(BinaryPlist&)>& name,
                           const std::string& key = "Device Name") {
        BinaryPlist plist;
        return plist.bytes(plist.dict({{plist.string(key), name(plist)}}));
    };
    const std::string nul(1, '\0');
    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        {"XML text with a NUL byte",
         xmlPlist("<dict><key>Device Name</key><string>Pho" + nul + "ne</string></dict>")},
        {"XML key with a NUL byte",
         xmlPlist("<dict><key>Device" + nul + "Name</key><string>Phone</string></dict>")},
        {"XML text with a reference to NUL",
         xmlPlist("<dict><key>Device Name</key><string>Pho&#0;ne</string></dict>")},
        {"XML text with a hexadecimal reference to NUL",
         xmlPlist("<dict><key>Device Name</key><string>Pho&#x00;ne</string></dict>")},
        {"binary ASCII text with a NUL",
         binary([&nul](BinaryPlist& p) { return p.string("Pho" + nul + "ne"); })},
        {"binary UTF-16 text with a NUL",
         binary([](BinaryPlist& p) { return p.utf16(std::u16string(u"Pho\0ne", 6)); })},
        {"binary key with a NUL",
         binary([](BinaryPlist& p) { return p.string("Phone"); }, "Device" + nul + "Name")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = readInChild(c.contents);
        EXPECT_EQ(reading.status, 0) << "the reader crashed";
        EXPECT_EQ(reading.deviceName, "-");
    }
    // Text beyond ASCII, in either format, reads as it is.
    BinaryPlist plist;
    const std::string name = "Ann’s iPhone";
    EXPECT_EQ(readInChild(plist.bytes(plist.dict(
                              {{plist.string("Device Name"), plist.utf16(u"Ann’s iPhone")}})))
                  .deviceName,
              name);
    EXPECT_EQ(readInChild(xmlPlist("<dict><key>Device Name</key><string>Ann&#x2019;s "
                                   "iPhone</string></dict>"))
                  .deviceName,
              name);
}
