#pragma once
// A small web server inside the editor, so that a page opened in the desktop's
// browser may read the data file beside it (browsers refuse that for pages
// opened from disk). It listens on 127.0.0.1 only, serves each published folder
// read-only under its own random path prefix, answers GET and HEAD only, lists
// no folders, follows no link below the folder, opens only plain files, and refuses any
// Host header but its own address, against DNS rebinding.
//
// Other users of the machine can reach 127.0.0.1 and can read the browser's
// command line, so neither the address, the prefix nor the key in it is a
// secret. A connection is therefore served only when the kernel's socket table
// names this user as the owner of its client end; another user's is closed at
// once and holds no slot. Each folder serves only the files of its page set
// (an allow-list, never a dot-file), and only to the browser that opened it:
// the address handed to the browser carries a one-time key, which the first
// request trades for a cookie scoped to the folder's prefix and new with each
// page opened; every other request must bring that cookie.
//
// The HTTP layer is its own, small and bounded: one request per connection, a
// request head of at most 16 KB that must be whole within the idle time of the
// accept, no body (a request announcing one is refused at once), files sent in
// 64 KB pieces only as fast as the reader takes them, at most 32 connections
// at once, and a connection idle for 10 s is dropped.
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace kav {

class TLocalWebServer : public QObject {
  Q_OBJECT
 public:
  explicit TLocalWebServer(QObject* parent = nullptr);
  ~TLocalWebServer() override;

  // The address of `page` inside `folder` with a new one-time key, publishing
  // the folder on first use; `files` (relative paths) are all it serves, the
  // folder's own plain files when empty. An empty URL when the server cannot listen.
  QUrl Publish(const QString& folder, const QString& page, const QStringList& files = {});
  quint16 Port() const { return port_; }
  // Connections being served now.
  int OpenConnections() const { return open_; }
  // How long a connection may stay silent (tests shorten it).
  void SetIdleTimeout(int ms) { idleMs_ = ms; }

  static constexpr int MaxHeadBytes = 16 * 1024;
  static constexpr int MaxConnections = 32;

  // One parsed request head.
  struct TRequest {
    QByteArray method;
    QByteArray target;
    QByteArray host;
    QByteArray cookie;
  };
  // What to answer: a status, headers, and either a file to send or nothing.
  struct TAnswer {
    int status = 404;
    QList<QPair<QByteArray, QByteArray>> headers;
    int fd = -1;          // the open file, sent and closed by the connection
    qint64 length = 0;    // its length
    bool headOnly = false;
  };

 private:
  bool Start();
  void Accept();
  TAnswer Answer(const TRequest& request);

  struct TPublished {
    QString root;
    QSet<QString> files;
    QByteArray session;  // the cookie's value
    QByteArray oneTime;  // the key of the last address handed out; empty once used
  };

  std::unique_ptr<QTcpServer> server_;
  quint16 port_ = 0;
  int idleMs_ = 10000;
  int open_ = 0;  // connections being served
  QHash<QString, TPublished> folders_;  // prefix → folder
};

// The single server of the editor, made on first use.
TLocalWebServer& LocalWebServer();

// Opens `page` of `folder` in the desktop's browser through the editor's local
// web server, so that the page may read the data file beside it.
void OpenPageInBrowser(const QString& folder, const QString& page, const QStringList& files = {});

}  // namespace kav
