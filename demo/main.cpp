// pixavo: the demo window that exercises the library.
//   pixavo [--library PATH]   PATH instead of the library next to the program or on the
//                             loader's search path
#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>

#include "pixavo_window.h"
#include "result_presenter.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ResultPresenter::applicationTitle());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo window of the Tavex library"));
    parser.addHelpOption();
    const QCommandLineOption library(QStringLiteral("library"), QStringLiteral("Load the library from PATH."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption cardIp(QStringLiteral("card-ip"), QStringLiteral("Start with this card IP."),
                                    QStringLiteral("IP"));
    const QCommandLineOption comPort(QStringLiteral("com-port"), QStringLiteral("Start with this COM port number."),
                                     QStringLiteral("N"));
    parser.addOptions({library, cardIp, comPort});
    parser.process(app);

    PixavoWindow window(parser.value(library));
    if (parser.isSet(cardIp)) window.findChild<QLineEdit*>(QStringLiteral("lbEditCardIP"))->setText(parser.value(cardIp));
    if (parser.isSet(comPort)) window.findChild<QLineEdit*>(QStringLiteral("lbEditComPort"))->setText(parser.value(comPort));
    window.show();
    window.centre();
    return QApplication::exec();
}
