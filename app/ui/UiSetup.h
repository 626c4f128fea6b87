#pragma once

class QQmlEngine;

namespace sorvane {

// Everything a QML engine needs before it loads the app's views: the bundled fonts as
// the application font, the Basic controls style, and the symbol images. The
// executable, the QML tests, the screenshots and the benchmark all call it.
void setUpEngine(QQmlEngine& engine);

// Loads the bundled fonts once and makes Noto Sans the application font.
void loadFonts();

} // namespace sorvane
