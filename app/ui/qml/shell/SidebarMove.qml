import QtQuick
import Sorvane.App

// How a sidebar row or section glides to its new place as others come, go or move past it.
Transition {
    // As for SidebarReplace.
    signal ended()
    onRunningChanged: if (!running) ended()
    NumberAnimation {
        property: "y"
        duration: Motion.reduced ? 0 : 200
        easing.type: Easing.OutCubic
    }
    // One whose fade in (SidebarReplace) was cut short by the next change still ends whole.
    NumberAnimation {
        property: "opacity"
        to: 1
        duration: Motion.reduced ? 0 : 200
    }
}
