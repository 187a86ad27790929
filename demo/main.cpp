// SPDX-License-Identifier: Apache-2.0
// pixavo: the demo window that exercises the library.
//   pixavo [--library PATH] [--card-ip IP] [--server-port N] [--com-port N]
//          [--map-com N=DEVICE]... [--picture PATH]... [--all-tabs]
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLineEdit>
#include <QTextStream>

#include "data_folder.h"
#include "pixavo_window.h"
#include "qt_chinese.h"
#include "tavex.h"

namespace {

// One set of option objects serves both parsers in main and the later look-ups, so a name is
// spelled once. main uses them first to answer --help without a window system, then to parse in
// earnest, then to fill the window's fields after it is built. The options map-com and picture may
// be repeated and are read with values(); the others are read with value() or isSet().
struct Options {
    QCommandLineOption library{QStringLiteral("library"),
                               QStringLiteral("Load the library from PATH instead of by its plain name."),
                               QStringLiteral("PATH")};
    QCommandLineOption cardIp{QStringLiteral("card-ip"), QStringLiteral("Start with this card IP."),
                              QStringLiteral("IP")};
    QCommandLineOption serverPort{QStringLiteral("server-port"),
                                  QStringLiteral("Start with this local port for the card server."),
                                  QStringLiteral("N")};
    QCommandLineOption comPort{QStringLiteral("com-port"), QStringLiteral("Start with this COM port number."),
                               QStringLiteral("N")};
    QCommandLineOption mapCom{QStringLiteral("map-com"),
                              QStringLiteral("Make COM<N> the serial device DEVICE (the library's MapComPort)."),
                              QStringLiteral("N=DEVICE")};
    QCommandLineOption picture{QStringLiteral("picture"),
                               QStringLiteral("Fill the next picture field of the image-group tab."),
                               QStringLiteral("PATH")};
    QCommandLineOption allTabs{QStringLiteral("all-tabs"),
                               QStringLiteral("Also show the hidden tabs, the hidden controls and a tab for the "
                                              "calling-service family, to try every function of the library.")};

    // Must run before a parser parses. Both parsers go through here, so the early --help lists the
    // same options as the later one.
    void addTo(QCommandLineParser& parser) const {
        parser.setApplicationDescription(QStringLiteral("Demo window of the Tavex library"));
        parser.addHelpOption();
        parser.addOptions({library, cardIp, serverPort, comPort, mapCom, picture, allTabs});
    }
};

}  // namespace

int main(int argc, char** argv) {
    const Options options;
    {
        // --help is answered before any window system is needed; Qt's own options
        // (-platform ...) are only known once the QApplication exists.
        QCoreApplication console(argc, argv);
        SetApplicationIdentity();
        QCommandLineParser parser;
        options.addTo(parser);
        // parse() merely returns false on an option it doesn't know, where process() would end the
        // program. Here -platform and the like are still unknown and must pass.
        parser.parse(QCoreApplication::arguments());
        // showHelp() exits the process, so nothing after it runs.
        if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) parser.showHelp(0);
    }

    // Only one application object may exist at a time; the block above has destroyed the console
    // one by now.
    QApplication app(argc, argv);
    SetApplicationIdentity();
    RememberStartFolder();
    InstallQtChinese(app);
    QCommandLineParser parser;
    options.addTo(parser);
    // QApplication has taken its own options out of the arguments, so what is still unknown here
    // is a real mistake and process() exits with a message.
    parser.process(app);

    PixavoWindow window(parser.value(options.library), parser.isSet(options.allTabs));
    // Runs after the window's constructor has restored the remembered values, so an option given
    // on the command line wins and one left out changes nothing. The name must be the object name
    // of a line edit in the window.
    const auto setField = [&](const char* name, const QCommandLineOption& option) {
        if (parser.isSet(option))
            window.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(parser.value(option));
    };
    setField("lbEditCardIP", options.cardIp);
    setField("lbEditServerPort", options.serverPort);
    setField("lbEditComPort", options.comPort);
    const QStringList pictures = parser.values(options.picture);
    // There are three fields to fill, edtPicture1 to edtPicture3; further --picture options are
    // ignored.
    for (int i = 0; i < pictures.size() && i < 3; ++i) {
        window.findChild<QLineEdit*>(QStringLiteral("edtPicture%1").arg(i + 1))->setText(pictures[i]);
    }
    // Mappings live in the library, which stays loaded until the program ends. A relative
    // device is taken from where the program started: the calling-service family runs
    // in the user's data folder.
    for (const QString& m : parser.values(options.mapCom)) {
        // Splits at the first "=", so a device path may contain another. "3=/dev/ttyS0" gives eq =
        // 1, port 3 and the device from position 2. No "=" gives -1 and a leading one gives 0;
        // both fail the eq < 1 test before anything is parsed or mapped. A bad mapping is reported
        // and the loop goes on to the next.
        const auto eq = m.indexOf(QLatin1Char('='));
        int port = 0;
        if (eq < 1 || !ParseDecimal(m.left(eq), port) ||
            !window.mapComPort(port, QFileInfo(m.mid(eq + 1)).absoluteFilePath())) {
            QTextStream(stderr) << "pixavo: cannot map " << m << "\n";
        }
    }
    window.show();
    // After show(), because centre() measures the window with its frame, which isn't known before
    // the window is shown.
    window.centre();
    return QApplication::exec();
}
