import QtQuick
import Sorvane.App

// A labelled row of the details' location section: an overline, then what is declared
// inside it.
Column {
    property string label

    spacing: 4

    Overline { text: parent.label }
}
