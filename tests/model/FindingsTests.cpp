/*
 * Checks the arithmetic on findings: how many bytes a set of them would free, how shared file
 * groups are attached, and how findings are filtered by age and sorted. Two rules recur in the
 * totals: a finding inside another adds nothing of its own, and a shared group adds its bytes
 * once, when the copies seen across the set reach its total. ExclusiveBytesIndex is then held to
 * the same totals for every subset of a list.
 */
#include "model/Findings.h"

#include <gtest/gtest.h>

using namespace sorvane;
using namespace std::chrono_literals;

namespace {

// Takes exclusive before allocated, the reverse of the Finding constructor. An allocated size of 0
// means "same as exclusive", so zero allocated bytes cannot be asked for beside nonzero exclusive
// ones.
Finding finding(const std::string& path, std::int64_t exclusive, std::int64_t allocated = 0,
                std::optional<Date> lastActivity = std::nullopt) {
    return Finding("c", FindingKind::projectArtifact, path, path, allocated ? allocated : exclusive,
                   exclusive, lastActivity, Risk::safe, CleanupAction::moveToTrash());
}

// An entry reads group index, copies seen here, copies in total, bytes: {0, 1, 2, 4096} says that
// one of the two copies of group 0 lies in this finding.
Finding shared(const std::string& path, std::int64_t exclusive,
               std::vector<SharedFiles::Entry> entries) {
    Finding f = finding(path, exclusive);
    f.sharedFiles = SharedFiles(std::move(entries));
    return f;
}

// Reduces a result to its paths, so that a comparison shows which findings were kept and in what
// order.
std::vector<std::string> paths(const std::vector<Finding>& findings) {
    std::vector<std::string> list;
    for (const Finding& f : findings)
        list.push_back(f.path);
    return list;
}

} // namespace

