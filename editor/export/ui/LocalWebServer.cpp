#include "editor/export/ui/LocalWebServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <utility>

#include "common/PeerOwner.h"
#include "common/ServedPath.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"

namespace kav {

namespace {


QByteArray MimeType(const QString& name) {
  static const QHash<QString, QByteArray> types = {
      {"html", "text/html; charset=utf-8"}, {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"swf", "application/x-shockwave-flash"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
      {"png", "image/png"}, {"gif", "image/gif"}, {"svg", "image/svg+xml"}, {"txt", "text/plain; charset=utf-8"}};
  return types.value(QFileInfo(name).suffix().toLower(), "application/octet-stream");
}

// The cookie's name: one per folder, so that folders never share access.
QByteArray CookieName(const QString& prefix) { return "kz_" + prefix.left(8).toLatin1(); }

QString NewPrefix() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString prefix;
  for (quint32 w : words) prefix += QString::number(w, 16).rightJustified(8, '0');
  return prefix;
}

QByteArray StatusText(int status) {
  switch (status) {
    case 200: return "200 OK";
    case 303: return "303 See Other";
    case 400: return "400 Bad Request";
    case 403: return "403 Forbidden";
    case 404: return "404 Not Found";
    case 405: return "405 Method Not Allowed";
    case 413: return "413 Content Too Large";
    case 431: return "431 Request Header Fields Too Large";
    default: return "503 Service Unavailable";
  }
}

// One connection: reads one request head within the limits, answers it, sends
// the file with back-pressure, and closes. Deletes itself when done.
class TWebConnection : public QObject {
 public:
  using TAnswerer = std::function<TLocalWebServer::TAnswer(const TLocalWebServer::TRequest&)>;

  TWebConnection(QTcpSocket* socket, int idleMs, TAnswerer answer, std::function<void()> ended)
      : socket_(socket), answer_(std::move(answer)), ended_(std::move(ended)) {
    socket_->setParent(this);
    idle_.setSingleShot(true);
    idle_.setInterval(idleMs);
    connect(&idle_, &QTimer::timeout, this, [this] { socket_->abort(); });
    // The whole head within the idle time from the accept, however slowly its
    // bytes come: a byte now and then does not hold a slot.
    headDeadline_.setSingleShot(true);
    connect(&headDeadline_, &QTimer::timeout, this, [this] {
      if (!answered_) socket_->abort();
    });
    headDeadline_.start(idleMs);
    connect(socket_, &QTcpSocket::readyRead, this, [this] { Read(); });
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] { SendMore(); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { End(); });
    idle_.start();
  }
  ~TWebConnection() override {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  void Read() {
    idle_.start();
    if (answered_) {
      socket_->readAll();  // nothing more is read: one request per connection
      return;
    }
    head_ += socket_->read(TLocalWebServer::MaxHeadBytes + 1 - head_.size());
    const qsizetype end = head_.indexOf("\r\n\r\n");
    if (end < 0) {
      if (head_.size() > TLocalWebServer::MaxHeadBytes) Reply(Simple(431));
      return;
    }
    TLocalWebServer::TRequest request;
    const QList<QByteArray> lines = head_.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) return Reply(Simple(400));
    request.method = first[0];
    request.target = first[1];
    bool body = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0) continue;
      const QByteArray name = line.left(colon).trimmed().toLower(), value = line.mid(colon + 1).trimmed();
      if (name == "host") request.host = value;
      else if (name == "cookie") request.cookie = value;
      else if (name == "transfer-encoding" || (name == "content-length" && value != "0")) body = true;
    }
    TLocalWebServer::TAnswer answer = answer_(request);
    // A body is never read: a request that brings one is refused without waiting for it.
    if (body && answer.status != 405 && answer.status != 403) answer = Simple(413);
    Reply(std::move(answer));
  }

  static TLocalWebServer::TAnswer Simple(int status) {
    TLocalWebServer::TAnswer a;
    a.status = status;
    return a;
  }

  void Reply(TLocalWebServer::TAnswer answer) {
    answered_ = true;
    QByteArray head = "HTTP/1.1 " + StatusText(answer.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : answer.headers) {
      head += name + ": " + value + "\r\n";
      hasLength = hasLength || name == "Content-Length";
    }
    if (!hasLength) head += "Content-Length: " + QByteArray::number(answer.fd >= 0 ? answer.length : 0) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket_->write(head);
    fd_ = answer.headOnly ? -1 : answer.fd;
    if (answer.headOnly && answer.fd >= 0) ::close(answer.fd);
    SendMore();
    // Into the kernel now: a client that closed its sending side after the
    // request is seen as gone at the next read, and what waits here would be lost.
    socket_->flush();
  }

  // The next piece of the file once the reader has taken most of the last.
  void SendMore() {
    idle_.start();
    if (!answered_ || socket_->bytesToWrite() > 256 * 1024) return;
    if (fd_ >= 0) {
      QByteArray piece(64 * 1024, Qt::Uninitialized);
      const ssize_t n = ::read(fd_, piece.data(), static_cast<size_t>(piece.size()));
      if (n > 0) {
        socket_->write(piece.constData(), n);
        return;
      }
      ::close(fd_);
      fd_ = -1;
    }
    if (socket_->bytesToWrite() == 0) socket_->disconnectFromHost();
  }

  void End() {
    if (ended_) std::exchange(ended_, nullptr)();
    deleteLater();
  }

  QTcpSocket* socket_;
  TAnswerer answer_;
  std::function<void()> ended_;
  QTimer idle_;
  QTimer headDeadline_;
  QByteArray head_;
  bool answered_ = false;
  int fd_ = -1;
};

}  // namespace

TLocalWebServer::TLocalWebServer(QObject* parent) : QObject(parent) {}

