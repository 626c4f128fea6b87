import QtQuick
import QtTest
import Sorvane.App
import Sorvane.Testing

// The update check in the main window: "Check for Updates…" exists only when the app is
// configured for it, right after "About Sorvane" (and before "Preferences…"), is disabled
// while a check runs, and its dialog follows the check from "Checking for updates…" to
// what the feed said.
Item {
    id: root
    width: 400
    height: 300

    TestCase {
        name: "Updates"
        when: windowShown

        function mainWindow(configured) {
            const component = Qt.createComponent("qrc:/qt/qml/Sorvane/App/Main.qml")
            verify(component.status === Component.Ready, component.errorString())
            const window = createTemporaryObject(component, root, {
                model: Fixture.model({ categories: [], findings: [] }),
                updater: Updates.updater(configured, "0.2.1")
            })
            verify(window)
            return window
        }
        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found, "no item named " + name)
            return found
        }
        function names(menu) {
            const result = []
            for (let i = 0; i < menu.count; ++i)
                result.push(menu.itemAt(i).objectName || menu.itemAt(i).text || "separator")
            return result
        }

        function test_theItemExistsOnlyWhenConfigured() {
            const plain = mainWindow(false)
            compare(plain.updater.isConfigured, false)
            compare(plain.updater.canCheckForUpdates, false)
            compare(names(child(plain.menuBar, "appMenu")),
                    ["aboutItem", "preferencesItem", "separator", "Quit Sorvane"])
            compare(findChild(plain.menuBar, "checkForUpdatesItem"), null)

            const configured = mainWindow(true)
            compare(names(child(configured.menuBar, "appMenu")),
                    ["aboutItem", "checkForUpdatesItem", "preferencesItem", "separator",
                     "Quit Sorvane"])
            const item = child(configured.menuBar, "checkForUpdatesItem")
            compare(item.text, "Check for Updates…")
            verify(item.enabled)
        }

        function test_theItemIsDisabledWhileACheckRuns() {
            const window = mainWindow(true)
            const item = child(window.menuBar, "checkForUpdatesItem")
            const dialog = child(window, "updateDialog")
            Updates.hold()
            item.triggered()
            tryCompare(dialog, "opened", true, Fixture.workerDeadline)
            compare(window.updater.canCheckForUpdates, false)
            compare(item.enabled, false)
            compare(child(dialog, "updateTitle").text, "Checking for updates…")
            compare(child(dialog, "updateDownload").visible, false)

            Updates.serveRelease("1.4.0", "Faster scans.")
            Updates.answerHeld()
            tryCompare(item, "enabled", true, Fixture.workerDeadline)
            compare(child(dialog, "updateTitle").text, "Sorvane 1.4.0 is available")
            compare(child(dialog, "updateMessage").text, "You have version 0.2.1.")
            verify(child(dialog, "updateNotes").visible)
            verify(child(dialog, "updateDownload").visible)
            compare(child(dialog, "updateClose").text, "Later")
            mouseClick(child(dialog, "updateClose"))
            tryCompare(dialog, "visible", false, Fixture.workerDeadline)

            // Checking again from the menu: the same version is the newest.
            Updates.serveRelease("0.2.1")
            item.triggered()
            tryCompare(item, "enabled", true, Fixture.workerDeadline)
            verify(dialog.opened)
            compare(child(dialog, "updateTitle").text, "You’re up to date")
            compare(child(dialog, "updateMessage").text, "Sorvane 0.2.1 is the newest version.")
            compare(child(dialog, "updateNotes").visible, false)
            compare(child(dialog, "updateDownload").visible, false)
            compare(child(dialog, "updateClose").text, "OK")
        }
    }
}
