import QtQuick
import Sorvane.App

// How a sidebar row or section glides to its new place when the order changes.
Transition {
    NumberAnimation {
        property: "y"
        duration: Motion.reduced ? 0 : 200
        easing.type: Easing.OutCubic
    }
}
