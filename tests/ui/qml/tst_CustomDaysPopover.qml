import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// The custom-days popover over a real model: what it opens with, the stepper's and the
// field's bounds, the quick picks, applying and cancelling, and the preview line.
TestCase {
    id: testCase
    name: "CustomDaysPopover"
    width: 600
    height: 500
    visible: true
    when: windowShown

    // Two categories; with 45 days the report matches a, b and d (3 items, 7.5 GB) and
    // the npm cache a and b (2 items, 3.5 GB).
    function makeModel(unusedDays) {
        return Fixture.model({
            categories: [{ id: "npm-cache" }, { id: "yarn-cache" }],
            findings: [
                { category: "npm-cache", title: "a", bytes: 2e9, daysAgo: 200 },
                { category: "npm-cache", title: "b", bytes: 1.5e9, daysAgo: 50 },
                { category: "npm-cache", title: "c", bytes: 300e6, daysAgo: 5 },
                { category: "yarn-cache", title: "d", bytes: 4e9, daysAgo: 100 },
                { category: "yarn-cache", title: "e", bytes: 1e9 }
            ],
            unusedDays: unusedDays === undefined ? null : unusedDays
        })
    }

    Item {
        id: anchor
        x: 150
        y: 20
        width: 80
        height: 24
    }

    Component {
        id: popoverComponent
        CustomDaysPopover {}
    }

    SignalSpy {
        id: thresholdSpy
        signalName: "unusedDaysChanged"
    }

    function open(unusedDays, lists) {
        const model = makeModel(unusedDays)
        const popover = createTemporaryObject(popoverComponent, anchor,
                                              { model: model, lists: lists ?? null })
        popover.open()
        tryVerify(() => popover.opened)
        thresholdSpy.clear()
        thresholdSpy.target = model.preferences
        return popover
    }
    function part(popover, name) {
        const item = findChild(popover.contentItem, name)
        verify(item, name)
        return item
    }
    function type(popover, text) {
        const field = part(popover, "customDaysField")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Backspace)
        for (const c of text)
            keyClick(c)
    }

    function test_opensWithTheThresholdOr45_data() {
        return [
            { tag: "no threshold", unusedDays: null, days: 45 },
            { tag: "preset", unusedDays: 90, days: 90 },
            { tag: "custom", unusedDays: 21, days: 21 }
        ]
    }
    function test_opensWithTheThresholdOr45(data) {
        const popover = open(data.unusedDays)
        compare(popover.days, data.days)
        compare(part(popover, "customDaysField").text, String(data.days))
        compare(part(popover, "quickPick-45").chosen, data.days === 45)
    }

    function test_reopeningSeedsTheDaysAgain() {
        const popover = open(90)
        mouseClick(part(popover, "quickPick-7"))
        compare(popover.days, 7)
        popover.close()
        tryVerify(() => !popover.visible)
        popover.open()
        tryVerify(() => popover.opened)
        compare(popover.days, 90)
    }

    function test_stepperStaysWithin1To999_data() {
        return [
            { tag: "minus at 1", typed: "1", button: "customDaysMinus", days: 1 },
            { tag: "plus at 999", typed: "999", button: "customDaysPlus", days: 999 },
            { tag: "minus", typed: "45", button: "customDaysMinus", days: 44 },
            { tag: "plus", typed: "45", button: "customDaysPlus", days: 46 },
            { tag: "plus above 999", typed: "5000", button: "customDaysPlus", days: 999 }
        ]
    }
    function test_stepperStaysWithin1To999(data) {
        const popover = open(null)
        type(popover, data.typed)
        mouseClick(part(popover, data.button))
        compare(popover.days, data.days)
        compare(part(popover, "customDaysField").text, String(data.days))
        mouseClick(part(popover, "customDaysApply"))
        compare(popover.model.preferences.unusedDays ?? null, data.days)
    }

    function test_typedDaysAreClampedWhenApplied_data() {
        return [
            { tag: "5000 with Apply", typed: "5000", returnKey: false, applied: 999 },
            { tag: "5000 with Return", typed: "5000", returnKey: true, applied: 999 },
            { tag: "0", typed: "0", returnKey: false, applied: 1 },
            { tag: "120 with Return", typed: "120", returnKey: true, applied: 120 }
        ]
    }
    function test_typedDaysAreClampedWhenApplied(data) {
        const popover = open(30)
        type(popover, data.typed)
        if (data.returnKey)
            keyClick(Qt.Key_Return)
        else
            mouseClick(part(popover, "customDaysApply"))
        compare(popover.model.preferences.unusedDays ?? null, data.applied)
        compare(thresholdSpy.count, 1)
        tryVerify(() => !popover.visible)
    }

    function test_textThatIsNoNumberKeepsTheLastValidDays() {
        const popover = open(null)
        type(popover, "60")
        compare(popover.days, 60)
        const field = part(popover, "customDaysField")
        field.selectAll()
        keyClick(Qt.Key_Backspace)
        compare(field.text, "")
        keyClick("x")
        keyClick("-")
        compare(field.text, "")
        compare(popover.days, 60)
        keyClick(Qt.Key_Return)
        compare(popover.model.preferences.unusedDays ?? null, 60)
    }

    function test_quickPicksSetTheDays() {
        const popover = open(null)
        for (const days of [7, 21, 45, 60, 120]) {
            const chip = part(popover, "quickPick-" + days)
            compare(chip.text, days + "d")
            mouseClick(chip)
            compare(popover.days, days)
            compare(part(popover, "customDaysField").text, String(days))
            for (const other of [7, 21, 45, 60, 120])
                compare(part(popover, "quickPick-" + other).chosen, other === days)
        }
        compare(thresholdSpy.count, 0)
        mouseClick(part(popover, "customDaysApply"))
        compare(popover.model.preferences.unusedDays ?? null, 120)
    }

    function test_cancellingChangesNothing_data() {
        return [
            { tag: "Cancel", how: "cancel" },
            { tag: "Escape in the field", how: "escape" },
            { tag: "press outside", how: "outside" }
        ]
    }
    function test_cancellingChangesNothing(data) {
        const popover = open(90)
        mouseClick(part(popover, "quickPick-21"))
        type(popover, "33")
        if (data.how === "cancel")
            mouseClick(part(popover, "customDaysCancel"))
        else if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(testCase, 5, testCase.height - 5)
        tryVerify(() => !popover.visible)
        compare(popover.model.preferences.unusedDays ?? null, 90)
        compare(thresholdSpy.count, 0)
    }

    function test_previewMatchesTheThresholdPreviewOfItsScope_data() {
        return [
            { tag: "whole report", category: "", count: 3, scope: "across all categories" },
            { tag: "a category", category: "npm-cache", count: 2, scope: "in this category" }
        ]
    }
    function test_previewMatchesTheThresholdPreviewOfItsScope(data) {
        const model = makeModel(null)
        const lists = data.category === "" ? null : model.listsFor(data.category)
        const popover = createTemporaryObject(popoverComponent, anchor,
                                              { model: model, lists: lists })
        popover.open()
        tryVerify(() => popover.opened)
        const line = part(popover, "customDaysPreview")
        for (const days of [45, 7, 120]) {
            mouseClick(part(popover, "quickPick-" + days))
            const preview = model.listsFor(data.category).thresholdPreview(days)
            if (days === 45)
                compare(preview.count, data.count)
            tryCompare(line, "text", "Matches " + preview.count + (preview.count === 1 ? " item" : " items") + " \u00b7 "
                       + Texts.formatBytes(preview.bytes) + " " + data.scope, 2000)
        }
    }
}
