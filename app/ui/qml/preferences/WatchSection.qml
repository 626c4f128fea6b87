import QtQuick
import Sorvane.App

// The background watch: how often it scans quietly, the lines whose crossing calls for a
// notification, and starting at login. Without a tray the watch runs with no icon at all,
// and a line says so. The lines mean nothing while it is off.
Column {
    id: section
    required property CleanerModel model
    required property bool hasTray

    readonly property WatchSettings watch: model.watch
    readonly property var days: model.preferences.unusedDays
    readonly property bool hasDays: days !== null && days !== undefined

    spacing: 8

    Overline {
        text: "Background watch"
    }
    Text {
        objectName: "noTrayNote"
        width: parent.width
        visible: !section.hasTray
        text: "Without a tray, the watch runs with no icon; its notification opens the window."
        wrapMode: Text.Wrap
        font.pointSize: Theme.pt(12.5)
        color: Theme.textSecondary
    }
    Card {
        width: parent.width
        padding: 18
        Column {
            width: parent.width

            SettingRow {
                width: parent.width
                title: "Scan in the background"
                detail: "Quietly, at low priority. A notification comes only when a line below is crossed."
                SegmentedControl {
                    objectName: "preferencesSchedule"
                    name: "schedule"
                    accessibleName: "Scan in the background"
                    options: [{ value: "off", label: "Off" }, { value: "daily", label: "Daily" },
                              { value: "weekly", label: "Weekly" }]
                    current: section.watch.schedule
                    onChose: value => section.watch.schedule = value
                }
            }
            CardDivider {}
            Column {
                width: parent.width
                enabled: section.watch.scans
                spacing: 10
                SettingRow {
                    width: parent.width
                    title: "Notify when unused space passes"
                    detail: section.hasDays
                            ? "Unused for " + Thresholds.label(section.days) + " or more, as chosen above."
                            : "Any age is chosen above, so all that can be cleaned counts."
                    NumberStepper {
                        name: "unusedGigabytes"
                        accessibleName: "Unused space, in gigabytes"
                        lessName: "Fewer gigabytes"
                        moreName: "More gigabytes"
                        from: 1
                        to: 999
                        unit: "GB"
                        value: Math.round(section.watch.notifyUnusedBytes / 1e9)
                        onEdited: value => section.watch.notifyUnusedBytes = value * 1e9
                    }
                }
                SettingRow {
                    width: parent.width
                    title: "or when free space falls below"
                    NumberStepper {
                        name: "freePercent"
                        accessibleName: "Free space, in percent"
                        lessName: "Lower percentage"
                        moreName: "Higher percentage"
                        from: 1
                        to: 50
                        unit: "%"
                        value: section.watch.notifyFreePercent
                        onEdited: value => section.watch.notifyFreePercent = value
                    }
                }
            }
            CardDivider {}
            CheckboxRow {
                objectName: "startAtLogin"
                width: parent.width
                text: section.hasTray ? "Start at login (in the tray, without a window)"
                                      : "Start at login (without a window)"
                checked: section.watch.startAtLogin
                onToggled: section.watch.startAtLogin = !section.watch.startAtLogin
            }
        }
    }
}
