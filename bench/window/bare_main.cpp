// The reference for the start-up time: an empty QWidget window of the size and place the
// program's window has when it first shows, under the same environment settings.
//
//   murrowen-bare-window [--text-box]
//
// With --text-box the window holds a borderless text box where the program has its search
// box: what any window that shows an editable line at once pays for fonts and text layout.
#include <QApplication>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    const bool textBox = argc > 1 && std::strcmp(argv[1], "--text-box") == 0;
    QApplication app(argc, argv);
    QWidget w;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    w.setGeometry((area.width() - 632) / 2, (area.height() - 428) / 2, 632, 428);
    if (textBox) {
        auto* box = new QTextEdit(&w);
        box->setFrameShape(QFrame::NoFrame);
        box->setAcceptRichText(false);
        box->setGeometry(0, 62, 632, 45);
    }
    w.show();
    return app.exec();
}