TLocalWebServer::~TLocalWebServer() = default;

bool TLocalWebServer::Start() {
  if (server_) return port_ != 0;
  server_ = std::make_unique<QTcpServer>();
  connect(server_.get(), &QTcpServer::newConnection, this, [this] { Accept(); });
  if (!server_->listen(QHostAddress::LocalHost, 0)) return false;
  port_ = server_->serverPort();
  return port_ != 0;
}

void TLocalWebServer::Accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    // Only this user's own programs: another user's connection is closed
    // before it is read, so it can neither use a key nor hold a slot.
    const std::optional<uint32_t> owner = LoopbackPeerOwner(socket->peerPort(), port_);
    if (!owner || *owner != ::getuid() || open_ >= MaxConnections) {  // enough readers at once: the rest come back later
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++open_;
    QPointer<TLocalWebServer> self(this);
    new TWebConnection(
        socket, idleMs_, [this](const TRequest& request) { return Answer(request); },
        [self] {
          if (self) --self->open_;
        });
  }
}

QUrl TLocalWebServer::Publish(const QString& folder, const QString& page, const QStringList& files) {
  if (!Start()) return {};
  const QString root = QDir(folder).absolutePath();
  QString prefix;
  for (auto it = folders_.cbegin(); it != folders_.cend(); ++it)
    if (it.value().root == root) prefix = it.key();
  if (prefix.isEmpty()) {
    prefix = NewPrefix();
    folders_.insert(prefix, {root, {}, NewPrefix().toLatin1(), {}});
  }
  TPublished& published = folders_[prefix];
  // A new session for each page opened: a cookie traded before opens nothing now.
  published.session = NewPrefix().toLatin1();
  QStringList allowed = files;
  if (allowed.isEmpty()) allowed = QDir(root).entryList(QDir::Files);
  published.files.clear();
  for (const QString& f : allowed)
    if (!f.startsWith('.') && !f.contains("/.")) published.files.insert(f);
  published.oneTime = NewPrefix().toLatin1();
  QUrl url;
  url.setScheme("http");
  url.setHost("127.0.0.1");
  url.setPort(port_);
  url.setPath("/" + prefix + "/" + page);
  url.setQuery("key=" + QString::fromLatin1(published.oneTime));
  return url;
}

TLocalWebServer::TAnswer TLocalWebServer::Answer(const TRequest& request) {
  TAnswer answer;
  auto refuse = [&](int status) {
    answer.status = status;
    return answer;
  };
  if (request.method != "GET" && request.method != "HEAD") return refuse(405);
  // Only our own address: a page of another site renamed to 127.0.0.1 (DNS
  // rebinding) sends its own name here.
  const QByteArray port = QByteArray::number(port_);
  if (request.host != "127.0.0.1:" + port && request.host != "localhost:" + port) return refuse(403);
  const QUrl url = QUrl::fromEncoded(request.target, QUrl::StrictMode);
  const QString path = url.path(QUrl::FullyDecoded);
  const qsizetype slash = path.indexOf('/', 1);
  if (!url.isValid() || !path.startsWith('/') || slash < 0) return refuse(404);
  const QString prefix = path.mid(1, slash - 1);
  const auto found = folders_.find(prefix);
  if (found == folders_.end()) return refuse(404);
  TPublished& published = found.value();
  const QByteArray cookie = CookieName(prefix);
  // The one-time key of the address the browser was given: traded once for the cookie.
  const QByteArray key = QUrlQuery(url).queryItemValue("key").toLatin1();
  if (!key.isEmpty() && !published.oneTime.isEmpty() && key == published.oneTime) {
    published.oneTime.clear();
    answer.status = 303;
    answer.headers = {{"Location", url.path(QUrl::FullyEncoded).toLatin1()},
                      {"Set-Cookie", cookie + "=" + published.session + "; Path=/" + prefix.toLatin1() +
                                         "/; HttpOnly; SameSite=Strict"},
                      {"Cache-Control", "no-store"}};
    return answer;
  }
  bool carries = false;
  for (const QByteArray& part : request.cookie.split(';'))
    carries = carries || part.trimmed() == cookie + "=" + published.session;
  if (!carries) return refuse(403);
  // Only the page set's own files, opened without a window between check and
  // open: no link below the folder is followed, a pipe is not waited on.
  const QString relative = path.mid(slash + 1);
  if (!published.files.contains(relative)) return refuse(404);
  const int fd = OpenServedFile(QFile::encodeName(published.root).toStdString(), relative.toStdString());
  if (fd < 0) return refuse(404);
  struct stat st {};
  ::fstat(fd, &st);
  answer.status = 200;
  answer.fd = fd;
  answer.length = st.st_size;
  answer.headOnly = request.method == "HEAD";
  answer.headers = {{"Content-Type", MimeType(relative)},
                    {"Content-Length", QByteArray::number(static_cast<qint64>(st.st_size))},
                    {"Cache-Control", "no-store"},
                    {"X-Content-Type-Options", "nosniff"}};
  return answer;
}

TLocalWebServer& LocalWebServer() {
  // Lives as long as the application: pages opened from it keep working.
  static TLocalWebServer* server = new TLocalWebServer(QCoreApplication::instance());
  return *server;
}

void OpenPageInBrowser(const QString& folder, const QString& page, const QStringList& files) {
  const QUrl url = LocalWebServer().Publish(folder, page, files);
  if (url.isEmpty()) {
    UserInteraction().Beep();
    UserInteraction().Message(QApplication::activeWindow(),
                              QStringLiteral("ページを表示するためのWebサーバーを起動できませんでした。\n%1")
                                  .arg(QDir(folder).filePath(page)),
                              QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    return;
  }
  OpenOrSay(url);
}

}  // namespace kav
