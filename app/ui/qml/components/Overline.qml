import QtQuick
import Sorvane.App

// A section's small heading, in capitals.
Text {
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(10.5)
    font.weight: Font.DemiBold
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.7
    color: Theme.textTertiary
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
