// pixavo: the demo window that exercises the library.
//   pixavo [--library PATH] [--card-ip IP] [--server-port N] [--com-port N]
//          [--map-com N=DEVICE]... [--picture PATH]...
#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTextStream>

#include "pixavo_window.h"
#include "result_presenter.h"
#include "tavex.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ResultPresenter::applicationTitle());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo window of the Tavex library"));
    parser.addHelpOption();
    const QCommandLineOption library(QStringLiteral("library"),
                                     QStringLiteral("Load the library from PATH instead of by its plain name."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption cardIp(QStringLiteral("card-ip"), QStringLiteral("Start with this card IP."),
                                    QStringLiteral("IP"));
    const QCommandLineOption serverPort(QStringLiteral("server-port"),
                                        QStringLiteral("Start with this local port for the card server."),
                                        QStringLiteral("N"));
    const QCommandLineOption comPort(QStringLiteral("com-port"), QStringLiteral("Start with this COM port number."),
                                     QStringLiteral("N"));
    const QCommandLineOption mapCom(QStringLiteral("map-com"),
                                    QStringLiteral("Make COM<N> the serial device DEVICE (the library's MapComPort)."),
                                    QStringLiteral("N=DEVICE"));
    const QCommandLineOption picture(QStringLiteral("picture"),
                                     QStringLiteral("Fill the next picture field of the image-group tab."),
                                     QStringLiteral("PATH"));
    parser.addOptions({library, cardIp, serverPort, comPort, mapCom, picture});
    parser.process(app);

    PixavoWindow window(parser.value(library));
    const auto setField = [&](const char* name, const QCommandLineOption& option) {
        if (parser.isSet(option)) window.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(parser.value(option));
    };
    setField("lbEditCardIP", cardIp);
    setField("lbEditServerPort", serverPort);
    setField("lbEditComPort", comPort);
    const QStringList pictures = parser.values(picture);
    for (int i = 0; i < pictures.size() && i < 3; ++i) {
        window.findChild<QLineEdit*>(QStringLiteral("edtPicture%1").arg(i + 1))->setText(pictures[i]);
    }
    // Mappings live in the library, which stays loaded until the program ends.
    const auto map = reinterpret_cast<decltype(&::MapComPort)>(window.binding().resolve("MapComPort"));
    for (const QString& m : parser.values(mapCom)) {
        const auto eq = m.indexOf(QLatin1Char('='));
        int port = 0;
        if (eq < 1 || !ParseDecimal(m.left(eq), port) || !map || map(port, m.mid(eq + 1).toLocal8Bit().constData()) != 0) {
            QTextStream(stderr) << "pixavo: cannot map " << m << "\n";
        }
    }
    window.show();
    window.centre();
    return QApplication::exec();
}
