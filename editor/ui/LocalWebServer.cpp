/*
 * Serves published page folders to the desktop's browser over HTTP on the loopback address.
 * OpenPageInBrowser asks the one shared server for an address; Publish starts it on demand,
 * records which files may be fetched and puts a fresh one-time key in the address. Answer then
 * judges each request: the key is traded for a session cookie and a redirect to the same path, and
 * requests after that need the cookie. Both work on the folders_ table, keyed by a random prefix.
 */
#include "editor/ui/LocalWebServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <unistd.h>

#include "common/ServedPath.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"

namespace kav {

namespace {

using Status = QHttpServerResponder::StatusCode;

// Only the last suffix counts, in lower case: "a.b.PNG" gives image/png, and an unlisted suffix
// gives a plain byte stream.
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

// The browser sends its cookies in one header separated by "; ", so each part is trimmed and then
// compared whole, name and value together.
bool CarriesCookie(const QHttpServerRequest& request, const QByteArray& name, const QByteArray& value) {
  for (const QByteArray& part : request.value("Cookie").split(';'))
    if (part.trimmed() == name + "=" + value) return true;
  return false;
}

// Four 32-bit words, each padded to eight hex digits, give 32 characters every time; unpadded,
// 0x1f would shrink to "1f" and the length would vary. Also used for the session value and the
// one-time key.
QString NewPrefix() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString prefix;
  for (quint32 w : words) prefix += QString::number(w, 16).rightJustified(8, '0');
  return prefix;
}

void Refuse(QHttpServerResponder& responder, Status status) {
  responder.write(QByteArray(), "text/plain", status);
}

}  // namespace

TLocalWebServer::TLocalWebServer(QObject* parent) : QObject(parent) {}

// Defined here because the unique_ptr needs the complete QHttpServer, which the header only
// declares.
TLocalWebServer::~TLocalWebServer() = default;

bool TLocalWebServer::Start() {
  // Listening is tried once; later calls report whether that attempt got a port.
  if (server_) return port_ != 0;
  server_ = std::make_unique<QHttpServer>();
  // No routes: every request comes here and is judged in one place.
  server_->setMissingHandler(
      [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        Answer(request, std::move(responder));
      });
  // Port 0 lets the system pick a free port; the result is that port, or 0 on failure.
  port_ = server_->listen(QHostAddress::LocalHost, 0);
  return port_ != 0;
}

QUrl TLocalWebServer::Publish(const QString& folder, const QString& page, const QStringList& files) {
  if (!Start()) return {};
  const QString root = QDir(folder).absolutePath();
  QString prefix;
  // A folder published before keeps its prefix and session, so pages already open from it still
  // match.
  for (auto it = folders_.cbegin(); it != folders_.cend(); ++it)
    if (it.value().root == root) prefix = it.key();
  if (prefix.isEmpty()) {
    prefix = NewPrefix();
    folders_.insert(prefix, {root, {}, NewPrefix().toLatin1(), {}});
  }
  TPublished& published = folders_[prefix];
  QStringList allowed = files;
  // An empty list means the files directly in the folder; subfolders are not searched.
  if (allowed.isEmpty()) allowed = QDir(root).entryList(QDir::Files);
  published.files.clear();
  // The list is replaced, not added to, so a file left out this time is no longer served. Names
  // with a leading dot in any part of the path are dropped.
  for (const QString& f : allowed)
    if (!f.startsWith('.') && !f.contains("/.")) published.files.insert(f);
  // Each call makes a new key, which also ends an earlier one not yet used.
  published.oneTime = NewPrefix().toLatin1();
  QUrl url;
  url.setScheme("http");
  url.setHost("127.0.0.1");
  url.setPort(port_);
  url.setPath("/" + prefix + "/" + page);
  url.setQuery("key=" + QString::fromLatin1(published.oneTime));
  return url;
}

void TLocalWebServer::Answer(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
  const auto method = request.method();
  if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head)
    return Refuse(responder, Status::MethodNotAllowed);
  // Only our own address: a page of another site renamed to 127.0.0.1 (DNS
  // rebinding) sends its own name here.
  const QByteArray host = request.value("Host");
  const QByteArray port = QByteArray::number(port_);
  if (host != "127.0.0.1:" + port && host != "localhost:" + port) return Refuse(responder, Status::Forbidden);
  const QString path = request.url().path(QUrl::FullyDecoded);
  // Searching from 1 skips the leading slash: for "/ab12/page.html" the slash is at 5, the prefix
  // is "ab12" and the rest is "page.html".
  const qsizetype slash = path.indexOf('/', 1);
  if (!path.startsWith('/') || slash < 0) return Refuse(responder, Status::NotFound);
  const QString prefix = path.mid(1, slash - 1);
  const auto found = folders_.find(prefix);
  if (found == folders_.end()) return Refuse(responder, Status::NotFound);
  TPublished& published = found.value();
  const QByteArray cookie = CookieName(prefix);
  // The one-time key of the address the browser was given: traded once for the cookie.
  const QByteArray key = QUrlQuery(request.url()).queryItemValue("key").toLatin1();
  // Both sides must be non-empty, since a used key is cleared to an empty string.
  if (!key.isEmpty() && !published.oneTime.isEmpty() && key == published.oneTime) {
    published.oneTime.clear();
    responder.writeStatusLine(Status::SeeOther);
    // The path goes back without its query, so the key leaves the address and a reload relies on
    // the cookie.
    responder.writeHeaders({{"Location", request.url().path(QUrl::FullyEncoded).toLatin1()},
                            {"Set-Cookie", cookie + "=" + published.session + "; Path=/" + prefix.toLatin1() +
                                               "/; HttpOnly; SameSite=Strict"},
                            {"Cache-Control", "no-store"},
                            {"Content-Length", "0"}});
    responder.writeBody(QByteArray());
    return;
  }
  if (!CarriesCookie(request, cookie, published.session)) return Refuse(responder, Status::Forbidden);
  // Only the page set's own files, opened without a window between check and
  // open: no link below the folder is followed, a pipe is not waited on.
  const QString relative = path.mid(slash + 1);
  // An exact match with the published names, made before the disk is touched.
  if (!published.files.contains(relative)) return Refuse(responder, Status::NotFound);
  const int fd = OpenServedFile(QFile::encodeName(published.root).toStdString(), relative.toStdString());
  QFile in;
  if (fd < 0 || !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    // Once opened, the QFile owns the descriptor and closes it; only a failed open leaves that to
    // us.
    if (fd >= 0) ::close(fd);
    return Refuse(responder, Status::NotFound);
  }
  // HEAD reports the file's size without reading its contents.
  const bool head = method == QHttpServerRequest::Method::Head;
  const QByteArray body = head ? QByteArray() : in.readAll();
  responder.writeStatusLine(Status::Ok);
  responder.writeHeaders({{"Content-Type", MimeType(relative)},
                          {"Content-Length", QByteArray::number(head ? in.size() : body.size())},
                          {"Cache-Control", "no-store"},
                          {"X-Content-Type-Options", "nosniff"}});
  responder.writeBody(body);
}

// The application object is the parent and deletes the server, so the first call must come after
// that object exists.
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
