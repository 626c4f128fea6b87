import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// The category screen over real models: the count line, the banner's choices, the
// selection buttons, the matching, undated and hidden items, the compact switch and the
// one expanded row.
Item {
    id: root
    width: 1100
    height: 2400

    // The example of a 90-day threshold: 4 unused, 2 undated, 4 used recently.
    function tenFindings() {
        const findings = []
        const ages = [100, 200, 300, 400, null, null, 5, 10, 20, 30]
        const risks = ["safe", "review", "careful", "safe", "safe", "safe", "safe", "safe", "safe", "safe"]
        for (let i = 0; i < ages.length; ++i) {
            const f = { category: "xcode-derived-data", title: "item-" + i, bytes: (20 + i) * 1e6, risk: risks[i] }
            if (ages[i] !== null)
                f.daysAgo = ages[i]
            if (i === 3)
                f.inGit = true, f.reportOnly = "tracked by git"
            findings.push(f)
        }
        return {
            categories: [
                { id: "xcode-derived-data", title: "Derived data", explanation: "Build products.", restoreHint: "rebuilt by Xcode" },
                { id: "npm-cache", title: "npm cache", tracksActivity: false },
                { id: "gradle-cache", title: "Gradle" }
            ],
            findings: findings.concat([
                { category: "npm-cache", title: "cache", bytes: 3e9 },
                { category: "gradle-cache", title: "recent", bytes: 1e9, daysAgo: 2 }
            ]),
            unusedDays: 90
        }
    }

    Component {
        id: category
        CategoryView { anchors.fill: parent }
    }

    TestCase {
        name: "Category"
        when: windowShown

        function make(model, id) {
            const view = createTemporaryObject(category, root, { model: model, categoryId: id })
            verify(view)
            return view
        }
        function item(parent, name) {
            const found = findChild(parent, name)
            verify(found, "no item named " + name)
            return found
        }
        function plain(text) { return text.replace(/<[^>]*>/g, "") }

        function test_ninetyDayExample() {
            const model = Fixture.model(tenFindings())
            const view = make(model, "xcode-derived-data")
            tryCompare(item(view, "categoryCount"), "text", "<b>4</b> of 10 items · <b>"
                       + Texts.formatBytes(view.lists.matchingBytes) + "</b> freeable")
            compare(view.list.count, 6, "4 matching, then the 2 undated")
            view.list.forceLayout()
            tryVerify(() => view.list.itemAtIndex(4) !== null)
            tryVerify(() => findChild(view, "noActivityHeader") !== null)
            const heading = item(view, "noActivityHeader")
            compare(item(heading, "noActivityCount").text, "2")
            verify(heading.mapToItem(view, 0, 0).y > view.list.itemAtIndex(3).mapToItem(view, 0, 0).y,
                   "the heading comes after the matching rows")
            verify(heading.mapToItem(view, 0, 0).y < view.list.itemAtIndex(4).mapToItem(view, 0, 0).y,
                   "and before the undated ones")
            compare(item(view, "hiddenText").text, "4 items used more recently are hidden by the filter.")
            verify(item(view, "noActivityFooter").visible)
            verify(item(view, "restoreHint").visible)

            // Safe and review matches only; careful left, the git-tracked one counted.
            const banner = item(view, "selectBanner")
            verify(banner.visible)
            compare(plain(item(banner, "selectBannerText").text), "2 items unused for 3 months+ · 41 MB")
            compare(item(banner, "carefulLeft").text, "· 1 careful left for you")
            compare(item(banner, "lockedInGit").text, "· 1 in git can’t be selected")

            const deselect = item(view, "deselectButton")
            compare(deselect.enabled, false)
            mouseClick(item(view, "selectSafeButton"))
            compare(model.selection.count, 1, "only the safe, selectable match")
            verify(deselect.enabled)
            mouseClick(item(view, "selectAllButton"))
            compare(model.selection.count, 3, "never the report-only or undated ones")
            mouseClick(deselect)
            compare(model.selection.count, 0)

            mouseClick(item(view, "clearFilterButton"))
            compare(model.preferences.unusedDays, undefined)
            tryCompare(view.list, "count", 10)
            tryCompare(item(view, "categoryCount"), "text", "<b>10</b> items · <b>"
                       + Texts.formatBytes(view.lists.totalBytes) + "</b> freeable")
            compare(item(view, "hiddenRow").visible, false)
            compare(item(view, "selectBanner").visible, false)
        }

        function test_emptyAndSharedCache() {
            const model = Fixture.model(tenFindings())
            const gradle = make(model, "gradle-cache")
            compare(item(gradle, "emptyText").text, "Nothing here has been unused for 3 months or more.")
            verify(item(gradle, "emptyText").visible)
            compare(item(gradle, "undatedCategoryNote").visible, false)

            const npm = make(model, "npm-cache")
            verify(item(npm, "undatedCategoryNote").visible)
            compare(item(npm, "selectBanner").visible, false)
            compare(item(npm, "emptyText").visible, false)
            tryVerify(() => findChild(npm, "noActivityHeader") !== null)
            compare(item(item(npm, "noActivityHeader"), "noActivityCount").text, "1")
            compare(findChild(gradle, "noActivityHeader"), null, "no heading without undated items")

            model.preferences.unusedDays = null
            compare(item(gradle, "emptyText").visible, false)
            compare(item(npm, "undatedCategoryNote").visible, false)
        }

        // A row's wrapped note stays inside the row when the list empties and fills again
        // (its rows come back from the list's pool of reused delegates).
        function test_wrappedNoteKeepsItsRowTallAfterTheListRefills() {
            const model = Fixture.model({
                categories: [{ id: "npm-cache", title: "npm cache" }],
                findings: [
                    { category: "npm-cache", title: "busy", bytes: 2e9, daysAgo: 200,
                      inUse: [{ pid: 8332, program: "sleep" }] },
                    { category: "npm-cache", title: "next", bytes: 1e9, daysAgo: 300 }
                ],
                unusedDays: 90
            })
            root.width = 900
            const view = make(model, "npm-cache")
            function rowsFit(count) {
                view.list.forceLayout()
                if (view.list.count !== count)
                    return false
                for (let i = 0; i < count; ++i) {
                    const row = view.list.itemAtIndex(i)
                    if (!row || row.appear !== 1)
                        return false
                    const next = i + 1 < count ? view.list.itemAtIndex(i + 1) : null
                    if (next && next.y < row.y + row.height)
                        return false
                    const notice = row.line ? findChild(row.line, "notice") : null
                    if (notice && notice.visible && notice.mapToItem(row, 0, notice.height).y > row.height)
                        return false
                }
                return true
            }
            tryVerify(() => rowsFit(2), 5000, "the rows hold their notes at first")
            const busy = view.list.itemAtIndex(0)
            const notice = findChild(busy.line, "notice")
            compare(notice.text, "In use by sleep (PID 8332) when scanned. A clean leaves it alone while it is in use.")
            verify(notice.lineCount > 1, "the note wraps at this width")

            model.preferences.unusedDays = 3650
            tryCompare(view.list, "count", 0)
            model.preferences.unusedDays = 90
            tryVerify(() => rowsFit(2), 5000, "and again once the list has filled again")
            root.width = 1100
        }

        function test_compactSwitchAndOneExpandedRow() {
            const model = Fixture.model(tenFindings())
            const view = make(model, "xcode-derived-data")
            verify(item(view, "filterBar").sideBySide, "chips and buttons share a line when they fit")
            const facts = item(view, "categoryCount").parent
            verify(facts.sideBySide, "so do the count line and the restore hint")
            verify(item(view, "restoreHint").x > item(view, "categoryCount").width)
            root.width = 520
            tryCompare(item(view, "filterBar"), "sideBySide", false)
            root.width = 380
            tryCompare(facts, "sideBySide", false)
            root.width = 859
            tryCompare(view, "compact", true)
            compare(item(view, "columnHeaders").visible, false)
            root.width = 860
            tryCompare(view, "compact", false)
            verify(item(view, "columnHeaders").visible)
            root.width = 1100

            view.list.forceLayout()
            tryVerify(() => view.list.itemAtIndex(1) !== null)
            const ids = [view.list.itemAtIndex(0).id, view.list.itemAtIndex(1).id]
            view.list.itemAtIndex(0).toggleExpanded()
            compare(view.expandedID, ids[0])
            view.list.itemAtIndex(1).toggleExpanded()
            compare(view.expandedID, ids[1], "opening a second row closes the first")
            verify(view.list.itemAtIndex(1).isExpanded)
            compare(view.list.itemAtIndex(0).isExpanded, false)
            view.list.itemAtIndex(1).toggleExpanded()
            compare(view.expandedID, "")

            view.list.itemAtIndex(0).toggleExpanded()
            view.categoryId = "gradle-cache"
            compare(view.expandedID, "", "another category starts with every row closed")
        }
    }
}
