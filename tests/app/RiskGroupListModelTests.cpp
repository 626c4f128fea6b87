// The clean items by risk as a list model: its rows, and which signals a change of the
// items sends.

#include "AppTestSupport.h"

#include "RiskGroupListModel.h"

#include <tuple>

using namespace sorvane;

namespace {

// Passes `exclusive` for both byte figures, so an item without shared files adds exactly that
// number to its row. The name also makes the path, so items with different names have different
// paths.
Finding item(const std::string& name, Risk risk, std::int64_t exclusive) {
    return Finding("npm-cache", FindingKind::knownLocation, name, "/home/me/" + name, exclusive,
                   exclusive, std::nullopt, risk, CleanupAction::delete_());
}

using Rows = std::vector<std::tuple<std::string, int, double>>;

// Reads the model through its roles, as a view would, into tuples of risk, count and bytes. A
// model without rows gives an empty list.
Rows rows(const RiskGroupListModel& model) {
    Rows list;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        list.emplace_back(index.data(RiskGroupListModel::RiskRole).toString().toStdString(),
                          index.data(RiskGroupListModel::CountRole).toInt(),
                          index.data(RiskGroupListModel::BytesRole).toDouble());
    }
    return list;
}

// The tester and the spies hold a pointer to `model`, so it must stay declared first: it is then
// built before them and destroyed after them.
class RiskGroups : public ::testing::Test {
protected:
    RiskGroupListModel model;
    // Checks the model's consistency whenever it sends a signal. In this mode a broken rule is
    // logged as a warning and the process goes on.
    QAbstractItemModelTester tester{&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy changes{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy counts{&model, &RiskGroupListModel::countChanged};
    QSignalSpy risks{&model, &RiskGroupListModel::risksChanged};

    // Spies accumulate, so each step of a test clears them first to count the signals of its own
    // change alone.
    void clearSpies() {
        for (QSignalSpy* spy : {&resets, &changes, &counts, &risks})
            spy->clear();
    }
};

} // namespace

TEST_F(RiskGroups, RowsGoCarefulFirstWithSharedStorageOnceAndEmptyRisksLeftOut) {
    EXPECT_EQ(model.rowCount(), 0);
    std::vector<Finding> items{item("a", Risk::safe, 10), item("b", Risk::careful, 40),
                               item("c", Risk::safe, 5)};
    items[0].sharedFiles = SharedFiles({{0, 1, 2, 90}});
    items[2].sharedFiles = SharedFiles({{0, 1, 2, 90}});
    model.setItems(items);
    // "a" and "c" carry the same shared record, so its 90 bytes count once: 10 + 5 + 90 = 105.
    // Counting it for each item would give 195. "b" comes second in the input but its row comes
    // first, and no item is a review item, so that row is missing.
    EXPECT_EQ(rows(model), (Rows{{"careful", 1, 40.0}, {"safe", 2, 105.0}}));
    EXPECT_EQ(model.property("count").toInt(), 2);
    EXPECT_EQ(model.property("risks").toStringList(), (QStringList{"careful", "safe"}));
    EXPECT_EQ(model.roleNames().value(RiskGroupListModel::BytesRole), "bytes");
}

TEST_F(RiskGroups, NewFiguresForTheSameRisksChangeRowsAndOtherRisksReset) {
    model.setItems(std::vector<Finding>{item("a", Risk::careful, 40), item("b", Risk::safe, 10),
                                        item("c", Risk::safe, 5)});
    clearSpies();

    // The same items again: nothing.
    model.setItems(std::vector<Finding>{item("a", Risk::careful, 40), item("b", Risk::safe, 10),
                                        item("c", Risk::safe, 5)});
    // The items are new objects with equal values, so the model has to compare contents to stay
    // silent.
    EXPECT_EQ(resets.count() + changes.count() + counts.count() + risks.count(), 0);

    // One safe item fewer: the safe row alone reports new figures.
    model.setItems(std::vector<Finding>{item("a", Risk::careful, 40), item("b", Risk::safe, 10)});
    EXPECT_EQ(rows(model), (Rows{{"careful", 1, 40.0}, {"safe", 1, 10.0}}));
    EXPECT_EQ(resets.count(), 0);
    // Must stop the test on failure, because the next lines index into the first recorded signal.
    ASSERT_EQ(changes.count(), 1);
    // The two arguments are the first and last changed cell. Both are in row 1, so the careful row
    // 0 is not announced as changed.
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(counts.count() + risks.count(), 0);
    clearSpies();

    // A review item joins: the rows are other risks.
    model.setItems(std::vector<Finding>{item("a", Risk::careful, 40), item("d", Risk::review, 3),
                                        item("b", Risk::safe, 10)});
    EXPECT_EQ(rows(model), (Rows{{"careful", 1, 40.0}, {"review", 1, 3.0}, {"safe", 1, 10.0}}));
    // The review row lands between the two others, and the model announces this as a reset, not as
    // an inserted row. The count goes from 2 to 3, so `countChanged` comes too.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(risks.count(), 1);
    clearSpies();

    // Two rows, then two rows of other risks: a reset each time, a new count once.
    model.setItems(std::vector<Finding>{item("e", Risk::review, 1), item("g", Risk::safe, 4)});
    model.setItems(std::vector<Finding>{item("i", Risk::careful, 16), item("g", Risk::safe, 4)});
    EXPECT_EQ(rows(model), (Rows{{"careful", 1, 16.0}, {"safe", 1, 4.0}}));
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(risks.count(), 2);
    // The step before left three rows, so the first call takes the count from 3 to 2 and the
    // second keeps it at 2. The set of risks differs both times.
    EXPECT_EQ(counts.count(), 1);
    // The bytes of the safe row went from 10 to 4, but a reset already tells views to read
    // everything again.
    EXPECT_EQ(changes.count(), 0);
}
