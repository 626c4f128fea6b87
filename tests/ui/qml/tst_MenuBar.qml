import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// The tray panel over real models: its status before, during and after a scan, the disk
// bar's two arrangements, the actions shown and disabled by the scan, a clean and the
// update check, and what pressing them does.
Item {
    id: root
    width: 400
    height: 500

    function report(extra) {
        const r = {
            categories: [
                { id: "npm-cache", title: "npm cache" },
                { id: "toolchains", title: "Toolchains" }
            ],
            findings: [
                { category: "npm-cache", title: "old", bytes: 2e9, daysAgo: 200 },
                { category: "npm-cache", title: "new", bytes: 500e6, daysAgo: 3 },
                { category: "toolchains", title: "tool", bytes: 300e6, daysAgo: 400, reportOnly: "managed by rustup" }
            ],
            volumeTotal: 500e9,
            volumeFree: 100e9,
            scannedHoursAgo: 0.25
        }
        for (const k in extra)
            r[k] = extra[k]
        return r
    }

    Component {
        id: panel
        MenuBarView {}
    }

    SignalSpy { id: openSpy; signalName: "openWindowRequested" }
    SignalSpy { id: updateSpy; signalName: "updateCheckRequested" }
    SignalSpy { id: quitSpy; signalName: "quitRequested" }

    TestCase {
        name: "MenuBar"
        when: windowShown

        function make(model, configured) {
            const view = createTemporaryObject(panel, root, {
                model: model,
                updater: Updates.updater(configured === true, "0.2.1")
            })
            verify(view)
            for (const spy of [openSpy, updateSpy, quitSpy]) {
                spy.target = view
                spy.clear()
            }
            return view
        }
        function item(parent, name) {
            const found = findChild(parent, name)
            verify(found, "no item named " + name)
            return found
        }
        function shownTitles(view) {
            const actions = item(view, "panelActions")
            const titles = []
            for (let i = 0; i < actions.children.length; ++i) {
                const row = actions.children[i]
                if (row.visible)
                    titles.push(row.title + (row.enabled ? "" : " (disabled)"))
            }
            return titles
        }
        function segmentBytes(view) {
            return item(view, "panelBar").segments.map(s => s.bytes)
        }

        function test_beforeDuringAndAfterTheFirstScan() {
            const model = Fixture.pausedModel(report({}))
            const view = make(model)
            compare(view.width, 280)
            // The home volume as it is now: a real volume, read when the panel is made.
            verify(view.capacity.total > 0)
            verify(view.capacity.free > 0 && view.capacity.free <= view.capacity.total)
            compare(item(view, "panelFree").text, Texts.formatBytes(view.capacity.free) + " free")
            compare(item(view, "panelTotal").text, "of " + Texts.formatBytes(view.capacity.total))
            compare(segmentBytes(view), [view.capacity.total - view.capacity.free, view.capacity.free])
            compare(item(view, "panelBar").segments[0].color, Theme.diskUsed)
            compare(item(view, "panelStatus").text, "Scan to see what can be freed")
            verify(item(view, "panelStatus").visible)
            compare(item(view, "panelCleanable").visible, false)
            compare(shownTitles(view), ["Open Sorvane", "Scan Now", "Quit Sorvane"])

            model.scanSession.scan()
            tryCompare(model.scanSession, "isScanning", true, Fixture.workerDeadline)
            compare(item(view, "panelStatus").text, "Scanning your disk…")
            compare(shownTitles(view), ["Open Sorvane", "Scanning… (disabled)", "Quit Sorvane"])

            // A finished scan reads the volume again.
            view.capacity = { total: 0, free: 0 }
            Fixture.finishScan()
            tryCompare(model.scanSession, "hasReport", true, Fixture.workerDeadline)
            verify(view.capacity.total > 0)
            compare(item(view, "panelStatus").visible, false)
            verify(item(view, "panelCleanable").visible)
            compare(shownTitles(view), ["Open Sorvane", "Scan Now", "Quit Sorvane"])
        }

        function test_withAReport_data() {
            return [
                { tag: "selectable findings", findings: undefined,
                  cleanable: 2.5e9, line: "Up to 2.50 GB can be freed" },
                { tag: "report-only findings alone", cleanable: 0,
                  findings: [{ category: "toolchains", title: "tool", bytes: 300e6, reportOnly: "managed by rustup" }],
                  line: "Nothing to clean right now" },
                { tag: "no findings", findings: [], cleanable: 0, line: "Nothing to clean right now" }
            ]
        }
        function test_withAReport(data) {
            const extra = data.findings === undefined ? {} : { findings: data.findings }
            const view = make(Fixture.model(report(extra)))
            compare(item(view, "panelCleanable").text, data.line)
            compare(item(view, "panelScanned").text,
                    "Scanned 15 minutes ago · nothing is cleaned until you choose")
            compare(item(view, "panelStatus").visible, false)
            // The bar shows what the scan measured, without an age filter.
            compare(segmentBytes(view), Bars.diskSegmentBytes(data.cleanable, 0, 500e9, 100e9))
            compare(segmentBytes(view)[2], 0)
            // The first row shows the volume now, not the scan's figures.
            compare(item(view, "panelFree").text, Texts.formatBytes(view.capacity.free) + " free")
            verify(view.capacity.total > 0)
        }

        function test_updateCheckIsShownOnlyWhenConfiguredAndWaitsForTheCheck() {
            compare(shownTitles(make(Fixture.model(report({})), false)),
                    ["Open Sorvane", "Scan Now", "Quit Sorvane"])

            const view = make(Fixture.model(report({})), true)
            compare(shownTitles(view), ["Open Sorvane", "Scan Now", "Check for Updates…", "Quit Sorvane"])
            Updates.hold()
            mouseClick(item(view, "updateAction"))
            compare(updateSpy.count, 1)
            compare(view.updater.canCheckForUpdates, false)
            compare(shownTitles(view),
                    ["Open Sorvane", "Scan Now", "Check for Updates… (disabled)", "Quit Sorvane"])
            mouseClick(item(view, "updateAction"))
            compare(updateSpy.count, 1, "a disabled row does nothing")

            Updates.serveRelease("0.2.1")
            Updates.answerHeld()
            tryCompare(item(view, "updateAction"), "enabled", true, Fixture.workerDeadline)
            compare(view.updater.state, "newest")
        }

        function test_scanNowOpensTheWindowAndScansOnce() {
            const model = Fixture.pausedModel(report({}))
            const view = make(model)
            const scan = item(view, "scanAction")
            mouseClick(scan)
            compare(openSpy.count, 1)
            compare(model.scanSession.isScanning, true)
            compare(scan.title, "Scanning…")
            compare(scan.enabled, false)
            mouseClick(scan)
            compare(openSpy.count, 1, "no second scan while one runs")
            Fixture.finishScan()
            tryCompare(model.scanSession, "isScanning", false, Fixture.workerDeadline)
            compare(scan.enabled, true)

            mouseClick(item(view, "openAction"))
            compare(openSpy.count, 2)
            compare(model.scanSession.isScanning, false, "opening the window alone does not scan")
            mouseClick(item(view, "quitAction"))
            compare(quitSpy.count, 1)
        }

        function test_scanNowIsDisabledWhileACleanRuns() {
            const model = Fixture.pausedModel(report({}))
            const view = make(model)
            const scan = item(view, "scanAction")
            model.scanSession.scan()
            Fixture.finishScan()
            tryCompare(model.scanSession, "completedScans", 1, Fixture.workerDeadline)
            model.listsFor("").selectMatching()
            verify(model.selection.count > 0)
            model.cleanSession.beginReview()
            model.cleanSession.start()
            compare(model.cleanSession.isCleaning, true)
            compare(scan.enabled, false)
            compare(scan.title, "Scan Now")
            tryCompare(model.cleanSession, "isCleaning", false, Fixture.workerDeadline)
            // The clean is followed by a scan, which disables it again until it ends.
            tryCompare(model.scanSession, "isScanning", true, Fixture.workerDeadline)
            compare(scan.enabled, false)
            Fixture.finishScan()
            tryCompare(model.scanSession, "completedScans", 2, Fixture.workerDeadline)
            compare(scan.enabled, true)
            model.cleanSession.close()
        }

        function test_hoverFillsOnlyEnabledRows() {
            const model = Fixture.pausedModel(report({}))
            const view = make(model)
            const open = item(view, "openAction")
            const scan = item(view, "scanAction")
            mouseMove(open, open.width / 2, open.height / 2)
            tryCompare(open, "isHovered", true)
            compare(open.background.color, Theme.fill)
            compare(item(open, "actionTitle").color, Theme.textPrimary)

            model.scanSession.scan()
            tryCompare(scan, "enabled", false)
            mouseMove(scan, scan.width / 2, scan.height / 2)
            tryCompare(open, "isHovered", false)
            compare(scan.isHovered, false)
            compare(Qt.colorEqual(scan.background.color, "transparent"), true)
            compare(item(scan, "actionTitle").color, Theme.textTertiary)
            Fixture.finishScan()
            tryCompare(model.scanSession, "isScanning", false, Fixture.workerDeadline)
        }
    }
}
