pragma Singleton
import QtQuick
import Sorvane.App

// The colours of every screen, light and dark, and the type sizes. Nothing else in the
// views names a colour. The desktop's colour scheme is followed live.
QtObject {
    id: theme

    readonly property bool dark: ColorScheme.dark

    function pick(darkValue, lightValue) { return dark ? darkValue : lightValue }
    function alpha(hex, opacity) {
        const c = Qt.color(hex)
        return Qt.rgba(c.r, c.g, c.b, opacity)
    }

    readonly property color background: pick("#121214", "#F6F5F1")
    readonly property color card: pick("#1A1A1E", "#FFFFFF")
    readonly property color fill: pick("#26262B", "#ECEBE6")
    readonly property color segmentSelected: pick("#3A3A41", "#FFFFFF")
    readonly property color textPrimary: pick("#EFEEE9", "#1D1C19")
    readonly property color textSecondary: pick("#AAA9A3", "#58564F")
    readonly property color textTertiary: pick("#8A8983", "#6E6C65")
    readonly property color accent: pick("#E8B155", "#E3A646")
    // Text and symbols on the accent colour (a property may not be called "on…" in QML).
    readonly property color textOnAccent: "#1D1608"
    readonly property color accentText: pick("#F0BF6A", "#8A5A0C")
    readonly property color accentSoft: pick(alpha("#E8B155", 0.09), alpha("#D99A33", 0.11))
    readonly property color accentLine: pick(alpha("#E8B155", 0.32), alpha("#B07614", 0.34))
    // The keyboard focus: plainly visible on the background, on cards and on the accent.
    readonly property color focusRing: pick("#F0BF6A", "#8A5A0C")
    readonly property color selectionFill: pick(alpha("#E8B155", 0.14), alpha("#D99A33", 0.20))
    readonly property color rowSelected: pick(alpha("#E8B155", 0.06), alpha("#D99A33", 0.08))
    readonly property color border: pick(alpha("#FFFFFF", 0.07), alpha("#1E190A", 0.08))
    readonly property color borderStrong: pick(alpha("#FFFFFF", 0.13), alpha("#1E190A", 0.15))
    readonly property color outline: pick(alpha("#FFFFFF", 0.20), alpha("#000000", 0.22))
    readonly property color checkboxBorder: pick(alpha("#FFFFFF", 0.25), alpha("#000000", 0.28))
    readonly property color reportOnlyTint: pick(alpha("#FFFFFF", 0.07), alpha("#000000", 0.06))
    readonly property color diskUsed: pick("#36363D", "#D9D7CF")
    readonly property color diskFreeable: pick("#5B5141", "#EAD9B3")
    readonly property color danger: pick("#F39A91", "#AD3A32")
    readonly property color sediment: pick("#0E0E10", "#E4E2DB")
    readonly property color sand: pick("#A8977A", "#CDBB95")
    // The free part of the disk bar.
    readonly property color diskFree: alpha(textSecondary, 0.8)
    // Behind a modal dialog.
    readonly property color scrim: alpha("#000000", dark ? 0.45 : 0.25)
    // Behind the detail column while it switches.
    readonly property color switchingVeil: alpha(background, 0.6)
    // Under the chosen segment of the threshold segments.
    readonly property color segmentShadow: alpha("#000000", 0.18)
    // No colour at all: an unfilled shape or an invisible outline.
    readonly property color transparent: "transparent"

    // The design's springs (response 0.5 s and 0.35 s, damping near critical) as ease-out
    // curves of about their settling time, for NumberAnimation and ColorAnimation.
    readonly property int spring: 450
    // The height of the detail column's toolbar, from whose foot the clean sheet hangs.
    readonly property int toolbarHeight: 56
    readonly property int quickSpring: 300

    // Risk colours by the risk's raw value: "safe", "review", "careful".
    function riskTint(risk) {
        switch (risk) {
        case "safe": return pick(alpha("#86D4A4", 0.12), alpha("#2B7148", 0.10))
        case "review": return pick(alpha("#AAB7F5", 0.13), alpha("#3F50AD", 0.09))
        default: return pick(alpha("#F39A91", 0.10), alpha("#AD3A32", 0.07))
        }
    }
    function riskSymbol(risk) {
        switch (risk) {
        case "safe": return "checkmark"
        case "review": return "diamond.fill"
        default: return "exclamationmark.triangle.fill"
        }
    }
    function riskColor(risk) {
        switch (risk) {
        case "safe": return pick("#86D4A4", "#2B7148")
        case "review": return pick("#AAB7F5", "#3F50AD")
        default: return pick("#F39A91", "#AD3A32")
        }
    }

    // Age buckets 0…3 (Texts.ageBucket).
    readonly property var ageLabels: ["in use", "recent", "idle", "abandoned"]
    readonly property var ageSymbols: ["leaf", "clock", "hourglass", "moon"]
    function ageTint(bucket) {
        switch (bucket) {
        case 0: return pick(alpha("#FFFFFF", 0.06), alpha("#000000", 0.05))
        case 1: return pick(alpha("#AAB7F5", 0.10), alpha("#3F50AD", 0.08))
        case 2: return pick(alpha("#C99D55", 0.16), alpha("#C79342", 0.15))
        default: return pick(alpha("#F6C260", 0.22), alpha("#B47417", 0.20))
        }
    }
    function ageColor(bucket) {
        switch (bucket) {
        case 0: return pick("#CFCEC8", "#4A4843")
        case 1: return pick("#C3CBF3", "#3A478F")
        case 2: return pick("#E2B36A", "#7C5218")
        default: return pick("#F8CB75", "#663E00")
        }
    }

    // The four segments of a volume's disk bar: [{bytes, color}].
    function diskSegments(cleanable, matching, volumeTotal, volumeFree) {
        const bytes = Bars.diskSegmentBytes(cleanable, matching, volumeTotal, volumeFree)
        const colors = [diskUsed, diskFreeable, accent, diskFree]
        return bytes.map((b, i) => ({ bytes: b, color: colors[i] }))
    }

    // Type. Sizes in the design are points of a 72-per-inch grid drawn at 96 pixels per
    // inch, so a size s is s × 0.75 Qt points.
    readonly property string fontFamily: "Noto Sans"
    readonly property string monoFamily: "Noto Sans Mono"
    function pt(size) { return size * 0.75 }
}
