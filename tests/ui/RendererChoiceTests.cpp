// Which renderer the app's windows get: Qt Quick's software renderer where no graphics
// device is usable (or OpenGL is known to run on the CPU), the default otherwise, and
// whatever the user chose through Qt's own variables.

#include "UiSetup.h"

#include "support/TestSupport.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace sorvane;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(RendererChoice, SoftwareWhereNoGraphicsDeviceIsUsable) {
    const test::TempDir devices;
    const std::string dri = (devices.path() / "dri").string();
    std::filesystem::create_directory(dri);
    std::ofstream(dri + "/card0");
    const std::string missing = (devices.path() / "none").string();

    const ScopedVariable noQuickBackend("QT_QUICK_BACKEND", nullptr);
    const ScopedVariable noLegacyBackend("QMLSCENE_DEVICE", nullptr);
    const ScopedVariable noRhiBackend("QSG_RHI_BACKEND", nullptr);
    const ScopedVariable noSoftwareGl("LIBGL_ALWAYS_SOFTWARE", nullptr);
    const QString software = QStringLiteral("software");
    const auto chosen = [](const std::string& directory) {
        QQuickWindow::setSceneGraphBackend(QString());
        chooseRenderer(directory.c_str());
        return QQuickWindow::sceneGraphBackend();
    };

    EXPECT_FALSE(hasRenderNode(missing.c_str()));
    EXPECT_FALSE(hasRenderNode(dri.c_str())) << "a display card alone is no render node";
    EXPECT_EQ(chosen(missing), software);
    EXPECT_EQ(chosen(dri), software);

    std::ofstream(dri + "/renderD128");
    EXPECT_TRUE(hasRenderNode(dri.c_str()));
    EXPECT_EQ(chosen(dri), QString());
    {
        const ScopedVariable softwareGl("LIBGL_ALWAYS_SOFTWARE", "1");
        EXPECT_EQ(chosen(dri), software);
    }
    {
        const ScopedVariable softwareGl("LIBGL_ALWAYS_SOFTWARE", "0");
        EXPECT_EQ(chosen(dri), QString());
    }
    for (const char* variable : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
        const ScopedVariable chosenByUser(variable, "opengl");
        EXPECT_EQ(chosen(missing), QString()) << variable;
    }

    // The rest of this suite draws with the software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
