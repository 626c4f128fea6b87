import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// Finding rows and their details panel over a real model's finding lists: notices and
// notes, the size cell, snapshots without a path, the context menu, selection, the two
// layouts, the details of findings with and without an activity context, the signals
// table, the timeline and the panel's fade.
TestCase {
    id: testCase
    name: "FindingRow"
    width: 1000
    height: 800
    visible: true
    when: windowShown

    readonly property var model: Fixture.model({
        categories: [{ id: "project-artifacts" }],
        unusedDays: null,
        findings: [
            { category: "project-artifacts", title: "reportOnly", bytes: 3e9, daysAgo: 100,
              path: "~/Library/Developer/Xcode/Archives", reportOnly: "Managed by Xcode" },
            { category: "project-artifacts", title: "tracked", bytes: 2e9, daysAgo: 10,
              kind: "projectArtifact", kindLabel: "dist", path: "~/src/site/dist", inGit: true,
              reportOnly: "Committed to git",
              notes: ["Rebuilt by npm run build.", "Tracked in the repository."],
              context: { source: "lastCommit", repositoryPath: "~/src/site", branch: "main",
                         lastCommitDaysAgo: 10, lastCommitSubject: "Ship it",
                         gitActivityDaysAgo: 12, manifestDaysAgo: 30,
                         manifestName: "package.json", folderDaysAgo: 20 } },
            { category: "project-artifacts", title: "frees90", bytes: 10e9,
              exclusiveBytes: 9e9, daysAgo: 5 },
            { category: "project-artifacts", title: "frees89", bytes: 10e9,
              exclusiveBytes: 8.9e9, daysAgo: 5 },
            { category: "project-artifacts", title: "unreadable", bytes: 5e9,
              exclusiveBytes: 1e9, daysAgo: 5, unreadable: true },
            { category: "project-artifacts", title: "node_modules", bytes: 1.2e9, daysAgo: 3,
              kind: "projectArtifact", kindLabel: "node_modules",
              path: "~/src/app/node_modules",
              notes: ["Reinstalled by npm install.", "The project is a git repository."],
              context: { source: "manifest", repositoryPath: "~/src/app",
                         lastCommitDaysAgo: 800, lastCommitSubject: "Initial commit",
                         manifestDaysAgo: 3, manifestName: "package-lock.json",
                         folderDaysAgo: 400, finderMetadataDaysAgo: 1 } },
            { category: "project-artifacts", title: "snapshot", bytes: 900e6, daysAgo: 40,
              kind: "snapshot", path: "com.apple.TimeMachine.2024-01-05-101010.local",
              reportOnly: "Managed by Time Machine" },
            { category: "project-artifacts", title: "newestFile", bytes: 800e6, daysAgo: 12,
              path: "~/.cache/pip", action: "deleteContents" },
            { category: "project-artifacts", title: "worktree", bytes: 700e6, daysAgo: 2,
              kind: "worktree", kindLabel: "worktree", path: "~/src/app-feature",
              action: "command", tool: "gitWorktreeRemove",
              context: { source: "gitActivity", branch: "feature",
                         repositoryPath: "~/src/app-feature", gitActivityDaysAgo: 2 } },
            { category: "project-artifacts", title: "trash", bytes: 600e6, daysAgo: 50,
              action: "moveToTrash" },
            { category: "project-artifacts", title: "a-project-with-a-rather-long-folder-name",
              bytes: 450e6, daysAgo: 8, kind: "projectArtifact", kindLabel: "node_modules",
              path: "~/src/a-project-with-a-rather-long-folder-name/node_modules" },
            { category: "project-artifacts", title: "noSignals", bytes: 500e6,
              kind: "projectArtifact", path: "~/src/old/target",
              context: { source: "folder" } }
        ]
    })
    readonly property var lists: model.listsFor("project-artifacts")

    // Only the row named `shown` takes space, at the top of the window.
    property string shown: ""
    property bool compactRows: false
    property real rowWidth: 960

    Column {
        x: 10
        y: 10
        Repeater {
            id: matchingRows
            model: testCase.lists.matching
            FindingRow {
                model: testCase.model
                compact: testCase.compactRows
                width: testCase.rowWidth
                visible: title === testCase.shown
                onToggleExpanded: isExpanded = !isExpanded
            }
        }
        Repeater {
            id: undatedRows
            model: testCase.lists.undated
            FindingRow {
                model: testCase.model
                compact: testCase.compactRows
                width: testCase.rowWidth
                visible: title === testCase.shown
                onToggleExpanded: isExpanded = !isExpanded
            }
        }
    }

    TextEdit { id: clipboardReader; visible: false }
    SignalSpy { id: toggleSpy; signalName: "toggleExpanded" }

    function init() {
        compactRows = false
        rowWidth = 960
        model.preferences.unusedDays = null
        for (const repeater of [matchingRows, undatedRows])
            for (let i = 0; i < repeater.count; ++i)
                repeater.itemAt(i).isExpanded = false
        for (const id of model.selection.ids)
            model.selection.toggle(id)
    }

    function row(title, expanded) {
        shown = title
        for (const repeater of [matchingRows, undatedRows])
            for (let i = 0; i < repeater.count; ++i)
                if (repeater.itemAt(i).title === title) {
                    const r = repeater.itemAt(i)
                    r.isExpanded = !!expanded
                    waitForRendering(r)
                    return r
                }
        fail("no row " + title)
    }
    function part(parent, name) {
        const found = findChild(parent, name)
        verify(found, "no " + name)
        return found
    }
    // Every visible descendant with this object name, in the order of the item tree.
    function all(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible)
                continue
            if (child.objectName === name)
                found.push(child)
            found = found.concat(all(child, name))
        }
        return found
    }
    function texts(items) {
        return items.map(t => t.text)
    }
    function clipboardText() {
        clipboardReader.text = ""
        clipboardReader.paste()
        return clipboardReader.text
    }
    function setClipboard(text) {
        clipboardReader.text = text
        clipboardReader.selectAll()
        clipboardReader.copy()
    }

    function test_noticesAndNotes_data() {
        const git = "Committed to git: these files are tracked, so they can\u2019t be selected here."
        return [
            { tag: "reportOnly", notice: "Not removable here: Managed by Xcode", notes: [],
              selectable: false },
            { tag: "tracked", notice: git, notes: ["Tracked in the repository."],
              selectable: false },
            { tag: "node_modules", notice: "", notes: ["The project is a git repository."],
              selectable: true },
            { tag: "newestFile", notice: "", notes: [], selectable: true }
        ]
    }
    function test_noticesAndNotes(data) {
        for (const compact of [false, true]) {
            compactRows = compact
            const r = row(data.tag)
            const notice = all(r, "notice")
            compare(texts(notice), data.notice ? [data.notice] : [], "notice")
            compare(texts(all(r, "note")), data.notes, "notes")
            const box = part(r, "checkbox")
            compare(box.isEnabled, data.selectable)
            mouseClick(box)
            compare(r.selected, data.selectable, "only an unlocked box selects")
            if (data.selectable)
                mouseClick(box) // back to unselected
        }
    }

    function test_sizeCell_data() {
        return [
            { tag: "frees90", size: "10.00 GB", frees: [] },
            { tag: "frees89", size: "10.00 GB", frees: ["frees 8.90 GB"] },
            { tag: "unreadable", size: "unknown", frees: [] }
        ]
    }
    function test_sizeCell(data) {
        const r = row(data.tag)
        compare(part(r, "size").text, data.size)
        compare(texts(all(r, "frees")), data.frees)
        if (data.frees.length)
            verify(Qt.colorEqual(all(r, "frees")[0].color, Theme.accentText))
    }

    function test_snapshotHasNoPathLinksOrMenu() {
        for (const compact of [false, true]) {
            compactRows = compact
            const r = row("snapshot")
            compare(all(r, "pathText").length, 0, "no path line")
            compare(all(r, "revealLink").length, 0, "no links")
            compare(all(r, "openLink").length, 0)
            mouseClick(r, r.width / 2, 20, Qt.RightButton)
            wait(50)
            verify(!r.contextMenu || !r.contextMenu.opened, "no context menu")
        }
        // A real path has all three.
        const real = row("newestFile")
        compare(texts(all(real, "shownPath")), ["~/.cache/pip"])
        compare(part(real, "pathText").fullPath, real.path)
        verify(real.path.endsWith("/home/.cache/pip"))
        compare(all(real, "revealLink").length, 1)
    }

    function test_contextMenuAndItsShortcuts() {
        const r = row("newestFile")
        mouseClick(r, r.width / 2, 20, Qt.RightButton)
        tryVerify(() => r.contextMenu && r.contextMenu.opened)
        const menu = r.contextMenu
        const titles = []
        const hints = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item.shortcutHint === undefined)
                continue // the separator
            titles.push(item.text)
            hints.push(item.shortcutHint)
            if (item.shortcutHint === "")
                continue
            // Each title ends before its shortcut begins.
            const hint = part(item, "shortcutHint")
            verify(hint.visible)
            verify(item.contentItem.x + item.contentItem.implicitWidth + 12 <= hint.x,
                   item.text + " runs into " + item.shortcutHint)
        }
        compare(titles, ["Show in File Manager", "Open", "Copy Path", "Never Show This"])
        compare(hints, ["Ctrl+Alt+R", "Ctrl+O", "Ctrl+Alt+C", ""])

        setClipboard("before")
        menu.itemAt(2).triggered()
        tryVerify(() => !menu.opened)
        compare(clipboardText(), r.path)

        // The shortcut acts while the menu is open, and closes it.
        mouseClick(r, r.width / 2, 20, Qt.RightButton)
        tryVerify(() => menu.opened)
        setClipboard("before")
        keyClick(Qt.Key_C, Qt.ControlModifier | Qt.AltModifier)
        tryVerify(() => !menu.opened)
        compare(clipboardText(), r.path)

        // And while something in the row has the focus; not for a row without it.
        const box = part(r, "checkbox")
        box.forceActiveFocus()
        setClipboard("before")
        keyClick(Qt.Key_C, Qt.ControlModifier | Qt.AltModifier)
        compare(clipboardText(), r.path)
        const other = row("node_modules")
        part(other, "checkbox").forceActiveFocus()
        setClipboard("before")
        keyClick(Qt.Key_C, Qt.ControlModifier | Qt.AltModifier)
        compare(clipboardText(), other.path)
        box.focus = false
        part(other, "checkbox").focus = false
        testCase.forceActiveFocus()
        setClipboard("before")
        keyClick(Qt.Key_C, Qt.ControlModifier | Qt.AltModifier)
        compare(clipboardText(), "before", "no row has the focus")
    }

    function test_selectionAndLayouts() {
        for (const compact of [false, true]) {
            compactRows = compact
            rowWidth = compact ? 480 : 960
            const r = row("frees89")
            const background = part(r, "rowBackground")
            compare(background.radius, compact ? 12 : 9)
            compare(part(r, "topLine").visible, !compact)
            verify(Qt.colorEqual(background.color, compact ? Theme.card : Theme.transparent))
            if (compact)
                verify(Qt.colorEqual(background.border.color, Theme.border))
            verify(r.Accessible.name.endsWith(", not selected"), r.Accessible.name)
            // With room to spare nothing is shortened.
            verify(!part(r, "title").truncated)
            verify(!part(r, "shownPath").truncated)

            mouseClick(part(r, "checkbox"))
            compare(r.selected, true)
            verify(Qt.colorEqual(background.color, Theme.rowSelected), "at once")
            if (compact)
                verify(Qt.colorEqual(background.border.color, Theme.accentLine))
            compare(r.Accessible.name, "frees89, safe, in use, last used 5 days ago, 10.00 GB, selected")
            mouseClick(part(r, "checkbox"))
            compare(r.selected, false)
        }
    }

    function test_compactLineSharesTheTitlesBaseline() {
        compactRows = true
        rowWidth = 480
        const r = row("node_modules")
        const title = part(r, "title")
        const size = part(r, "size")
        const button = part(r, "detailsButton")
        const titleBaseline = title.mapToItem(r, 0, title.baselineOffset).y
        fuzzyCompare(size.mapToItem(r, 0, size.baselineOffset).y, titleBaseline, 0.5)
        fuzzyCompare(button.mapToItem(r, 0, button.height / 2).y + 4, titleBaseline, 0.5)
        // A long title gives way first; its kind, the size and the button stay whole.
        const longRow = row("a-project-with-a-rather-long-folder-name")
        const longTitle = part(longRow, "title")
        verify(longTitle.truncated)
        const chip = part(longRow, "kindChip")
        verify(chip.width >= chip.implicitWidth)
        const longSize = part(longRow, "size")
        verify(longSize.parent.width >= longSize.parent.implicitWidth)
        verify(longSize.mapToItem(longRow, longSize.width, 0).x <= longRow.width - 10)
        verify(part(longRow, "detailsButton").mapToItem(longRow, 24, 0).x <= longRow.width - 10)
    }

    function test_detailsButtonAsksTheListToExpand() {
        const r = row("newestFile")
        toggleSpy.target = r
        toggleSpy.clear()
        const button = part(r, "detailsButton")
        compare(button.Accessible.name, "Details")
        verify(Qt.colorEqual(part(button, "symbol").color, Theme.textSecondary))
        mouseClick(button)
        compare(toggleSpy.count, 1)
        compare(r.isExpanded, true)
        verify(r.detailsPanel)
        verify(Qt.colorEqual(part(button, "face").color, Theme.accent))
        verify(Qt.colorEqual(part(button, "symbol").color, Theme.textOnAccent))
        mouseClick(button)
        compare(r.isExpanded, false)
        verify(!r.detailsPanel)
    }

    function test_trackedDetails() {
        const r = row("tracked", true)
        const panel = r.detailsPanel
        compare(part(panel, "headlineAge").text, "10 days ago")
        compare(part(panel, "headlineSource").text, " \u00B7 from last commit")
        compare(part(panel, "cleanSummary").text, "nothing: tracked by git")
        compare(part(panel, "cleanDetail").text, "Listed so you know it\u2019s there")
        verify(part(panel, "lastCommitRow").visible)
        compare(part(panel, "lastCommitAge").text, "10 days ago")
        compare(part(panel, "lastCommitDetail").text, "\u201CShip it\u201D \u00B7 main")
        verify(!part(panel, "branchRow").visible, "the branch is on the commit line")
        compare(part(panel, "repository").text, "~/src/site")
        verify(!part(panel, "locationRow").visible)
        compare(texts(all(panel, "signalTitle")),
                ["Last commit", "Git activity", "Manifest change", "Folder change"])
        const winners = all(panel, "winnerFill")
        compare(winners.length, 1)
        compare(winners[0].parent.title, "Last commit")
        verify(!part(panel, "finderRow").visible, "no Finder metadata, no Finder row")
    }

    function test_findingWithoutContext() {
        const r = row("newestFile", true)
        const panel = r.detailsPanel
        compare(part(panel, "headlineAge").text, "12 days ago")
        compare(part(panel, "headlineSource").text, " \u00B7 from the newest file inside")
        verify(part(panel, "locationRow").visible)
        compare(part(panel, "location").text, "~/.cache/pip")
        compare(part(panel, "cleanSummary").text, "empty folder")
        compare(part(panel, "cleanDetail").text, "Regenerated by its tool when needed")
        compare(all(panel, "signalsTable").length, 0)
        compare(all(panel, "footnote").length, 0)
        compare(all(panel, "repositoryRow").length, 0)
        const markers = all(part(panel, "activityTimeline"), "marker")
        compare(markers.length, 1)
        compare(markers[0].label, "Newest file")
        compare(markers[0].isWinner, true)
        compare(markers[0].width, 14)
        verify(Qt.colorEqual(markers[0].color, Theme.accent))
    }

    function test_contextWithoutSignals() {
        const r = row("noSignals", true)
        const panel = r.detailsPanel
        compare(part(panel, "headlineAge").text, "Unknown")
        compare(part(panel, "headlineSource").text, " \u00B7 from folder change")
        compare(texts(all(panel, "signalAge")), ["\u2014", "\u2014", "\u2014", "\u2014"])
        compare(all(panel, "winnerFill").length, 0, "no winner")
        compare(all(panel, "activityTimeline").length, 0, "no timeline")
        compare(part(panel, "repository").text, "Not a git repository")
        compare(part(panel, "repository").font.family, Theme.fontFamily)
        compare(part(panel, "cleanDetail").text, "Comes back when you rebuild noSignals")
        verify(!part(panel, "lastCommitRow").visible)
    }

    function test_footnotes_data() {
        return [
            { tag: "worktree", footnote: "Newest signal wins." },
            { tag: "node_modules", footnote: "Newest signal wins. Files inside node_modules are ignored; they date from install time." }
        ]
    }
    function test_footnotes(data) {
        const r = row(data.tag, true)
        compare(part(r.detailsPanel, "footnote").text, data.footnote)
    }

    function test_worktreeShowsItsBranchWithoutACommit() {
        const panel = row("worktree", true).detailsPanel
        verify(part(panel, "branchRow").visible)
        verify(!part(panel, "lastCommitRow").visible)
        compare(part(panel, "cleanSummary").text, "git worktree remove")
    }

    function test_finderRowComesLastAndIsStruckThrough() {
        const panel = row("node_modules", true).detailsPanel
        const table = part(panel, "signalsTable")
        const rows = all(table, "signalRow")
        compare(rows.length, 4)
        const finder = part(table, "finderRow")
        verify(finder.visible)
        const column = finder.parent
        compare(column.children[column.children.length - 1], finder)
        verify(finder.y > rows[3].y)
        compare(finder.title, "Finder (.DS_Store)")
        compare(part(finder, "signalAge").text, "yesterday")
        verify(part(finder, "signalTitle").font.strikeout)
        verify(part(finder, "signalAge").font.strikeout)
        compare(part(finder, "signalDetail").text, "ignored: written when you open the folder in Finder")
        compare(finder.help, "Opening a folder in Finder isn\u2019t working on the project, so it never counts as activity.")
        compare(all(finder, "winnerFill").length, 0)
        // Younger than the winning manifest, and still never the winner.
        compare(all(table, "winnerFill")[0].parent.title, "Manifest change")
    }

    function test_timelinePositions() {
        const r = row("node_modules", true)
        const timeline = part(r.detailsPanel, "activityTimeline")
        const w = timeline.width
        const markers = all(timeline, "marker")
        compare(markers.map(m => m.label), ["last commit", "folder change", "manifest change"])
        compare(markers[0].center, 0, "older than 540 days: the leading edge")
        compare(markers[0].help, "last commit: 540 days ago")
        compare(markers[2].isWinner, true)
        compare(markers[2].width, 14)
        compare(markers[0].width, 11)
        verify(Qt.colorEqual(markers[0].color, Theme.riskColor("safe")))
        fuzzyCompare(markers[2].center, Timeline.position(3, w), 0.01)
        verify(!part(timeline, "thresholdLine").visible, "no threshold, no line")

        const labels = all(timeline, "axisLabel")
        compare(texts(labels), ["18 mo", "1 yr", "6 mo", "3 mo", "1 mo", "today"])
        compare(labels[0].x + labels[0].width / 2, 16)
        compare(labels[5].x + labels[5].width / 2, w - 16)
    }

    function test_sectionsSitSideBySideWhenTheyFit() {
        let panel = row("tracked", true).detailsPanel
        compare(part(panel, "sections").columns, 2)
        init()
        compactRows = true
        rowWidth = 480
        panel = row("tracked", true).detailsPanel
        compare(part(panel, "sections").columns, 1)
        compare(panel.mapToItem(panel.parent.parent, 0, 0).x, 8)
    }

    Component {
        id: timelineComponent
        ActivityTimeline { width: 600 }
    }

    function test_thresholdLineAndBand() {
        const t = createTemporaryObject(timelineComponent, testCase, {
            context: null, lastActivity: new Date(Date.now() - 50 * 86400000), threshold: 14
        })
        const line = part(t, "thresholdLine")
        const band = part(t, "thresholdBand")
        verify(line.visible && band.visible)
        fuzzyCompare(line.x + 0.75, 0.839 * 600, 0.6)
        fuzzyCompare(band.width, 0.839 * 600, 0.6)
        t.threshold = 180
        fuzzyCompare(line.x + 0.75, 0.423 * 600, 0.6)
        t.threshold = 2000
        compare(band.width, 0)
        t.threshold = null
        verify(!line.visible && !band.visible)
        compare(all(t, "marker").length, 1)
    }

    Component {
        id: panelComponent
        DetailsPanel { width: 700 }
    }

    function test_reduceMotion() {
        const r = row("newestFile")
        const still = createTemporaryObject(panelComponent, testCase,
                                            { row: r, reduceMotion: true })
        compare(still.opacity, 1, "at full opacity at once")
        const fading = createTemporaryObject(panelComponent, testCase,
                                             { row: r, reduceMotion: false })
        verify(fading.isShown)
        verify(fading.opacity < 1, "fades in")
        tryCompare(fading, "opacity", 1, 30000)
    }
}
