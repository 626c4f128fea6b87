import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// Bindings may hear a part's property signals before the root model's own connections do,
// so whatever the root derives from the part must already follow the change when they do.
TestCase {
    id: testCase
    name: "ModelWiring"

    function report(findingCount) {
        const findings = []
        for (let i = 0; i < findingCount; ++i)
            findings.push({ category: "npm-cache", title: "npm " + i, bytes: 1e9 + i * 1e8,
                            daysAgo: 10 + 40 * i })
        return { categories: [{ id: "npm-cache", title: "npm" }], findings: findings,
                 unusedDays: null }
    }

    // Records each change a binding heard, and those for which it found the root behind.
    Component {
        id: probeComponent
        QtObject {
            required property CleanerModel model
            readonly property FindingLists all: model.listsFor("")
            property var checks: [] // what changed, each time
            property var stale: []

            readonly property int reportCount: model.scanSession.findingCount
            onReportCountChanged: check("report " + reportCount, all.findingCount === reportCount
                                        && all.rows.count === reportCount)

            function check(change, current) {
                checks.push(change)
                if (!current)
                    stale.push(change)
            }
        }
    }

    function test_bindingsFindTheRootFollowingANewReport() {
        const model = Fixture.modelOfScans([report(1), report(3), report(2)])
        const probe = createTemporaryObject(probeComponent, testCase, { model: model })
        compare(probe.all.rows.count, 1) // the rows were read before each change
        compare(probe.stale, [])
        probe.checks = []

        for (const [scans, count] of [[2, 3], [3, 2]]) {
            model.scanSession.scan()
            tryCompare(model.scanSession, "completedScans", scans, Fixture.workerDeadline)
            compare(probe.reportCount, count)
        }
        compare(probe.checks, ["report 3", "report 2"])
        compare(probe.stale, [])
    }
}
