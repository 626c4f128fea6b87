pragma Singleton
import QtQuick

// Where a symbol's image comes from: the app's symbol provider draws each named symbol
// in any colour and weight (see SymbolProvider for the table of names).
QtObject {
    function source(name, color, weight) {
        const c = Qt.color(color)
        const hex = (Math.round(c.a * 255) < 255
                     ? ("0" + Math.round(c.a * 255).toString(16)).slice(-2) : "")
                  + ("0" + Math.round(c.r * 255).toString(16)).slice(-2)
                  + ("0" + Math.round(c.g * 255).toString(16)).slice(-2)
                  + ("0" + Math.round(c.b * 255).toString(16)).slice(-2)
        return "image://symbol/" + name + "?color=" + hex + "&weight=" + (weight || 400)
    }
}
