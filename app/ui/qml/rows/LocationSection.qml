import QtQuick
import Sorvane.App

// The right part of a finding's details: where it lies (its folder, or its repository and
// last commit) and what cleaning it does.
Column {
    id: section
    required property Item row
    readonly property var context: row.context
    readonly property bool hasContext: !!context
    readonly property bool hasCommit: hasContext && context.lastCommitDate instanceof Date

    spacing: 14

    LabelledRow {
        objectName: "locationRow"
        visible: !section.hasContext
        width: parent.width
        label: "Location"
        DetailText {
            objectName: "location"
            width: parent.width
            text: section.row.homePath
        }
    }
    LabelledRow {
        objectName: "branchRow"
        visible: section.hasContext && !section.hasCommit && section.context.branch.length > 0
        width: parent.width
        label: "Branch"
        DetailText {
            width: parent.width
            text: section.hasContext ? section.context.branch : ""
        }
    }
    LabelledRow {
        objectName: "lastCommitRow"
        visible: section.hasCommit
        width: parent.width
        label: "Last commit"
        Text {
            objectName: "lastCommitAge"
            width: parent.width
            text: section.hasContext ? section.context.lastCommitAge : ""
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(13)
            color: Theme.textPrimary
        }
        Text {
            objectName: "lastCommitDetail"
            width: parent.width
            visible: text.length > 0
            text: section.hasContext ? section.context.lastCommitDetail : ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(13)
            color: Theme.textSecondary
        }
    }
    LabelledRow {
        objectName: "repositoryRow"
        visible: section.hasContext
        width: parent.width
        label: "Repository"
        DetailText {
            objectName: "repository"
            width: parent.width
            readonly property bool hasRepository:
                section.hasContext && section.context.repositoryHomePath.length > 0
            monospaced: hasRepository
            text: hasRepository ? section.context.repositoryHomePath : "Not a git repository"
        }
    }
    LabelledRow {
        objectName: "onCleanRow"
        width: parent.width
        label: "On clean"
        DetailText {
            objectName: "cleanSummary"
            width: parent.width
            text: section.row.cleanSummary
        }
        Text {
            objectName: "cleanDetail"
            width: parent.width
            text: section.row.cleanDetail
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(13)
            color: Theme.textSecondary
        }
    }
}
