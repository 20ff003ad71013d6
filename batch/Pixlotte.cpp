// Pixlotte, the batch image resizer. With arguments it converts without a
// window (and needs no display); without, it opens its window, once per user.
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTranslator>
#include <iostream>

#include "batch/PixlotteRun.h"
#include "batch/ui/uMainForm.h"
#include "common/appUtil.h"
#include "desktop/ui/UserInteraction.h"

namespace {

// One window per user: a second start hands over to the first. The socket lives
// in a folder only this user can enter; without one, every start has its window.
QString InstanceName() {
  std::string error;
  return QString::fromStdString(kav::PixlotteInstanceSocket(error).string());
}

bool HandedToRunningInstance() {
  if (InstanceName().isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(InstanceName());
  if (!socket.waitForConnected(500)) return false;
  socket.write("raise\n");
  socket.waitForBytesWritten(500);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (kav::AnswerVersion(argc, argv, "pixlotte")) return 0;
  if (argc > 1) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return kav::PixlotteCommandLine(args, std::cout, std::cerr);
  }
  QApplication app(argc, argv);
  QTranslator toolkitTexts;
  if (toolkitTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&toolkitTexts);
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans CJK JP")});
  font.setPointSize(9);
  QApplication::setFont(font);
  if (!QFile::exists(QString::fromStdString((kav::GetExeDir() / "kavelin").string()))) {
    kav::UserInteraction().Message(nullptr,
                                   QStringLiteral("Kavelinがインストールされていません\nアプリケーションを終了します"),
                                   QStringLiteral("画像ファイル一括変換"), QMessageBox::Critical, QMessageBox::Ok);
    return 1;
  }
  if (HandedToRunningInstance()) return 0;
  QApplication::setApplicationDisplayName(QStringLiteral("画像ファイル一括変換"));
  kav::TfrmMainPixlotte window;
  QLocalServer server;
  if (!InstanceName().isEmpty()) QLocalServer::removeServer(InstanceName());  // a name left by a crashed run
  server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!InstanceName().isEmpty() && server.listen(InstanceName())) {
    QObject::connect(&server, &QLocalServer::newConnection, &window, [&] {
      while (QLocalSocket* peer = server.nextPendingConnection()) {
        peer->deleteLater();
        if (window.isMinimized()) window.showNormal();
        window.show();
        window.raise();
        window.activateWindow();
      }
    });
  }
  window.show();
  return QApplication::exec();
}
