#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "Waits.h"
#include "editor/export/ui/LocalWebServer.h"

using namespace kav;

class WebServerTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  TLocalWebServer server_;
  QString prefix_;
  QUrl url_;
  QByteArray cookie_;  // what the browser got for the one-time key

  static void Write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // Publishes the site again, as a new preview does, and trades the new key for
  // the new cookie, as the browser opened on it would.
  void PublishAndTrade(const QStringList& files) {
    const QUrl url = server_.Publish(dir_.path() + "/site", "kavzoom.html", files);
    QVERIFY(url.isValid());
    const QByteArray answer =
        Ask("GET " + url.path(QUrl::FullyEncoded).toLatin1() + "?" + url.query().toLatin1() + " HTTP/1.1", {}, "");
    const qsizetype at = answer.indexOf("Set-Cookie: ");
    QVERIFY2(at > 0, answer.constData());
    const QByteArray line = answer.mid(at + 12, answer.indexOf("\r\n", at) - at - 12);
    cookie_ = line.left(line.indexOf(';'));
  }

  // Runs a client in Python beside the server (which answers on this thread
  // meanwhile) and gives what it printed.
  QByteArray Client(const QString& code) {
    QProcess python;
    python.start("python3", {"-c", code, QString::number(server_.Port()), "/" + prefix_ + "/kavzoom.html",
                             QString::fromLatin1(cookie_)});
    if (!QTest::qWaitFor([&] { return python.state() == QProcess::NotRunning; }, kav::test::kEventCapMs))
      return "the client never ended";
    return python.readAllStandardOutput() + python.readAllStandardError();
  }

  // One raw request, as a browser or an attacker would send it; the whole answer.
  // The server answers on this thread, so the wait runs the event loop.
  QByteArray Ask(const QByteArray& requestLine, const QByteArray& host = {}, const QByteArray& cookie = "mine") {
    QTcpSocket socket;
    QByteArray answer;
    const QByteArray hostHeader = host.isNull() ? "127.0.0.1:" + QByteArray::number(server_.Port()) : host;
    const QByteArray cookieHeader = cookie == "mine" ? cookie_ : cookie;
    QEventLoop loop;
    connect(&socket, &QTcpSocket::connected, [&] {
      socket.write(requestLine + "\r\nHost: " + hostHeader +
                   (cookieHeader.isEmpty() ? QByteArray() : "\r\nCookie: " + cookieHeader) +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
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
    QTimer::singleShot(kav::test::kEventCapMs, &loop, &QEventLoop::quit);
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
    Write(dir_.path() + "/site/.env", "a secret beside the page");
    Write(dir_.path() + "/site/notes.txt", "not part of the page set");
    const QStringList pageSet{"kavzoom.html", "img/a b.jpg", "link.txt", ".env"};
    const QUrl first = server_.Publish(dir_.path() + "/site", "kavzoom.html", pageSet);
    QCOMPARE(first.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(first.port(), int(server_.Port()));
    prefix_ = first.path().section('/', 1, 1);
    QCOMPARE(prefix_.size(), 32);  // 128 random bits
    // The same folder keeps its address, with a new one-time key; another gets its own prefix.
    url_ = server_.Publish(dir_.path() + "/site", "kavzoom.html", pageSet);
    QCOMPARE(url_.path(), first.path());
    QVERIFY(url_.query() != first.query());
    QVERIFY(server_.Publish(dir_.path(), "x").path().section('/', 1, 1) != prefix_);
  }

  // The browser trades the address's one-time key for a cookie of this folder; the key works once.
  void theOneTimeKeyBecomesTheCookie() {
    const QByteArray request = "GET " + url_.path(QUrl::FullyEncoded).toLatin1() + "?" + url_.query().toLatin1() + " HTTP/1.1";
    const QByteArray answer = Ask(request, {}, "");
    QVERIFY2(answer.startsWith("HTTP/1.1 303"), answer.constData());
    QVERIFY(answer.contains("Location: /" + prefix_.toLatin1() + "/kavzoom.html"));
    const qsizetype at = answer.indexOf("Set-Cookie: ");
    QVERIFY(at > 0);
    const QByteArray line = answer.mid(at + 12, answer.indexOf("\r\n", at) - at - 12);
    QVERIFY(line.contains("Path=/" + prefix_.toLatin1() + "/") && line.contains("HttpOnly"));
    cookie_ = line.left(line.indexOf(';'));
    QVERIFY(Ask(request, {}, "").startsWith("HTTP/1.1 403"));  // used up: another user's replay gets nothing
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
    // Only the page set's own files, never a dot-file, whoever asks.
    QTest::newRow("dot-file") << "GET " + p + "/.env HTTP/1.1" << me << QByteArray("404");
    QTest::newRow("not of the page set") << "GET " + p + "/notes.txt HTTP/1.1" << me << QByteArray("404");
  }

  void refusesEverythingElse() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, status);
    const QByteArray answer = Ask(request, host);
    QVERIFY(!answer.contains("a secret") && !answer.contains("not part of"));
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status), answer.constData());
    QVERIFY(!answer.contains("outside") && !answer.contains("root:"));
    QVERIFY(QFile::exists(dir_.path() + "/site/kavzoom.html"));
  }

  // Sends raw bytes and collects the answer until the server closes or `ms` pass.
  QByteArray Raw(const QByteArray& bytes, bool* closed = nullptr) {
    QTcpSocket socket;
    QByteArray answer;
    QEventLoop loop;
    bool ended = false;
    connect(&socket, &QTcpSocket::connected, [&] { socket.write(bytes); });
    connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    connect(&socket, &QTcpSocket::disconnected, [&] {
      ended = true;
      loop.quit();
    });
    QTimer::singleShot(kav::test::kEventCapMs, &loop, &QEventLoop::quit);
    socket.connectToHost("127.0.0.1", server_.Port());
    loop.exec();
    if (closed) *closed = ended;
    return answer + socket.readAll();
  }

  // Bounded: an endless head, a body, silence and a crowd are all cut short.
  void limitsHold() {
    const QByteArray me = "127.0.0.1:" + QByteArray::number(server_.Port());
    bool closed = false;
    const QByteArray endless = Raw("GET /" + prefix_.toLatin1() + "/kavzoom.html HTTP/1.1\r\nX: " + QByteArray(1 << 20, 'a'),
                                   &closed);
    QVERIFY2(endless.startsWith("HTTP/1.1 431") && closed, endless.left(80).constData());
    // A body is refused at once: the 100 MB it announces are never waited for.
    const QByteArray body = Raw("GET /" + prefix_.toLatin1() + "/kavzoom.html HTTP/1.1\r\nHost: " + me + "\r\nCookie: " +
                                cookie_ + "\r\nContent-Length: 100000000\r\n\r\n");
    QVERIFY2(body.startsWith("HTTP/1.1 413"), body.constData());
    // Silence is dropped after the idle time: closed by the server, far sooner
    // than the 10 s it would take without the shortened limit.
    server_.SetIdleTimeout(300);
    QElapsedTimer clock;
    clock.start();
    Raw("", &closed);
    QVERIFY(closed && clock.elapsed() < 9000);
    // More connections than the limit: the extra ones are closed at once.
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < TLocalWebServer::MaxConnections + 8; ++i) {
      crowd.push_back(std::make_unique<QTcpSocket>());
      crowd.back()->connectToHost("127.0.0.1", server_.Port());
    }
    KAV_TRY_VERIFY(std::count_if(crowd.begin(), crowd.end(), [](const auto& c) {
                  return c->state() == QAbstractSocket::UnconnectedState;
                }) >= 8);
    crowd.clear();
    KAV_TRY_COMPARE(server_.OpenConnections(), 0);  // the idle ones go too
    server_.SetIdleTimeout(10000);
    QVERIFY(Ask("GET /" + prefix_.toLatin1() + "/kavzoom.html HTTP/1.1").startsWith("HTTP/1.1 200"));
  }

  // A folder swapped for a link out of it, or a file for a pipe, while requests
  // come: never a byte from outside, never a request left hanging.
  void swapsWhileServingChangeNothing() {
    QDir root(dir_.path());
    QVERIFY(root.mkpath("site/real") && root.mkpath("elsewhere"));
    Write(dir_.path() + "/site/real/f.txt", "inside");
    Write(dir_.path() + "/elsewhere/f.txt", "outside");
    Write(dir_.path() + "/site/file.swf", "movie");
    PublishAndTrade({"kavzoom.html", "img/a b.jpg", "link.txt", ".env", "real/f.txt", "file.swf"});
    const std::filesystem::path site = (dir_.path() + "/site").toStdString();
    const std::filesystem::path elsewhere = (dir_.path() + "/elsewhere").toStdString();
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      std::error_code ec;
      while (!stop) {
        std::filesystem::rename(site / "real", site / "kept", ec);
        std::filesystem::create_directory_symlink(elsewhere, site / "real", ec);
        std::filesystem::remove(site / "real", ec);
        std::filesystem::rename(site / "kept", site / "real", ec);
        std::filesystem::rename(site / "file.swf", site / "held.swf", ec);
        ::mkfifo((site / "file.swf").c_str(), 0600);
        std::filesystem::remove(site / "file.swf", ec);
        std::filesystem::rename(site / "held.swf", site / "file.swf", ec);
      }
    });
    // A fixed number of rounds: how many fit in a second depends on the machine.
    for (int round = 0; round < 40; ++round) {
      const QByteArray a = Ask("GET /" + prefix_.toLatin1() + "/real/f.txt HTTP/1.1");
      const QByteArray b = Ask("GET /" + prefix_.toLatin1() + "/file.swf HTTP/1.1");
      QVERIFY(!a.contains("outside"));
      QVERIFY2(a.startsWith("HTTP/1.1 200") || a.startsWith("HTTP/1.1 404"), a.left(200).constData());  // answered, not hanging
      QVERIFY(b.startsWith("HTTP/1.1 200") || b.startsWith("HTTP/1.1 404"));
    }
    stop = true;
    swapper.join();
  }

  // A large file comes whole, sent in pieces as the reader takes them.
  void largeFilesStream() {
    QByteArray big(5 * 1024 * 1024, 'x');
    for (int i = 0; i < big.size(); i += 4096) big[i] = char('a' + (i / 4096) % 26);
    Write(dir_.path() + "/site/big.swf", big);
    PublishAndTrade({"kavzoom.html", "img/a b.jpg", "link.txt", ".env", "big.swf"});
    const QByteArray answer = Ask("GET /" + prefix_.toLatin1() + "/big.swf HTTP/1.1");
    QVERIFY(answer.startsWith("HTTP/1.1 200"));
    QCOMPARE(answer.mid(answer.indexOf("\r\n\r\n") + 4), big);
  }

  // Without the cookie (another local user who read the address), or with a wrong one: nothing.
  void strangersGetNothing() {
    const QByteArray page = "GET /" + prefix_.toLatin1() + "/kavzoom.html HTTP/1.1";
    QVERIFY(Ask(page, {}, "").startsWith("HTTP/1.1 403"));
    QVERIFY(Ask(page, {}, cookie_.left(cookie_.indexOf('=') + 1) + "guess").startsWith("HTTP/1.1 403"));
    QVERIFY(Ask(page).startsWith("HTTP/1.1 200"));
  }

  // A cookie traded for an earlier page opens nothing once the page is opened again.
  void aNewPageEndsTheOldSession() {
    const QByteArray page = "GET /" + prefix_.toLatin1() + "/kavzoom.html HTTP/1.1";
    const QByteArray old = cookie_;
    PublishAndTrade({"kavzoom.html"});
    QVERIFY(old != cookie_);
    QVERIFY(Ask(page, {}, old).startsWith("HTTP/1.1 403"));
    QVERIFY(Ask(page).startsWith("HTTP/1.1 200"));
  }

  // A request whose sender then closes its side still gets its answer.
  void aHalfClosedRequestIsAnswered() {
    const QByteArray printed = Client(R"(
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nCookie: %s\r\n\r\n" % (sys.argv[2], sys.argv[1], sys.argv[3])).encode())
s.shutdown(socket.SHUT_WR)
answer = b""
while True:
    piece = s.recv(65536)
    if not piece: break
    answer += piece
print(answer.decode(errors="replace"))
)");
    QVERIFY2(printed.startsWith("HTTP/1.1 200") && printed.contains("<p>page</p>"), printed.constData());
  }

  // A head that trickles in a byte at a time keeps no slot past the head's
  // deadline, however often its bytes come.
  void aTricklingHeadIsCutOff() {
    server_.SetIdleTimeout(300);
    const QByteArray printed = Client(R"(
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
sent = 0
try:
    for c in ("GET %s HTTP/1.1\r\nX-Slow: " % sys.argv[2]).encode() + b"a" * 10000:
        s.sendall(bytes([c]))
        sent += 1
        time.sleep(0.05)
        s.setblocking(False)
        try:
            if s.recv(1) == b"": break
        except BlockingIOError:
            pass
        s.setblocking(True)
except OSError:
    pass
print("closed after", sent)
)");
    server_.SetIdleTimeout(10000);
    // Each byte comes well within the idle time, so only the head's own
    // deadline closes it: after some bytes, never after all of them.
    QVERIFY2(printed.startsWith("closed after") && printed.split(' ').value(2).trimmed().toInt() < 5000,
             printed.constData());
  }

  // Another local user who read the address (with its key) from the browser's
  // command line, and even the cookie, gets nothing: the connection is closed unread.
  void anotherUsersConnectionIsClosedUnread() {
    if (::getuid() != 0) QSKIP("only root can act as another user here");
    PublishAndTrade({"kavzoom.html"});
    const QByteArray printed = Client(R"(
import encodings.idna, os, socket, sys
os.setgid(65534); os.setuid(65534)
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
try:
    s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nCookie: %s\r\n\r\n" % (sys.argv[2], sys.argv[1], sys.argv[3])).encode())
    print("answer:", s.recv(65536))
except OSError as e:
    print("answer: refused", e)
)");
    QVERIFY2(printed.startsWith("answer: b''") || printed.startsWith("answer: refused"), printed.constData());
    QVERIFY(Ask("GET /" + prefix_.toLatin1() + "/kavzoom.html HTTP/1.1").startsWith("HTTP/1.1 200"));
  }
};

QTEST_GUILESS_MAIN(WebServerTest)
#include "WebServerTest.moc"
