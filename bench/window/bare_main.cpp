// The reference for the start-up time: an empty QWidget window of the size and place the
// program's window has when it first shows, under the same environment settings.
#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QWidget w;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    w.setGeometry((area.width() - 632) / 2, (area.height() - 428) / 2, 632, 428);
    w.show();
    return app.exec();
}
