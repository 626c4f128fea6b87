import QtQuick
import Sorvane.App

// Every shared control in its main states on one page, for the screenshots: the buttons,
// the chips and badges, the checkbox, the disk bar, the hatching and the threshold
// controls over `model`.
Rectangle {
    id: gallery
    required property CleanerModel model

    readonly property real day: 86400000
    function daysAgo(days) {
        return new Date(Date.now() - days * day)
    }

    implicitWidth: 760
    implicitHeight: page.implicitHeight + 48
    color: Theme.background

    Column {
        id: page
        x: 24
        y: 24
        width: gallery.width - 48
        spacing: 18

        Overline { text: "Buttons" }
        Row {
            spacing: 10
            CapsuleButtonStyle { kind: "primary"; text: "Clean 4.20 GB" }
            CapsuleButtonStyle { kind: "secondary"; text: "Scan"; symbol: "arrow.clockwise" }
            CapsuleButtonStyle { kind: "inline"; text: "Select them"; anchors.verticalCenter: parent.verticalCenter }
            CapsuleButtonStyle { kind: "sheetSecondary"; text: "Cancel"; hint: "esc"; anchors.verticalCenter: parent.verticalCenter }
            CapsuleButtonStyle { kind: "sheetPrimary"; text: "Apply"; anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            spacing: 10
            CapsuleButtonStyle { kind: "primary"; text: "Nothing selected"; enabled: false }
            CapsuleButtonStyle { kind: "secondary"; text: "Scan"; symbol: "arrow.clockwise"; enabled: false }
            CapsuleButtonStyle { kind: "sheetPrimary"; text: "Check careful items first"; enabled: false; anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            spacing: 10
            ListActionButtonStyle { text: "Select safe" }
            ListActionButtonStyle { text: "Select all" }
            ListActionButtonStyle { text: "Deselect"; plain: true }
            ListActionButtonStyle { text: "Deselect"; plain: true; enabled: false }
            LinkButtonStyle { text: "Clear filter"; anchors.verticalCenter: parent.verticalCenter }
            LinkButtonStyle { text: "Show in Finder"; symbol: "magnifyingglass"; anchors.verticalCenter: parent.verticalCenter }
            LinkButtonStyle { text: "Open"; symbol: "folder"; anchors.verticalCenter: parent.verticalCenter }
        }

        Overline { text: "Tokens, chips and badges" }
        Row {
            spacing: 10
            TokenView { categoryID: "npm-cache"; size: Qt.size(24, 20) }
            TokenView { categoryID: "docker"; isActive: true; size: Qt.size(24, 20) }
            TokenView { categoryID: "snapshots"; size: Qt.size(24, 20) }
            TokenView { categoryID: "project-artifacts"; size: Qt.size(46, 46) }
            TokenView { categoryID: "dot-cache"; isActive: true; size: Qt.size(46, 46) }
            KindChip { anchors.verticalCenter: parent.verticalCenter; text: "node_modules" }
            KindChip { anchors.verticalCenter: parent.verticalCenter; text: "worktree" }
        }
        Row {
            spacing: 8
            AgeChip { date: gallery.daysAgo(3) }
            AgeChip { date: gallery.daysAgo(20) }
            AgeChip { date: gallery.daysAgo(30) }
            AgeChip { date: gallery.daysAgo(400) }
            AgeChip { date: undefined }
        }
        Row {
            spacing: 8
            RiskBadge { risk: "safe"; action: "delete" }
            RiskBadge { risk: "review"; action: "runCommand" }
            RiskBadge { risk: "careful"; action: "delete" }
            RiskBadge { risk: "safe"; action: "delete"; inGit: true }
            RiskBadge { risk: "review"; action: "reportOnly"; inGit: true }
            RiskBadge { risk: "review"; action: "reportOnly" }
        }
        Row {
            spacing: 12
            CheckboxView { isOn: false }
            CheckboxView { isOn: true }
            CheckboxView { isOn: false; isEnabled: false }
            CheckboxView { isOn: true; isEnabled: false }
            Rectangle {
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.transparent
                border.width: 1
                border.color: Theme.outline
                HatchPattern { anchors.fill: parent }
            }
            HatchPattern { width: 60; height: 14; anchors.verticalCenter: parent.verticalCenter }
        }

        Overline { text: "Your disk" }
        DiskBar {
            width: parent.width
            height: 12
            segments: Theme.diskSegments(40e9, 25e9, gallery.model.scanSession.volumeTotalBytes,
                                         gallery.model.scanSession.volumeFreeBytes)
        }
        DiskBar {
            width: 300
            height: 6
            segments: Theme.diskSegments(0, 0, 0, 0)
        }

        Overline { text: "Unused for…" }
        Row {
            spacing: 10
            FilterChipLabel { text: "Any age" }
            FilterChipLabel { text: "Unused 3 months+"; isActive: true }
        }
        ThresholdSegments { model: gallery.model }
        ThresholdMenu { model: gallery.model }
        FilterChipRow { model: gallery.model; lists: gallery.model.listsFor("") }
    }
}
