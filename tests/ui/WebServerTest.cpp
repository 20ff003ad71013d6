#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "editor/ui/LocalWebServer.h"

using namespace kav;

class WebServerTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  TLocalWebServer server_;
  QString prefix_;

  static void Write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // One raw request, as a browser or an attacker would send it; the whole answer.
  // The server answers on this thread, so the wait runs the event loop.
  QByteArray Ask(const QByteArray& requestLine, const QByteArray& host = {}) {
    QTcpSocket socket;
    QByteArray answer;
    const QByteArray hostHeader = host.isNull() ? "127.0.0.1:" + QByteArray::number(server_.Port()) : host;
    QEventLoop loop;
    connect(&socket, &QTcpSocket::connected, [&] {
      socket.write(requestLine + "\r\nHost: " + hostHeader + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    // Whole once the headers and as many bytes as they announce have come.
    connect(&socket, &QTcpSocket::readyRead, [&] {
      answer += socket.readAll();
      const qsizetype end = answer.indexOf("\r\n\r\n");
      if (end < 0) return;
      const QByteArray lower = answer.left(end).toLower();
      const qsizetype at = lower.indexOf("content-length:");
      const qsizetype length = at < 0 ? 0 : lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
      if (requestLine.startsWith("HEAD") || answer.size() - end - 4 >= length) loop.quit();
    });
    connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    socket.connectToHost("127.0.0.1", server_.Port());
    loop.exec();
    return answer + socket.readAll();
  }

 private slots:
  void initTestCase() {
    QDir root(dir_.path());
    QVERIFY(root.mkpath("site/img"));
    Write(dir_.path() + "/site/kavzoom.html", "<p>page</p>");
    Write(dir_.path() + "/site/img/a b.jpg", "JPEG");
    Write(dir_.path() + "/secret.txt", "outside");
    QVERIFY(QFile::link(dir_.path() + "/secret.txt", dir_.path() + "/site/link.txt"));
    const QUrl url = server_.Publish(dir_.path() + "/site", "kavzoom.html");
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(url.port(), int(server_.Port()));
    prefix_ = url.path().section('/', 1, 1);
    QCOMPARE(prefix_.size(), 32);  // 128 random bits
    // The same folder keeps its address; another gets its own prefix.
    QCOMPARE(server_.Publish(dir_.path() + "/site", "kavzoom.html"), url);
    QVERIFY(server_.Publish(dir_.path(), "x").path().section('/', 1, 1) != prefix_);
  }

  void servesTheFolderReadOnly() {
    const QByteArray p = "/" + prefix_.toLatin1();
    const QByteArray page = Ask("GET " + p + "/kavzoom.html HTTP/1.1");
    QVERIFY2(page.startsWith("HTTP/1.1 200"), page.constData());
    QVERIFY(page.contains("text/html"));
    QVERIFY(page.endsWith("<p>page</p>"));
    QVERIFY(Ask("GET " + p + "/img/a%20b.jpg HTTP/1.1").endsWith("\r\n\r\nJPEG"));
    const QByteArray head = Ask("HEAD " + p + "/kavzoom.html HTTP/1.1");
    QVERIFY2(head.startsWith("HTTP/1.1 200") && head.contains("Content-Length: 11") && !head.contains("<p>"),
             head.constData());
  }

  void refusesEverythingElse_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("status");
    const QByteArray p = "/" + prefix_.toLatin1();
    const QByteArray me = "127.0.0.1:" + QByteArray::number(server_.Port());
    QTest::newRow("dot-dot") << "GET " + p + "/../secret.txt HTTP/1.1" << me << QByteArray("404");
    QTest::newRow("encoded dot-dot") << "GET " + p + "/%2e%2e/secret.txt HTTP/1.1" << me << QByteArray("404");
    QTest::newRow("encoded slash") << "GET " + p + "/img%2f..%2f..%2fsecret.txt HTTP/1.1" << me << QByteArray("404");
    QTest::newRow("absolute path") << "GET " + p + "//etc/passwd HTTP/1.1" << me << QByteArray("404");
    QTest::newRow("outside any prefix") << QByteArray("GET /etc/passwd HTTP/1.1") << me << QByteArray("404");
    QTest::newRow("unknown prefix") << QByteArray("GET /0123456789abcdef0123456789abcdef/kavzoom.html HTTP/1.1") << me
                                    << QByteArray("404");
    QTest::newRow("folder listing") << "GET " + p + "/ HTTP/1.1" << me << QByteArray("404");
    QTest::newRow("subfolder listing") << "GET " + p + "/img HTTP/1.1" << me << QByteArray("404");
    QTest::newRow("link out of the folder") << "GET " + p + "/link.txt HTTP/1.1" << me << QByteArray("404");
    QTest::newRow("another host") << "GET " + p + "/kavzoom.html HTTP/1.1" << QByteArray("evil.example:80") << QByteArray("403");
    QTest::newRow("rebound name") << "GET " + p + "/kavzoom.html HTTP/1.1"
                                  << "rebind.example:" + QByteArray::number(server_.Port()) << QByteArray("403");
    QTest::newRow("no host") << "GET " + p + "/kavzoom.html HTTP/1.1" << QByteArray("") << QByteArray("403");
    QTest::newRow("POST") << "POST " + p + "/kavzoom.html HTTP/1.1" << me << QByteArray("405");
    QTest::newRow("PUT") << "PUT " + p + "/new.html HTTP/1.1" << me << QByteArray("405");
    QTest::newRow("DELETE") << "DELETE " + p + "/kavzoom.html HTTP/1.1" << me << QByteArray("405");
  }

  void refusesEverythingElse() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, status);
    const QByteArray answer = Ask(request, host);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status), answer.constData());
    QVERIFY(!answer.contains("outside") && !answer.contains("root:"));
    QVERIFY(QFile::exists(dir_.path() + "/site/kavzoom.html"));
  }
};

QTEST_GUILESS_MAIN(WebServerTest)
#include "WebServerTest.moc"
