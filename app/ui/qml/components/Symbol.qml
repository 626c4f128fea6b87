import QtQuick
import Sorvane.App

// One named symbol ("clock", "chevron.right", …) drawn `size` points square in `color`.
Image {
    id: symbol
    property string name
    property color color: Theme.textPrimary
    property real size: 13
    property int weight: Font.Normal

    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size), Math.ceil(size))
    source: name.length > 0 ? Symbols.source(name, color, weight) : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
    asynchronous: false
    Accessible.ignored: true
}
