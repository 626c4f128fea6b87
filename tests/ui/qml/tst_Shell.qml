import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// The window's content, menus and shortcuts over real models: which screen shows, the
// scanning screen's phases, the toolbar's texts and enabled states, the menus' shortcuts,
// the sidebar's rows and the detail column's switching.
Item {
    id: root
    width: 1180
    height: 760

    // Two sections: "JavaScript" (tracked, one category of unreadable findings) and
    // "Docker & tools" (no dates at all).
    function report(extra) {
        const r = {
            categories: [
                { id: "npm-cache", title: "npm cache" },
                { id: "yarn-cache", title: "Yarn cache" },
                { id: "pnpm-store", title: "pnpm store" },
                { id: "docker", title: "Docker", tracksActivity: false },
                { id: "homebrew-cache", title: "Homebrew cache", tracksActivity: false }
            ],
            findings: [
                { category: "npm-cache", title: "npm", bytes: 1.5e9, daysAgo: 200 },
                { category: "npm-cache", title: "npm-new", bytes: 40e6, daysAgo: 2 },
                { category: "yarn-cache", title: "yarn", bytes: 30e6, daysAgo: 3 },
                { category: "pnpm-store", title: "store", bytes: 20e6, unreadable: true },
                { category: "docker", title: "vm", bytes: 4e9 },
                { category: "homebrew-cache", title: "brew", bytes: 300e6 }
            ],
            unusedDays: null
        }
        for (const k in extra)
            r[k] = extra[k]
        return r
    }

    Component {
        id: shell
        Item {
            id: frame
            property alias content: content
            property alias menus: menus
            anchors.fill: parent
            required property CleanerModel model
            ContentView {
                id: content
                anchors.fill: parent
                model: frame.model
            }
            AppMenuBar {
                id: menus
                visible: false
                model: frame.model
                state: content.state
                updater: Updates.updater(false)
            }
        }
    }

    TestCase {
        name: "Shell"
        when: windowShown

        function make(model) {
            const frame = createTemporaryObject(shell, root, { model: model })
            verify(frame)
            return frame
        }
        function item(frame, name) {
            const found = findChild(frame, name)
            verify(found, "no item named " + name)
            return found
        }

        function test_agePresetShortcutsAndCtrlOneDoesNothing() {
            const model = Fixture.model(report({}))
            make(model)
            const cases = [
                { key: Qt.Key_4, days: 90 }, { key: Qt.Key_2, days: 14 },
                { key: Qt.Key_1, days: 14 }, { key: Qt.Key_5, days: 180 },
                { key: Qt.Key_3, days: 30 }, { key: Qt.Key_0, days: null }
            ]
            for (const c of cases) {
                keyClick(c.key, Qt.ControlModifier)
                compare(model.preferences.unusedDays === undefined ? null : model.preferences.unusedDays, c.days,
                        "after Ctrl+" + (c.key - Qt.Key_0))
            }
        }

        function test_sortSubmenuMarksExactlyOneEntry() {
            const model = Fixture.model(report({}))
            const frame = make(model)
            const size = item(frame.menus, "sortSizeItem")
            const oldest = item(frame.menus, "sortOldestItem")
            for (const order of ["oldest", "size", "oldest"]) {
                model.preferences.sortOrder = order
                compare(size.marked, order === "size")
                compare(oldest.marked, order === "oldest")
            }
            oldest.triggered()
            compare(model.preferences.sortOrder, "oldest", "choosing the marked entry keeps it")
            size.triggered()
            compare(model.preferences.sortOrder, "size")
        }

        // Every entry of every menu shows its whole title, clear of its shortcut.
        function test_menusAreAsWideAsTheirEntries() {
            const frame = make(Fixture.model(report({})))
            for (const name of ["appMenu", "fileMenu", "filterMenu"]) {
                const menu = item(frame.menus, name)
                menu.open()
                tryCompare(menu, "opened", true)
                for (let i = 0; i < menu.count; ++i) {
                    const entry = menu.itemAt(i)
                    const label = findChild(entry, "menuItemLabel")
                    if (!label || !entry.visible)
                        continue
                    const keys = findChild(entry, "menuItemKeys")
                    const start = label.mapToItem(entry, 0, 0).x
                    const end = start + label.implicitWidth
                    const limit = keys.text.length > 0 ? keys.mapToItem(entry, 0, 0).x - 12
                                                       : entry.width - entry.rightPadding
                    verify(end <= limit, name + ": \"" + entry.text + "\" ends at " + end
                           + ", beyond " + limit)
                }
                menu.close()
                tryCompare(menu, "visible", false)
            }
        }

        // Each category opens at its top, its header whole, whatever the header's lines.
        function test_categoriesOpenAtTheirTop() {
            const r = report({ unusedDays: 90 })
            r.categories.push({ id: "project-artifacts", title: "Project dependencies and build output",
                                explanation: "Dependencies, build output and tool caches inside your projects: node_modules, "
                                    + ".NET bin and obj, Composer vendor, Rust and Maven target, Gradle and Flutter build, "
                                    + "virtualenvs and more. Rebuilt the next time you work on the project. Output that "
                                    + "might be committed (dist, vendor) is checked against git first.",
                                restoreHint: "rebuilt by each project’s tool" })
            for (let i = 0; i < 30; ++i)
                r.findings.push({ category: "project-artifacts", title: "app-" + i + " · node_modules",
                                  kind: "projectArtifact", kindLabel: "node_modules", bytes: (i + 1) * 1e8,
                                  daysAgo: 100 + i, inGit: i === 3, risk: i === 2 ? "careful" : "safe" })
            const model = Fixture.model(r)
            const frame = make(model)
            const state = frame.content.state
            for (const id of ["project-artifacts", "npm-cache", "project-artifacts"]) {
                state.sidebarSelection = id
                tryCompare(state, "shownCategory", id)
                const list = findChild(frame, "findingList")
                waitForRendering(list)
                compare(list.headerItem.mapToItem(list, 0, 0).y, list.topMargin,
                        id + " opens with its header whole")
            }

            // Scrolled down by hand, the rows stay where they are as the header changes.
            const list = findChild(frame, "findingList")
            list.contentY += 300
            const scrolled = list.contentY
            const headerHeight = list.headerItem.height
            model.preferences.unusedDays = null
            tryVerify(() => list.headerItem.height !== headerHeight, 2000, "the banner goes")
            waitForRendering(list)
            compare(list.contentY, scrolled)
        }

        // Sections that change places never draw their titles over one another on the way,
        // and end one under the other.
        function test_sectionsReorderWithoutOverlapping() {
            const model = Fixture.model({
                categories: [
                    { id: "npm-cache", title: "npm cache" }, { id: "yarn-cache", title: "Yarn cache" },
                    { id: "xcode-derived-data", title: "Derived data" },
                    { id: "gradle-cache", title: "Gradle" }, { id: "android-avd", title: "Emulators" },
                    { id: "go-modules", title: "Go modules" }
                ],
                findings: [
                    { category: "npm-cache", title: "npm", bytes: 1e9, daysAgo: 200 },
                    { category: "yarn-cache", title: "yarn", bytes: 1e8, daysAgo: 200 },
                    { category: "xcode-derived-data", title: "dd", bytes: 2e9, daysAgo: 300 },
                    { category: "gradle-cache", title: "gradle", bytes: 3e9, daysAgo: 2 },
                    { category: "android-avd", title: "avd", bytes: 1e9, daysAgo: 3 },
                    { category: "go-modules", title: "go", bytes: 5e9, daysAgo: 1 }
                ],
                unusedDays: null
            })
            model.preferences.expandedSections = "JavaScript,Android & JVM"
            const frame = make(model)
            const list = item(frame, "sidebarSections")
            function sections() {
                const found = []
                const children = list.contentItem.children
                for (let i = 0; i < children.length; ++i)
                    if (children[i].title !== undefined && children[i].visible)
                        found.push(children[i])
                return found
            }
            function order() {
                return sections().sort((a, b) => a.y - b.y).map(s => s.title).join(",")
            }
            // Each section right under the one before: no glide under way.
            function settled() {
                const s = sections().sort((a, b) => a.y - b.y)
                for (let i = 1; i < s.length; ++i)
                    if (Math.abs(s[i].y - (s[i - 1].y + s[i - 1].height + list.spacing)) > 0.5)
                        return false
                return true
            }
            tryCompare(list, "count", 4)
            tryVerify(settled)
            compare(order(), "Other languages,Android & JVM,Apple,JavaScript")

            // Each frame of the move: no section's title drawn over another's.
            let overlap = ""
            function check() {
                const shown = sections().filter(s => s.opacity > 0)
                for (const a of shown)
                    for (const b of shown) {
                        const titleHeight = findChild(a, "section-" + a.title).height
                        if (a !== b && a.y <= b.y && b.y < a.y + titleHeight - 0.5 && overlap === "")
                            overlap = a.title + " over " + b.title + " at " + a.y + "+" + titleHeight + " / " + b.y
                    }
            }
            root.Window.window.afterAnimating.connect(check)
            try {
                model.preferences.unusedDays = 90
                tryVerify(() => order() === "Apple,JavaScript,Android & JVM,Other languages"
                                && sections().every(s => s.opacity === 1) && settled(), 5000,
                          "the new order, every section whole")
            } finally {
                root.Window.window.afterAnimating.disconnect(check)
            }
            compare(overlap, "")
        }

        // At the sidebar's narrowest every section's and category's name is shown whole.
        function test_namesAreWholeInTheNarrowestSidebar() {
            const r = report({ unusedDays: 90 })
            r.categories.push({ id: "gradle-cache", title: "Gradle caches" },
                              { id: "go-modules", title: "Go modules" },
                              { id: "project-artifacts", title: "Project dependencies and build output" })
            r.findings.push({ category: "gradle-cache", title: "g", bytes: 5.6e9, daysAgo: 200 },
                            { category: "go-modules", title: "go", bytes: 3.2e9, daysAgo: 300 },
                            { category: "project-artifacts", title: "p", bytes: 1.1e9, daysAgo: 120 })
            const model = Fixture.model(r)
            model.preferences.sidebarWidth = 220
            model.preferences.expandedSections = "JavaScript,Docker & tools,Android & JVM,Other languages,Projects"
            const frame = make(model)
            const sidebar = item(frame, "sidebar")
            tryCompare(sidebar, "width", 220)
            const names = ["sectionTitle", "categoryTitle"]
            function cut() {
                const found = []
                function walk(node) {
                    for (let i = 0; i < node.children.length; ++i) {
                        const child = node.children[i]
                        if (names.indexOf(child.objectName) >= 0 && child.visible && child.width > 0
                                && (child.truncated || child.mapToItem(sidebar, child.width, 0).x > sidebar.width))
                            found.push(child.text)
                        walk(child)
                    }
                }
                walk(sidebar)
                return found.join(", ")
            }
            tryVerify(() => findChild(sidebar, "category-project-artifacts") !== null
                            && findChild(sidebar, "category-project-artifacts").height > 0)
            waitForRendering(sidebar)
            compare(cut(), "", "names cut at 220 points")
            for (const title of ["Android & JVM", "Other languages", "JavaScript"])
                verify(item(sidebar, "section-" + title).visible, title)
        }

        // The overview's subtitle is whole at every window size: without its reassurance
        // where the toolbar is too narrow for all of it.
        function test_subtitleIsWholeAtTheMinimumSize() {
            const model = Fixture.model(report({ excludedCount: 3 }))
            model.preferences.sidebarWidth = 320
            model.listsFor("npm-cache").selectMatching()
            const frame = make(model)
            const subtitle = item(frame, "windowSubtitle")
            for (const c of [{ width: 900, whole: false }, { width: 1600, whole: true }]) {
                root.width = c.width
                tryVerify(() => !subtitle.truncated && subtitle.text === (c.whole
                              ? frame.content.state.subtitle : frame.content.state.briefSubtitle),
                          2000, "at " + c.width + ": " + subtitle.text)
            }
            verify(frame.content.state.subtitle.startsWith(frame.content.state.briefSubtitle + " · nothing is cleaned"))
            verify(frame.content.state.briefSubtitle.endsWith("3 items excluded"))
            root.width = 1180
        }

        function test_permissionScanningAndBrowser() {
            const model = Fixture.pausedModel(report({ fullDiskAccess: false }))
            const frame = make(model)
            const state = frame.content.state
            item(frame, "permissionView")
            compare(model.scanSession.isScanning, false, "no scan while permission is needed")

            mouseClick(item(frame, "scanWhatICanButton"))
            tryCompare(state, "screen", "scanning")
            tryCompare(model.scanSession, "isScanning", true, Fixture.workerDeadline)
            item(frame, "scanningView")
            for (let i = 0; i < 4; ++i)
                compare(item(frame, "phase-" + i).phaseState, "pending", "before any progress")
            compare(item(frame, "phase-0").hasCount, false)

            // A count without a total: the count alone, no bar.
            Fixture.progress(1, "Looking in ~/src", 7)
            tryCompare(item(frame, "phase-1"), "phaseState", "current")
            compare(item(frame, "phase-0").phaseState, "done")
            compare(item(frame, "phase-2").phaseState, "pending")
            const current = item(frame, "phase-1")
            tryCompare(item(current, "phaseCount"), "text", "7")
            compare(item(current, "phaseBar").visible, false)
            compare(item(current, "phaseMessage").text, "Looking in ~/src")

            // Both, and a count past the total: a full bar.
            Fixture.progress(3, "Measured 50 of 40 items", 50, 40)
            tryCompare(item(frame, "phase-3"), "phaseState", "current")
            const last = item(frame, "phase-3")
            tryCompare(item(last, "phaseCount"), "text", "50 of 40")
            verify(item(last, "phaseBar").visible)
            compare(item(last, "phaseBar").position, 1)
            compare(state.subtitle, "Measured 50 of 40 items")

            Fixture.finishScan()
            tryCompare(state, "screen", "browser")
            item(frame, "browser")
        }

        function test_toolbarAndMenuActionsFollowScanningAndSelection() {
            const model = Fixture.pausedModel(report({}))
            const frame = make(model)
            const scan = item(frame.menus, "scanAction")
            const clean = item(frame.menus, "cleanAction")
            tryCompare(model.scanSession, "isScanning", true, Fixture.workerDeadline) // the first scan starts on its own
            compare(scan.enabled, false)
            compare(clean.enabled, false)
            Fixture.finishScan()
            tryCompare(model.scanSession, "isScanning", false, Fixture.workerDeadline)

            const scanButton = item(frame, "scanButton")
            const cleanButton = item(frame, "cleanButton")
            compare(scan.enabled, true)
            compare(scanButton.enabled, true)
            compare(cleanButton.text, "Nothing selected")
            compare(cleanButton.enabled, false)
            compare(clean.enabled, false)

            const npm = model.listsFor("npm-cache")
            npm.selectMatching()
            compare(model.selection.count, 2)
            compare(cleanButton.text, "Clean 1.54 GB")
            verify(cleanButton.enabled)
            verify(clean.enabled)
            keyClick(Qt.Key_Backspace, Qt.ControlModifier)
            compare(model.cleanSession.phase, "confirm", "Ctrl+Backspace begins the review")
            model.cleanSession.close()

            keyClick(Qt.Key_R, Qt.ControlModifier)
            tryCompare(model.scanSession, "isScanning", true, Fixture.workerDeadline)
            compare(scanButton.enabled, false)
            compare(cleanButton.enabled, false)
            compare(item(frame, "windowSubtitle").text, "Scanning…")
            Fixture.finishScan()
            tryCompare(model.scanSession, "isScanning", false, Fixture.workerDeadline)
        }

        function test_sidebarRowsSectionsAndSwitching() {
            const model = Fixture.model(report({ unusedDays: 30 }))
            const frame = make(model)
            const state = frame.content.state
            compare(item(frame, "ageFilterLabel").visible, true)

            const tools = item(frame, "section-Docker & tools")
            compare(item(tools, "sectionSize").text, "no date")
            const js = item(frame, "section-JavaScript")
            compare(item(js, "sectionSize").text, "1.5 GB", "only what is unused for 30 days")
            compare(js.accessibleValue, "collapsed")

            mouseClick(js)
            compare(model.preferences.expandedSections, "JavaScript")
            compare(js.accessibleValue, "expanded")
            const docker = item(frame, "category-docker")
            compare(docker.visible, false, "its section is collapsed")

            compare(item(item(frame, "category-pnpm-store"), "categorySize").text, "unknown")
            const yarn = item(frame, "category-yarn-cache")
            compare(yarn.dimmed, true, "nothing of it is unused for 30 days")
            compare(item(yarn, "categorySize").text, "—")

            // Selecting a category in a collapsed section expands it; the column waits.
            state.sidebarSelection = "docker"
            compare(model.preferences.expandedSections, "Docker & tools,JavaScript")
            verify(item(frame, "switchingVeil").visible)
            tryCompare(state, "shownCategory", "docker")
            compare(item(frame, "switchingVeil").visible, false)
            compare(item(frame, "windowTitle").text, "Docker")
            verify(item(frame, "windowSubtitle").text.startsWith("1 item · scanned "))
            compare(item(item(frame, "category-docker"), "categorySize").text, "no date")
            // Visible once its section has opened (an animation; slow under the sanitizers).
            tryVerify(() => item(item(frame, "category-docker"), "noDateMark").visible)
            verify(item(frame, "category-docker").isActive)

            // Any age: sizes again, and the label goes.
            keyClick(Qt.Key_0, Qt.ControlModifier)
            tryCompare(item(frame, "ageFilterLabel"), "height", 0)
            tryCompare(item(item(frame, "category-docker"), "categorySize"), "text", "4.0 GB")
            // The sections were rebuilt with the new figures.
            compare(item(item(frame, "section-Docker & tools"), "sectionSize").text, "4.3 GB")
            // and glide to their new order, the largest first, ending apart.
            const toolsSection = item(frame, "section-Docker & tools").parent
            const jsSection = item(frame, "section-JavaScript").parent
            tryVerify(() => toolsSection.y + toolsSection.height <= jsSection.y,
                      5000, "Docker & tools above JavaScript, without overlap")
            const npmRow = item(frame, "category-npm-cache")
            tryVerify(() => npmRow.y + npmRow.height <= yarn.y, 5000, "npm above Yarn, apart")
        }
        function test_keyboardReachesTheRowsAndButtons() {
            const model = Fixture.model(report({}))
            const frame = make(model)
            model.listsFor("npm-cache").selectMatching() // so that Clean takes focus too
            const reached = []
            const unringed = []
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                const focused = root.Window.activeFocusItem
                if (focused && focused.objectName !== "" && reached.indexOf(focused.objectName) < 0) {
                    reached.push(focused.objectName)
                    const ring = findChild(focused, "focusRing")
                    if (!ring || !ring.visible || ring.border.color !== Theme.focusRing)
                        unringed.push(focused.objectName)
                }
            }
            compare(unringed.join(", "), "", "every control reached shows the focus ring")
            // The ring stands out from what it is drawn on (3:1, as for any outline).
            function luminance(c) {
                const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
                return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
            }
            function contrast(a, b) {
                const [x, y] = [luminance(a), luminance(b)].sort((m, n) => n - m)
                return (x + 0.05) / (y + 0.05)
            }
            for (const under of [Theme.background, Theme.card])
                verify(contrast(Theme.focusRing, under) >= 3, "ring on " + under)
            for (const name of ["overviewRow", "section-JavaScript", "section-Docker & tools",
                                "scanButton", "cleanButton"])
                verify(reached.indexOf(name) >= 0, name + " is reachable with Tab: " + reached)
            verify(reached.indexOf("category-npm-cache") < 0, "collapsed rows take no focus")

            const js = item(frame, "section-JavaScript")
            js.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(model.preferences.expandedSections, "JavaScript", "Space presses a row")
            const npm = item(frame, "category-npm-cache")
            tryCompare(npm, "visible", true)
            npm.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(frame.content.state.sidebarSelection, "npm-cache", "so does Return")
        }
    }
}
