#pragma once

class QQmlEngine;

namespace sorvane {

// Everything a QML engine needs before it loads the app's views: the bundled fonts as
// the application font, the Basic controls style, and the symbol images. The
// executable, the QML tests, the screenshots and the benchmark all call it.
void setUpEngine(QQmlEngine& engine);

// Picks how windows draw; called before the first window exists. Without a graphics device
// this process may use, OpenGL would run on a CPU rasteriser that takes a quarter of a second
// to load and draws this interface no faster than Qt Quick's own software renderer, so that
// one is used. A renderer the user chose through Qt's environment variables stands.
void chooseRenderer(const char* devices = "/dev/dri");

// Whether `directory` (normally /dev/dri) holds a render node this process can open.
bool hasRenderNode(const char* directory = "/dev/dri");

// Loads the bundled fonts once and makes Noto Sans the application font.
void loadFonts();

} // namespace sorvane
