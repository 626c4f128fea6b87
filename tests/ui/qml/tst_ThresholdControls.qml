import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// The age-threshold controls over a real model: the segments, the compact menu and the
// category's filter chip row — what they show for a threshold, what choosing does, the
// clear button, the sort menu, keyboard use and the custom-days popover they attach.
TestCase {
    id: testCase
    name: "ThresholdControls"
    width: 800
    height: 600
    visible: true
    when: windowShown

    function makeModel(unusedDays) {
        return Fixture.model({
            categories: [{ id: "npm-cache" }, { id: "yarn-cache" }],
            findings: [
                { category: "npm-cache", title: "a", bytes: 2e9, daysAgo: 200 },
                { category: "npm-cache", title: "b", bytes: 1.5e9, daysAgo: 50 },
                { category: "npm-cache", title: "c", bytes: 300e6, daysAgo: 20 },
                { category: "yarn-cache", title: "d", bytes: 4e9, daysAgo: 100 }
            ],
            unusedDays: unusedDays
        })
    }

    Component {
        id: segmentsComponent
        ThresholdSegments { x: 20; y: 20 }
    }
    Component {
        id: menuComponent
        ThresholdMenu { x: 20; y: 20 }
    }
    Component {
        id: rowComponent
        FilterChipRow { x: 20; y: 20 }
    }

    SignalSpy { id: thresholdSpy; signalName: "unusedDaysChanged" }
    SignalSpy { id: listsSpy; signalName: "listsChanged" }

    function make(component, unusedDays) {
        const model = makeModel(unusedDays)
        const props = { model: model }
        if (component === rowComponent)
            props.lists = model.listsFor("npm-cache")
        const control = createTemporaryObject(component, testCase, props)
        verify(control)
        waitForRendering(control)
        thresholdSpy.clear()
        thresholdSpy.target = model.preferences
        listsSpy.clear()
        listsSpy.target = model
        return control
    }
    function part(parent, name) {
        const item = findChild(parent, name)
        verify(item, name)
        return item
    }
    function openMenu(chip, menuName) {
        const menu = part(chip, menuName)
        mouseClick(chip)
        tryVerify(() => menu.opened)
        waitForItemPolished(menu.contentItem)
        return menu
    }
    // The model's threshold, null for any age.
    function threshold(model) {
        return model.preferences.unusedDays ?? null
    }
    function labelOf(chip) {
        return chip.contentItem.text
    }

    function test_segmentsShowTheChosenThreshold_data() {
        return [
            { tag: "any age", unusedDays: null, chosen: "segment-any", custom: "Custom\u2026" },
            { tag: "preset", unusedDays: 90, chosen: "segment-90", custom: "Custom\u2026" },
            { tag: "custom", unusedDays: 45, chosen: "segment-custom", custom: "45 days" }
        ]
    }
    function test_segmentsShowTheChosenThreshold(data) {
        const segments = make(segmentsComponent, data.unusedDays)
        const names = ["segment-any", "segment-14", "segment-30", "segment-90",
                       "segment-180", "segment-custom"]
        const titles = ["Any", "2 weeks", "1 month", "3 months", "6 months", data.custom]
        for (let i = 0; i < names.length; ++i) {
            const segment = part(segments, names[i])
            compare(segment.text, titles[i], names[i])
            const chosen = names[i] === data.chosen
            compare(segment.chosen, chosen, names[i])
            compare(segment.Accessible.selected, chosen, names[i])
            compare(segment.contentItem.color, chosen ? Theme.textPrimary : Theme.textSecondary)
        }
        // The chosen tile lies under the chosen segment.
        const tile = part(segments, "chosenTile")
        const chosen = part(segments, data.chosen)
        tryCompare(tile, "width", chosen.width)
        compare(tile.x, chosen.mapToItem(segments, 0, 0).x)
    }

    function test_choosingASegmentSetsTheThreshold() {
        const segments = make(segmentsComponent, null)
        mouseClick(part(segments, "segment-30"))
        compare(threshold(segments.model), 30)
        mouseClick(part(segments, "segment-180"))
        compare(threshold(segments.model), 180)
        mouseClick(part(segments, "segment-any"))
        compare(threshold(segments.model), null)
        compare(thresholdSpy.count, 3)
        const lists = listsSpy.count
        mouseClick(part(segments, "segment-any"))
        compare(thresholdSpy.count, 3)
        compare(listsSpy.count, lists)
    }

    function test_customSegmentOpensThePopoverAcrossAllCategories() {
        const segments = make(segmentsComponent, 45)
        const popover = part(segments, "customDaysPopover")
        mouseClick(part(segments, "segment-custom"))
        verify(segments.editingCustom)
        tryVerify(() => popover.opened)
        compare(popover.days, 45)
        verify(part(popover.contentItem, "customDaysPreview").text.endsWith("across all categories"))
        mouseClick(part(popover.contentItem, "quickPick-60"))
        mouseClick(part(popover.contentItem, "customDaysApply"))
        compare(threshold(segments.model), 60)
        tryVerify(() => !segments.editingCustom)
        compare(part(segments, "segment-custom").text, "60 days")
    }

    function test_chipsNameTheThreshold_data() {
        return [
            { tag: "any age", unusedDays: null, text: "Any age", accessible: "Any age, filter" },
            { tag: "preset", unusedDays: 90, text: "Unused 3 months+",
              accessible: "Unused for 3 months or more, filter" },
            { tag: "custom", unusedDays: 45, text: "Unused 45 days+",
              accessible: "Unused for 45 days or more, filter" }
        ]
    }
    function test_chipsNameTheThreshold(data) {
        const menu = make(menuComponent, data.unusedDays)
        compare(labelOf(menu), data.text)
        compare(menu.contentItem.isActive, data.unusedDays !== null)
        const row = make(rowComponent, data.unusedDays)
        const chip = part(row, "filterChip")
        compare(labelOf(chip), data.text)
        compare(chip.contentItem.isActive, data.unusedDays !== null)
        compare(chip.Accessible.name, data.accessible)
        compare(part(row, "clearFilter").visible, data.unusedDays !== null)
    }

    function test_thresholdMenuOffersPresetsAndCustom() {
        const control = make(menuComponent, null)
        const menu = openMenu(control, "thresholdMenu")
        const titles = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item.text !== undefined && item.text !== "")
                titles.push(item.text)
        }
        compare(titles, ["Any age", "2 weeks+", "1 month+", "3 months+", "6 months+", "Custom\u2026"])
        mouseClick(part(menu.contentItem, "threshold-90"))
        compare(threshold(control.model), 90)
        tryVerify(() => !menu.visible)

        openMenu(control, "thresholdMenu")
        mouseClick(part(menu.contentItem, "threshold-custom"))
        verify(control.editingCustom)
        const popover = part(control, "customDaysPopover")
        tryVerify(() => popover.opened)
        compare(popover.days, 90)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !control.editingCustom)
        compare(threshold(control.model), 90)
    }

    function test_filterMenuChecksTheThreshold_data() {
        return [
            { tag: "any age", unusedDays: null, checked: "filter-any" },
            { tag: "preset", unusedDays: 30, checked: "filter-30" },
            { tag: "custom", unusedDays: 45, checked: "filter-customValue" }
        ]
    }
    function test_filterMenuChecksTheThreshold(data) {
        const row = make(rowComponent, data.unusedDays)
        const menu = openMenu(part(row, "filterChip"), "filterMenu")
        const custom = part(menu.contentItem, "filter-customValue")
        compare(custom.visible, data.unusedDays === 45)
        if (custom.visible)
            compare(custom.text, "45 days+")
        for (const name of ["filter-any", "filter-14", "filter-30", "filter-90", "filter-180",
                            "filter-customValue"]) {
            const item = part(menu.contentItem, name)
            compare(item.chosen && item.visible, name === data.checked, name)
        }
        // Each preset tells what it would match in this category.
        const lists = row.lists
        for (const days of [14, 30, 90, 180]) {
            const preview = lists.thresholdPreview(days)
            compare(part(menu.contentItem, "filter-" + days).subtitle,
                    preview.count + " \u00b7 " + Texts.formatBytes(preview.bytes))
        }
        compare(lists.thresholdPreview(30).count, 2)
    }

    function test_choosingTheCheckedItemChangesNothing_data() {
        return [
            { tag: "any age", unusedDays: null, item: "filter-any" },
            { tag: "preset", unusedDays: 90, item: "filter-90" },
            { tag: "custom", unusedDays: 45, item: "filter-customValue" }
        ]
    }
    function test_choosingTheCheckedItemChangesNothing(data) {
        const row = make(rowComponent, data.unusedDays)
        const menu = openMenu(part(row, "filterChip"), "filterMenu")
        mouseClick(part(menu.contentItem, data.item))
        tryVerify(() => !menu.visible)
        compare(threshold(row.model), data.unusedDays)
        compare(thresholdSpy.count, 0)
        compare(listsSpy.count, 0)

        openMenu(part(row, "filterChip"), "filterMenu")
        mouseClick(part(menu.contentItem, "filter-14"))
        compare(threshold(row.model), 14)
    }

    function test_clearButtonClearsTheThreshold() {
        const row = make(rowComponent, 45)
        const clear = part(row, "clearFilter")
        compare(clear.Accessible.name, "Clear filter")
        mouseClick(clear)
        compare(threshold(row.model), null)
        verify(!clear.visible)
        compare(labelOf(part(row, "filterChip")), "Any age")
    }

    function test_filterChipPopoverCountsTheCategory() {
        const row = make(rowComponent, 45)
        const menu = openMenu(part(row, "filterChip"), "filterMenu")
        mouseClick(part(menu.contentItem, "filter-custom"))
        const popover = part(row, "customDaysPopover")
        tryVerify(() => popover.opened)
        compare(popover.days, 45)
        tryCompare(part(popover.contentItem, "customDaysPreview"), "text",
                   "Matches 2 items \u00b7 3.50 GB in this category", 2000)
    }

    function test_sortMenuSetsTheOrder() {
        const row = make(rowComponent, null)
        const chip = part(row, "sortChip")
        compare(chip.Accessible.name, "Sort: Size")
        const menu = openMenu(chip, "sortMenu")
        verify(part(menu.contentItem, "sort-size").chosen)
        verify(!part(menu.contentItem, "sort-oldest").chosen)
        compare(part(menu.contentItem, "sort-oldest").text, "Oldest first")
        mouseClick(part(menu.contentItem, "sort-oldest"))
        compare(row.model.preferences.sortOrder, "oldest")
        compare(chip.Accessible.name, "Sort: Oldest first")
    }

    function test_keyboardReachesAndUsesTheControls() {
        const segments = make(segmentsComponent, null)
        const any = part(segments, "segment-any")
        any.forceActiveFocus(Qt.TabFocusReason)
        verify(any.visualFocus)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        const month = part(segments, "segment-30")
        verify(month.activeFocus)
        keyClick(Qt.Key_Space)
        compare(threshold(segments.model), 30)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Return)
        compare(threshold(segments.model), 90)

        const row = make(rowComponent, 45)
        const chip = part(row, "filterChip")
        chip.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(part(row, "clearFilter").activeFocus)
        keyClick(Qt.Key_Space)
        compare(threshold(row.model), null)
        chip.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        const menu = part(chip, "filterMenu")
        tryVerify(() => menu.opened)
        waitForItemPolished(menu.contentItem)
        // The heading is passed over: "Any age", then "2 weeks+".
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        compare(threshold(row.model), 14)
        tryVerify(() => !menu.visible)
    }
}
