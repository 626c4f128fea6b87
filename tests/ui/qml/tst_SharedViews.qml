import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// The small shared views over the rows of a real model: the risk badge and the age chip of
// each finding, the checkbox, the disk bar's layout and the capsule buttons' looks.
TestCase {
    id: testCase
    name: "SharedViews"
    width: 700
    height: 700
    visible: true
    when: windowShown

    // One finding per case, by title; sizes keep them in this order.
    readonly property var model: Fixture.model({
        categories: [{ id: "project-artifacts" }],
        findings: [
            { category: "project-artifacts", title: "safe", bytes: 9e9, daysAgo: 5 },
            { category: "project-artifacts", title: "review", bytes: 8e9, daysAgo: 20,
              risk: "review" },
            { category: "project-artifacts", title: "careful", bytes: 7e9, daysAgo: 30,
              risk: "careful" },
            { category: "project-artifacts", title: "reportOnlyInGit", bytes: 6e9,
              daysAgo: 400, reportOnly: "Tracked by git", inGit: true },
            { category: "project-artifacts", title: "reportOnly", bytes: 5e9, daysAgo: 100,
              reportOnly: "Managed elsewhere", risk: "review" },
            { category: "project-artifacts", title: "safeInGit", bytes: 4e9, daysAgo: 60,
              inGit: true },
            { category: "project-artifacts", title: "undated", bytes: 3e9 }
        ],
        unusedDays: null
    })

    Column {
        Repeater {
            id: rows
            model: testCase.model.listsFor("").matching
            Row {
                required property string title
                required property string risk
                required property string action
                required property bool inGit
                required property var lastActivity
                property alias badge: badge
                property alias chip: chip
                spacing: 8
                RiskBadge { id: badge; risk: parent.risk; action: parent.action; inGit: parent.inGit }
                AgeChip { id: chip; date: parent.lastActivity }
            }
        }
    }

    function row(title) {
        for (let i = 0; i < rows.count; ++i)
            if (rows.itemAt(i).title === title)
                return rows.itemAt(i)
        fail("no row " + title)
    }
    // What an item draws: the texts and symbol names of its visible descendants.
    function drawn(item) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible)
                continue
            if ("sourceSize" in child && "weight" in child) // a Symbol
                found.push("[" + child.name + "]")
            else if ("lineCount" in child && "text" in child) // a Text
                found.push(child.text)
            found = found.concat(drawn(child))
        }
        return found
    }

    function test_riskBadge_data() {
        return [
            { tag: "safe", symbol: "checkmark", label: "safe", tinted: true },
            { tag: "review", symbol: "diamond.fill", label: "review", tinted: true },
            { tag: "careful", symbol: "exclamationmark.triangle.fill", label: "careful",
              tinted: true },
            { tag: "reportOnlyInGit", symbol: "circle", label: "in git", tinted: false },
            { tag: "reportOnly", symbol: "circle.dashed", label: "report only", tinted: false },
            { tag: "safeInGit", symbol: "checkmark", label: "in git", tinted: true }
        ]
    }
    function test_riskBadge(data) {
        const r = row(data.tag)
        const badge = r.badge
        compare(drawn(badge), ["[" + data.symbol + "]", data.label])
        compare(badge.Accessible.name, data.label)
        verify(Qt.colorEqual(badge.color,
                             data.tinted ? Theme.riskTint(r.risk) : Theme.reportOnlyTint))
        verify(Qt.colorEqual(badge.foreground,
                             data.tinted ? Theme.riskColor(r.risk) : Theme.textSecondary))
        compare(badge.height, 20)
    }

    function test_ageChip_data() {
        return [
            { tag: "safe", drawn: ["[leaf]", "in use", "5d"], help: "Last used 5 days ago" },
            { tag: "review", drawn: ["[clock]", "recent", "2w"], help: "Last used 2 weeks ago" },
            { tag: "careful", drawn: ["[hourglass]", "idle", "4w"], help: "Last used 4 weeks ago" },
            { tag: "reportOnlyInGit", drawn: ["[moon]", "abandoned", "13mo"],
              help: "Last used 13 months ago" },
            { tag: "undated", drawn: ["[circle.dashed]", "no data"], help: "" }
        ]
    }
    function test_ageChip(data) {
        const chip = row(data.tag).chip
        compare(drawn(chip), data.drawn)
        compare(chip.help, data.help)
        compare(chip.height, 22)
        if (data.tag === "undated") {
            compare(chip.color, Theme.transparent)
            compare(chip.foreground, Theme.textTertiary)
            verify(findChild(chip, "dashedOutline").visible)
        } else {
            verify(Qt.colorEqual(chip.color, Theme.ageTint(Texts.ageBucket(chip.date))))
            verify(Qt.colorEqual(chip.foreground, Theme.ageColor(Texts.ageBucket(chip.date))))
            verify(!findChild(chip, "dashedOutline").visible)
        }
    }

    Component {
        id: checkboxComponent
        CheckboxView {
            x: 400
            y: 20
            property int actions: 0
            onActivated: actions += 1
        }
    }

    function test_checkbox_data() {
        return [
            { tag: "off", isOn: false, isEnabled: true, name: "Not selected", mark: [] },
            { tag: "on", isOn: true, isEnabled: true, name: "Selected", mark: ["[checkmark]"] },
            { tag: "locked off", isOn: false, isEnabled: false, name: "Can\u2019t be selected",
              mark: ["[lock.fill]"] },
            { tag: "locked on", isOn: true, isEnabled: false, name: "Can\u2019t be selected",
              mark: ["[lock.fill]"] }
        ]
    }
    function test_checkbox(data) {
        const box = createTemporaryObject(checkboxComponent, testCase,
                                          { isOn: data.isOn, isEnabled: data.isEnabled })
        compare(box.Accessible.name, data.name)
        compare(box.Accessible.checked, data.isOn)
        compare(drawn(box), data.mark)
        compare(findChild(box, "dashedOutline").visible, !data.isEnabled)
        compare(box.width, 22)
        mouseClick(box)
        box.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(box.actions, data.isEnabled ? 3 : 0)
        compare(box.activeFocus, data.isEnabled)
    }

    Component {
        id: barComponent
        DiskBar { x: 20; y: 400; height: 12 }
    }
    function segmentRects(bar) {
        const rects = []
        for (let i = 0; i < bar.children.length; ++i)
            if ("radius" in bar.children[i])
                rects.push(bar.children[i])
        rects.sort((a, b) => a.x - b.x || a.width - b.width)
        return rects
    }

    function test_diskBar_data() {
        return [
            { tag: "all empty", bytes: [0, 0, 0, 0], width: 300,
              xs: [0, 2, 4, 6], widths: [0, 0, 0, 0] },
            { tag: "a few bytes", bytes: [1e12, 3, 0, 1e12], width: 206,
              xs: [0, 102, 108, 110], widths: [100, 4, 0, 100] },
            { tag: "the report's volume", bytes: [], width: 406,
              xs: [0, 226, 308, 310], widths: [224, 80, 0, 96] }
        ]
    }
    function test_diskBar(data) {
        const segments = data.bytes.length > 0
            ? data.bytes.map(b => ({ bytes: b, color: Theme.accent }))
            : Theme.diskSegments(100e9, 0, model.scanSession.volumeTotalBytes, model.scanSession.volumeFreeBytes)
        const bar = createTemporaryObject(barComponent, testCase,
                                          { width: data.width, segments: segments })
        const rects = segmentRects(bar)
        compare(rects.length, 4)
        for (let i = 0; i < 4; ++i) {
            fuzzyCompare(rects[i].x, data.xs[i], 0.01, "x of " + i)
            fuzzyCompare(rects[i].width, data.widths[i], 0.01, "width of " + i)
            compare(rects[i].height, 12)
            compare(rects[i].radius, 4)
        }
        // A new width lays the segments out again.
        bar.width = data.width * 2 - 6
        const wider = segmentRects(bar)
        for (let i = 0; i < 4; ++i)
            fuzzyCompare(wider[i].width, data.widths[i] === 4 ? 4 : data.widths[i] * 2, 0.01,
                         "width of " + i)
    }

    Component {
        id: buttonComponent
        CapsuleButtonStyle {
            x: 400
            y: 100
            text: "Apply"
            property int clicks: 0
            onClicked: clicks += 1
        }
    }
    function labelColor(button) {
        return button.contentItem.children[0].children[1].color
    }

    function test_capsuleButton_data() {
        return [
            { tag: "primary", height: 34, text: "textOnAccent", fill: "accent", line: 0 },
            { tag: "secondary", height: 34, text: "textPrimary", fill: "fill", line: 1 },
            { tag: "inline", height: 28, text: "textOnAccent", fill: "accent", line: 0 },
            { tag: "sheetPrimary", height: 30, text: "textOnAccent", fill: "accent", line: 0 },
            { tag: "sheetSecondary", height: 30, text: "textPrimary", fill: "fill", line: 1 }
        ]
    }
    function test_capsuleButton(data) {
        const button = createTemporaryObject(buttonComponent, testCase, { kind: data.tag })
        compare(button.height, data.height)
        compare(button.background.radius, data.height / 2)
        compare(button.background.border.width, data.line)
        compare(labelColor(button), Theme[data.text])
        compare(button.background.color, Theme[data.fill])
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(button.clicks, 2)

        // Disabled by what surrounds it: tertiary text on the neutral fill.
        const holder = createTemporaryQmlObject("import QtQuick; Item { enabled: false }", testCase)
        button.parent = holder
        verify(!button.enabled)
        compare(labelColor(button), Theme.textTertiary)
        compare(button.background.color, Theme.fill)
        compare(button.background.border.width, data.line)
    }

    function test_focusRingFollowsTheKeyboardOnly() {
        const first = createTemporaryObject(buttonComponent, testCase, { kind: "secondary" })
        const second = createTemporaryObject(buttonComponent, testCase, { kind: "primary", y: 150 })
        const firstRing = first.background.children[0]
        const secondRing = second.background.children[0]
        mouseClick(first)
        verify(first.activeFocus)
        verify(!firstRing.visible, "no ring after a click")
        keyClick(Qt.Key_Tab)
        verify(second.activeFocus)
        verify(secondRing.visible)
        verify(!firstRing.visible)
    }
}
