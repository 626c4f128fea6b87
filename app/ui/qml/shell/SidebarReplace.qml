import QtQuick
import Sorvane.App

// How a sidebar section comes to a new place: rather than glide across the sections that
// make room for it, it waits unseen in its place while they move, then fades in.
Transition {
    id: replace
    readonly property int glide: Motion.reduced ? 0 : 200
    // The list leaves an item where it was going while the item was under way, even if
    // the rows above it grew or shrank meanwhile: once done, it is placed again.
    signal ended()
    onRunningChanged: if (!running) ended()
    SequentialAnimation {
        PropertyAction { property: "opacity"; value: 0 }
        PropertyAction { properties: "x,y" }
        PauseAnimation { duration: replace.glide }
        NumberAnimation { property: "opacity"; to: 1; duration: replace.glide * 0.75; easing.type: Easing.OutCubic }
    }
}
