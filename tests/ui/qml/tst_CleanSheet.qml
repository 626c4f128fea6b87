import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// The clean sheet's parts that draw figures: the step indicator, the sediment column's
// label, the before/after bars, and the review of a selection without careful items. The
// whole flow over a real home is tested in C++ (CleanSheetTests).
Item {
    id: root
    width: 700
    height: 700

    Component { id: steps; CleanSteps {} }
    Component { id: sediment; SedimentColumn {} }
    Component { id: bars; BeforeAfterBars { width: 500 } }
    Component { id: review; ReviewAndProgressView { width: 640; height: 600 } }
    Component { id: confirmRow; ConfirmRow { width: 600 } }

    TestCase {
        name: "CleanSheet"
        when: windowShown

        function item(parent, name) {
            const found = findChild(parent, name)
            verify(found, "no item named " + name)
            return found
        }

        function test_stepsNameTheCurrentStep_data() {
            return [
                { tag: "confirm", phase: "confirm", name: "Step 1 of 3, Review" },
                { tag: "none", phase: "", name: "Step 1 of 3, Review" },
                { tag: "cleaning", phase: "cleaning", name: "Step 2 of 3, Clean" },
                { tag: "done", phase: "done", name: "Step 3 of 3, Done" }
            ]
        }
        function test_stepsNameTheCurrentStep(data) {
            const view = createTemporaryObject(steps, root, { phase: data.phase })
            compare(view.Accessible.name, data.name)
        }

        function test_sedimentShowsFreedOnlyOnceAlmostAllIsFreed() {
            const view = createTemporaryObject(sediment, root, { drained: 0.5 })
            const label = item(view, "sedimentLabel")
            compare(label.opacity, 0)
            view.drained = 0.999
            tryCompare(label, "opacity", 1)
            view.showsLabel = false
            tryCompare(label, "opacity", 0)
            view.showsLabel = true
            view.drained = 1.7 // clamped
            compare(view.fraction, 1)
            tryCompare(label, "opacity", 1)
            const fill = item(view, "sedimentFill")
            tryCompare(fill, "height", 0)
            view.drained = 0
            tryVerify(() => fill.height > 100, 30000, "the fill rises again")
        }

        function test_barsShowTheGainOnlyWhenThereIsOne() {
            const none = createTemporaryObject(bars, root, { before: 100e9, after: 100e9 })
            verify(!item(item(none, "afterBar"), "gainSegment").visible)
            compare(item(none, "gainedLegend").text, "+" + Texts.formatBytes(0) + " freed now")

            const some = createTemporaryObject(bars, root, { before: 100e9, after: 150e9 })
            const after = item(some, "afterBar")
            const base = item(after, "baseSegment")
            const gain = item(after, "gainSegment")
            verify(gain.visible)
            fuzzyCompare(base.width, after.width * 100 / 150 - 2, 0.5)
            fuzzyCompare(gain.width, after.width * 50 / 150, 0.5)
            compare(gain.x, base.width + 2)
            fuzzyCompare(item(item(some, "beforeBar"), "baseSegment").width, after.width * 100 / 150, 0.5)

            // A tiny gain still shows; free space that shrank shows none.
            const tiny = createTemporaryObject(bars, root, { before: 100e9, after: 100e9 + 1 })
            compare(item(item(tiny, "afterBar"), "gainSegment").width, 6)
            const shrank = createTemporaryObject(bars, root, { before: 100e9, after: 90e9 })
            verify(!item(item(shrank, "afterBar"), "gainSegment").visible)
        }

        function test_withoutCarefulItemsCleanIsReadyAtOnce() {
            const model = Fixture.model({
                categories: [{ id: "npm-cache", title: "npm cache" },
                             { id: "gradle-cache", title: "Gradle caches" }],
                findings: [
                    { category: "npm-cache", title: "npm cache", path: "~/.npm/_cacache",
                      bytes: 2e9, daysAgo: 100 },
                    { category: "gradle-cache", title: "Gradle caches", path: "~/.gradle/caches",
                      bytes: 1e9, daysAgo: 100, risk: "review",
                      notes: ["Rebuilt by the next build.", "Holds 3 daemons' logs."] }
                ],
                unusedDays: null
            })
            model.listsFor("").selectMatching()
            compare(model.selection.count, 2)
            model.cleanSession.beginReview()
            const view = createTemporaryObject(review, root, { model: model })
            const clean = item(view, "sheetCleanButton")
            verify(clean.enabled)
            compare(clean.text, "Clean " + Texts.formatBytes(3e9))
            compare(item(view, "reviewTitle").text, "Clean 2 items?")
            verify(!findChild(view, "riskGroup_careful"))
            verify(item(view, "riskGroup_review").y < item(view, "riskGroup_safe").y)
            compare(item(view, "acknowledgement").visible, false)

            // Ctrl+Return cleans as the button does; the items are not on disk, so both are
            // skipped as already gone.
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryCompare(model.cleanSession, "phase", "done", 60000)
            compare(model.cleanSession.cleanedCount, 0)
            compare(model.cleanSession.skippedOutcomes.count, 2)
            model.cleanSession.close()
        }

        function test_rowShowsItsNoteAndStatus() {
            const row = createTemporaryObject(confirmRow, root, {
                title: "Pixel_8.avd", kindLabel: "", risk: "careful", exclusiveBytes: 2e9,
                notes: ["Reinstall with sdkmanager.", "Committed to git: 2 files."],
                actionSummary: "move to Trash", status: ""
            })
            compare(item(row, "confirmNote").text, "Committed to git: 2 files.")
            compare(row.itemStatus, "pending")
            verify(!item(row, "statusMark").visible, "no marks before cleaning")
            row.isCleaning = true
            verify(item(row, "statusMark").visible)
            row.status = "cleaned"
            verify(item(row, "confirmTitle").font.strikeout)
            row.risk = "safe"
            compare(item(row, "confirmNote").visible, false)
        }
    }
}