TEST(Findings, TotalExclusiveBytesCountsNestedAndRepeatedPathsOnce) {
    struct Case {
        const char* name;
        std::vector<Finding> findings;
        std::int64_t expected;
    };
    // In the dash case '-' sorts before '/', so in plain path order /h/a-b falls between /h/a and
    // /h/a/x. Comparing each path only with the one before it would then count the contents of
    // /h/a; the right sum is 10 + 1 = 11.
    const std::vector<Case> cases{
        {"empty", {}, 0},
        {"nested", {finding("/h/a", 10), finding("/h/a/b", 5)}, 10},
        {"nested, inner first", {finding("/h/a/b", 5), finding("/h/a", 10)}, 10},
        {"prefix sibling", {finding("/h/a", 10), finding("/h/ab", 5)}, 15},
        {"dash sibling sorts after contents",
         {finding("/h/a-b", 1), finding("/h/a/x", 2), finding("/h/a", 10), finding("/h/a/y", 3)},
         11},
        {"same path twice keeps the first", {finding("/h/a", 7), finding("/h/a", 9)}, 7},
        {"deep after sibling", {finding("/h/a", 1), finding("/h/b", 2), finding("/h/b/c/d", 4)}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(totalExclusiveBytes(c.findings), c.expected) << c.name;
}

TEST(Findings, TotalExclusiveBytesAddsSharedGroupsOnlyWhenEveryCopyIsInTheSet) {
    const Finding a = shared("/h/a", 0, {{0, 1, 2, 4096}});
    const Finding b = shared("/h/b", 0, {{0, 1, 2, 4096}});
    const Finding alone = shared("/h/c", 3, {{1, 1, 2, 100}});
    const Finding plain = finding("/h/d", 5);

    // One copy of two frees nothing, since the other still holds the data. With a and b together
    // the copies reach 1 + 1 = 2, and the 4096 bytes are added once, not once for each finding.
    EXPECT_EQ(totalExclusiveBytes(std::vector{a}), 0);
    EXPECT_EQ(totalExclusiveBytes(std::vector{b}), 0);
    EXPECT_EQ(totalExclusiveBytes(std::vector{a, b}), 4096);
    EXPECT_EQ(totalExclusiveBytes(std::vector{a, b, a}), 4096) << "a repeated path counts once";
    // A lone half of a group adds nothing, alone or with findings that share nothing.
    EXPECT_EQ(totalExclusiveBytes(std::vector{alone}), 3);
    EXPECT_EQ(totalExclusiveBytes(std::vector{alone, plain}), 8);
    // Halves of two different groups do not make a whole: 3 + 0 = 3.
    EXPECT_EQ(totalExclusiveBytes(std::vector{alone, a}), 3);

    // A nested finding contributes neither its bytes nor its table.
    const Finding outer = shared("/h/o", 10, {{2, 1, 2, 50}});
    const Finding inner = shared("/h/o/i", 1, {{2, 1, 2, 50}});
    // If the inner table counted, its copy and the outer one would reach 2 and add 50 bytes.
    EXPECT_EQ(totalExclusiveBytes(std::vector{outer, inner}), 10);
    const Finding other = shared("/h/p", 0, {{2, 1, 2, 50}});
    // Now the second copy lies outside the nesting, so the group is complete: 10 + 0 + 50 = 60,
    // with the inner finding's 1 byte still left out.
    EXPECT_EQ(totalExclusiveBytes(std::vector{outer, inner, other}), 60);

    // A group is added once even when its counter is reached early.
    const Finding x = shared("/h/x", 0, {{0, 2, 2, 70}});
    const Finding y = shared("/h/y", 0, {{0, 2, 2, 70}});
    // Each entry alone says 2 of 2, so the count runs to 2 and then 4; the 70 bytes go in at the
    // first step and not again.
    EXPECT_EQ(totalExclusiveBytes(std::vector{x, y}), 70);
}

TEST(Findings, TotalExclusiveBytesSurvivesHandEditedValues) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Signed overflow is undefined in C++, so the sum has to stop at the maximum instead of
    // wrapping.
    EXPECT_EQ(totalExclusiveBytes(std::vector{finding("/h/a", max), finding("/h/b", max)}), max);
    // A huge group index must not size anything by it.
    const Finding a = shared("/h/a", 0, {{0xFFFFFFFFu, 1, 2, 9}});
    const Finding b = shared("/h/b", 0, {{0xFFFFFFFFu, 1, 2, 9}});
    EXPECT_EQ(totalExclusiveBytes(std::vector{a, b}), 9);
}

TEST(Findings, TheIndexTotalsEverySubsetLikeTheListItself) {
    // Nesting, repeated paths and shared groups in one list; every subset of it must total
    // exactly what the same findings total as a list of their own.
    const std::vector<Finding> list{shared("/h/a", 10, {{0, 1, 2, 100}}),
                                    finding("/h/a/b", 5),
                                    shared("/h/c", 3, {{0, 1, 2, 100}}),
                                    finding("/h/a-b", 7),
                                    finding("/h/c", 9),
                                    shared("/h/d/e", 2, {{1, 2, 3, 40}}),
                                    shared("/h/f", 1, {{1, 1, 3, 40}}),
                                    finding("/h/d", 20),
                                    finding("/h/ab", 4)};
    // Nine findings give 512 subsets. Group 1 needs three copies, two from /h/d/e and one from
    // /h/f, so it completes only in subsets without /h/d, which would swallow /h/d/e.
    const ExclusiveBytesIndex index(list);
    for (std::uint32_t mask = 0; mask < (1u << list.size()); ++mask) {
        std::vector<std::uint32_t> positions;
        std::vector<Finding> members;
        for (std::uint32_t i = 0; i < list.size(); ++i)
            if (mask & (1u << i)) {
                positions.push_back(i);
                members.push_back(list[i]);
            }
        ASSERT_EQ(index.total(positions), totalExclusiveBytes(members)) << "subset " << mask;
        // Order and repeats of positions do not matter.
        std::vector<std::uint32_t> shuffled(positions.rbegin(), positions.rend());
        // Each position now appears twice, and the later /h/c (position 4) comes before the
        // earlier one (position 2). The index must still let the earlier one win, with its 3 bytes
        // and its table, as the list total does.
        shuffled.insert(shuffled.end(), positions.begin(), positions.end());
        ASSERT_EQ(index.total(shuffled), totalExclusiveBytes(members)) << "subset " << mask;
    }
    const std::vector<std::uint32_t> outside{0, 99};
    // Position 99 lies past the end of the list and adds nothing; position 0 gives its own 10
    // bytes, with its group only half complete.
    EXPECT_EQ(index.total(outside), 10);
}

TEST(Findings, AgeThresholdsOfAnySizeNeverOverflow) {
    const Date now = dateFromUnix(1'800'000'000);
    const Finding old = finding("/h/old", 1, 0, dateFromUnix(0));
    // The finding is 1'800'000'000 / 86'400, about 20'833 days old, so it passes a threshold of
    // 20'000.
    EXPECT_TRUE(isUnused(old, 20'000, now));
    EXPECT_FALSE(isUnused(old, 200'000, now)) << "beyond what the clock can hold";
    EXPECT_FALSE(isUnused(old, std::numeric_limits<std::int64_t>::max(), now));
    // The most negative threshold must not wrap round either: a dated finding simply meets it.
    EXPECT_TRUE(isUnused(old, std::numeric_limits<std::int64_t>::min(), now));
    EXPECT_FALSE(isUnused(finding("/h/none", 1), -5, now)) << "undated never matches";
}

TEST(Findings, AttachNumbersGroupsWhoseCopiesAreAllInFindings) {
    const SharedFileKey both{SharedFileKey::Kind::hardLink, 1, 100};
    const SharedFileKey outside{SharedFileKey::Kind::hardLink, 1, 200};
    const SharedFileKey family{SharedFileKey::Kind::cloneFamily, 1, 300};
    SharedFiles::CountsByPath counts;
    // The counts are seen, total and bytes. The two paths disagree about the same group, 4096
    // bytes against 4000 and a total of 2 against 3, and the merge takes whichever promises less
    // freed space.
    counts["/h/a"] = {{both, {1, 2, 4096}}, {outside, {1, 3, 512}}, {family, {1, 2, 800}}};
    counts["/h/b"] = {{both, {1, 2, 4000}}, {family, {1, 3, 900}}};
    // No finding has this path, so its copy cannot help; even with it `outside` would reach only 2
    // of 3.
    counts["/h/unrelated"] = {{outside, {1, 3, 512}}};

    std::vector<Finding> findings{finding("/h/a", 0), finding("/h/b", 0), finding("/h/c", 0)};
    SharedFiles::attach(counts, findings);

    // `both`: seen 2 of 2, merged bytes are the smaller; `family`: total becomes 3, so
    // 2 of 3 is not freeable; `outside` is never freeable.
    ASSERT_TRUE(findings[0].sharedFiles);
    ASSERT_TRUE(findings[1].sharedFiles);
    EXPECT_FALSE(findings[2].sharedFiles);
    ASSERT_EQ(findings[0].sharedFiles->entries.size(), 1u);
    ASSERT_EQ(findings[1].sharedFiles->entries.size(), 1u);
    const auto ea = findings[0].sharedFiles->entries[0];
    const auto eb = findings[1].sharedFiles->entries[0];
    // The number itself does not matter, only that both findings carry the same one, because
    // totals match copies by index.
    EXPECT_EQ(ea.index, eb.index);
    EXPECT_EQ(ea.seen, 1u);
    EXPECT_EQ(ea.total, 2u);
    EXPECT_EQ(ea.bytes, 4000);
    EXPECT_EQ(totalExclusiveBytes(findings), 4000);
    EXPECT_EQ(totalExclusiveBytes(std::vector{findings[0]}), 0);
}

TEST(Findings, AttachLeavesFindingsAloneWhenNothingIsFreeableTogether) {
    SharedFiles::CountsByPath counts;
    counts["/h/a"] = {{{SharedFileKey::Kind::hardLink, 1, 5}, {1, 2, 10}}};
    std::vector<Finding> findings{finding("/h/a", 0), finding("/h/b", 0)};
    const auto before = findings;
    SharedFiles::attach(counts, findings);
    // Finding equality includes sharedFiles, so this also fails if an empty table is attached
    // where there was none.
    EXPECT_EQ(findings, before);
}

TEST(Findings, KnownBytesAndUnreadability) {
    Finding unreadable = finding("/h/u", 0, 1000);
    unreadable.metadata["unreadable"] = "true";
    const std::vector<Finding> mixed{finding("/h/a", 1, 10), unreadable, finding("/h/b", 1, 20)};
    // The 1000 bytes of the unreadable finding are left out: 10 + 20 = 30.
    EXPECT_EQ(knownAllocatedBytes(mixed), 30);
    EXPECT_FALSE(isEntirelyUnreadable(mixed));
    // An empty list needs its own answer, since a plain "all of them are unreadable" test is true
    // for no elements.
    EXPECT_FALSE(isEntirelyUnreadable(std::vector<Finding>{}));
    EXPECT_TRUE(isEntirelyUnreadable(std::vector{unreadable, unreadable}));
}

TEST(Findings, AgeFilterAndUndated) {
    const Date now = dateFromUnix(1'800'000'000);
    const std::vector<Finding> list{finding("/h/old", 1, 0, now - 100 * 24h), finding("/h/none", 1),
                                    finding("/h/edge", 1, 0, now - 30 * 24h),
                                    finding("/h/new", 1, 0, now - 29 * 24h),
                                    finding("/h/future", 1, 0, now + 1h)};
    // The limit is inclusive: exactly 30 days matches and 29 does not. The input order is kept.
    EXPECT_EQ(paths(unused(list, 30, now)), (std::vector<std::string>{"/h/old", "/h/edge"}));
    // Zero days still leaves out a date in the future, and the undated finding stays out as well.
    EXPECT_EQ(paths(unused(list, 0, now)),
              (std::vector<std::string>{"/h/old", "/h/edge", "/h/new"}));
    EXPECT_EQ(paths(withoutActivityData(list)), (std::vector<std::string>{"/h/none"}));
}

TEST(Findings, SortOrdersAreStable) {
    const Date now = dateFromUnix(1'800'000'000);
    const std::vector<Finding> list{
        finding("/h/undated-small", 1, 10),   finding("/h/one-year", 1, 5, now - 365 * 24h),
        finding("/h/undated-big", 1, 30),     finding("/h/three-years", 1, 5, now - 3 * 365 * 24h),
        finding("/h/undated-small-2", 1, 10), finding("/h/big", 1, 30, now)};
    // Undated findings follow the dated ones, even one dated now, and go by size among themselves:
    // 30, then the two of 10 in list order.
    EXPECT_EQ(paths(sorted(list, FindingSort::oldest)),
              (std::vector<std::string>{"/h/three-years", "/h/one-year", "/h/big", "/h/undated-big",
                                        "/h/undated-small", "/h/undated-small-2"}));
    // Size means allocated bytes here, as the exclusive size is 1 throughout. Ties keep the input
    // order, so one-year stays before three-years although it is newer.
    EXPECT_EQ(paths(sorted(list, FindingSort::size)),
              (std::vector<std::string>{"/h/undated-big", "/h/big", "/h/undated-small",
                                        "/h/undated-small-2", "/h/one-year", "/h/three-years"}));
}
