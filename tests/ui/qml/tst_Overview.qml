import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// The overview over real models: the unused card's texts and banner, the disk legend, the
// ranked categories' figures and bars, the notices, and the arrangements by width.
Item {
    id: root
    width: 1000
    height: 1400

    function report(extra) {
        const r = {
            categories: [
                { id: "npm-cache", title: "npm cache" },
                { id: "xcode-archives", title: "Xcode archives" },
                { id: "toolchains", title: "Toolchains" },
                { id: "docker", title: "Docker", tracksActivity: false },
                { id: "pnpm-store", title: "pnpm store" },
                { id: "gradle-cache", title: "Gradle caches" }
            ],
            findings: [
                { category: "npm-cache", title: "old", bytes: 2e9, daysAgo: 200 },
                { category: "npm-cache", title: "careful-old", bytes: 1e9, daysAgo: 300, risk: "careful" },
                { category: "npm-cache", title: "new", bytes: 500e6, daysAgo: 3 },
                { category: "xcode-archives", title: "recent", bytes: 800e6, daysAgo: 10 },
                { category: "toolchains", title: "tool", bytes: 300e6, daysAgo: 400, reportOnly: "managed by rustup" },
                { category: "docker", title: "vm", bytes: 4e9 },
                { category: "pnpm-store", title: "store", bytes: 50e6, unreadable: true },
                { category: "gradle-cache", title: "gradle", bytes: 100e6, daysAgo: 120, risk: "review" }
            ],
            volumeTotal: 500e9,
            volumeFree: 100e9,
            unusedDays: null
        }
        for (const k in extra)
            r[k] = extra[k]
        return r
    }

    Component {
        id: overview
        OverviewView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "Overview"
        when: windowShown

        function make(model) {
            const view = createTemporaryObject(overview, root, { model: model })
            verify(view)
            return view
        }
        function item(parent, name) {
            const found = findChild(parent, name)
            verify(found, "no item named " + name)
            return found
        }
        function figure(view, id) {
            return item(item(view, "where-" + id), "figure").text.replace(/<[^>]*>/g, "")
        }

        // The big figures stand on the same baseline as their units.
        function test_figuresShareTheirUnitsBaseline() {
            const view = make(Fixture.model(report()))
            for (const [figure, unit] of [["diskFreeNumber", "diskFreeUnit"],
                                          ["unusedFigure", "unusedUnit"]]) {
                const a = item(view, figure)
                const b = item(view, unit)
                waitForRendering(a)
                fuzzyCompare(a.mapToItem(null, 0, a.baselineOffset).y,
                             b.mapToItem(null, 0, b.baselineOffset).y, 0.5, figure)
            }
        }

        function test_anyAge() {
            const view = make(Fixture.model(report({})))
            compare(item(view, "unusedTitle").text, "Any age")
            compare(item(view, "unusedLine").text, "can be freed in total.")
            compare(item(view, "unusedNote").text, "Pick an age above to see only what you haven’t touched.")
            compare(item(view, "selectBanner").visible, false)
            const unusedRow = item(view, "legend-2")
            compare(item(unusedRow, "legendLabel").text, "Unused any age")
            compare(item(unusedRow, "legendFigure").text, "—")
            tryCompare(item(item(view, "legend-3"), "legendFigure"), "text", "100.0 GB")
            // Totals only, and no amber anywhere.
            compare(figure(view, "npm-cache"), "3.50 GB")
            compare(figure(view, "docker"), "4.00 GB")
            compare(item(item(view, "where-npm-cache"), "amber").visible, false)
        }

        function test_threshold() {
            const model = Fixture.model(report({ unusedDays: 90 }))
            const view = make(model)
            compare(item(view, "unusedTitle").text, "Unused for 3 months+")
            compare(item(view, "unusedLine").text, "taken by things you haven’t touched in that time.")
            compare(item(view, "unusedNote").text,
                    "1 shared cache has no activity date (4.00 GB). It’s listed in its category, never hidden.")
            compare(item(item(view, "legend-2"), "legendLabel").text, "Unused 3 months+")

            // Careful and report-only findings stay out of the banner's items.
            const banner = item(view, "selectBanner")
            verify(banner.visible)
            compare(item(banner, "selectBannerText").text.replace(/<[^>]*>/g, ""),
                    "2 items unused for 3 months+ · 2.10 GB")
            compare(item(banner, "carefulLeft").text, "· 1 careful left for you")
            compare(item(banner, "selectedButton").visible, false)
            mouseClick(item(banner, "selectThemButton"))
            compare(model.selection.count, 2)
            verify(item(banner, "selectedButton").visible)
            mouseClick(item(banner, "selectedButton"))
            compare(model.selection.count, 0)
            verify(item(banner, "selectThemButton").visible)

            compare(figure(view, "npm-cache"), "3.00 GB / 3.50 GB")
            compare(figure(view, "xcode-archives"), "— / 800 MB")
            compare(item(item(view, "where-xcode-archives"), "amber").visible, false)
            compare(figure(view, "toolchains"), "300 MB · report only")
            compare(figure(view, "pnpm-store"), "unknown · could not be read")
            compare(figure(view, "docker"), "4.00 GB · no date")
            verify(item(item(view, "where-npm-cache"), "amber").visible)
        }

        // The banner's button stays whole inside the banner at every width the detail
        // column takes (the window from its minimum to past its default, the sidebar from
        // 220 to 320 points), the texts giving way or wrapping instead.
        function test_bannerHoldsItsButtonAtEveryWidth() {
            const view = make(Fixture.model(report({ unusedDays: 90 })))
            const banner = item(view, "selectBanner")
            const button = item(banner, "selectThemButton")
            const texts = item(banner, "selectBannerTexts")
            function inside(inner, outer) {
                const p = inner.mapToItem(outer, 0, 0)
                return p.x >= 0 && p.y >= 0 && p.x + inner.width <= outer.width + 0.5
                       && p.y + inner.height <= outer.height + 0.5
            }
            const lines = ["selectBannerText", "carefulLeft"].map(name => item(banner, name))
            function fits() {
                return inside(button, banner) && inside(texts, banner)
                       && texts.x + texts.width <= button.x
                       && lines.every(line => line.height > 0 && inside(line, texts))
            }
            for (const width of [1000, 959, 899, 879, 859, 760, 679, 600]) {
                root.width = width
                tryVerify(fits, 2000, "the button and each text inside the banner at " + width)
            }
            root.width = 1000
        }

        function test_noSelectableMatchesAndNoSharedCaches() {
            const r = report({ unusedDays: 30 })
            r.findings = [{ category: "npm-cache", title: "new", bytes: 500e6, daysAgo: 3 }]
            r.categories = [{ id: "npm-cache", title: "npm cache" }]
            const view = make(Fixture.model(r))
            compare(item(view, "selectBanner").visible, false)
            tryCompare(item(view, "unusedFigure"), "text", "0")
            compare(item(view, "unusedNote").text,
                    "0 shared caches have no activity date (0 MB). They’re listed in each category, never hidden.")
        }

        function test_noticesAndArrangements() {
            const model = Fixture.model(report({ fullDiskAccess: false, warnings: ["Docker did not answer."] }))
            model.preferences.skippedFullDiskAccess = true
            const view = make(model)
            verify(item(view, "permissionNotice").visible, "also after continuing without access")
            verify(item(view, "warningsNotice").visible)
            verify(item(view, "permissionNotice").y < item(view, "warningsNotice").y, "the permission notice comes first")

            verify(view.cardsSideBySide)
            compare(item(view, "unusedHeader").arrangement, "row")
            root.width = 800
            compare(view.cardsSideBySide, false)
            tryCompare(item(view, "unusedHeader"), "arrangement", "row")
            root.width = 560
            tryCompare(item(view, "unusedHeader"), "arrangement", "column")
            root.width = 400
            tryCompare(item(view, "unusedHeader"), "arrangement", "menu")
            root.width = 1000
        }
    }
}
