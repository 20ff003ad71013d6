#pragma once
// A small web server inside the editor, so that a page opened in the desktop's
// browser may read the data file beside it (browsers refuse that for pages
// opened from disk). It listens on 127.0.0.1 only, serves each published folder
// read-only under its own random path prefix, answers GET and HEAD only, lists
// no folders, follows no link below the folder, opens only plain files, and refuses any
// Host header but its own address, against DNS rebinding.
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace kav {

class TLocalWebServer : public QObject {
  Q_OBJECT
 public:
  explicit TLocalWebServer(QObject* parent = nullptr);
  ~TLocalWebServer() override;

  // The address of `page` inside `folder`, publishing the folder on first use;
  // an empty URL when the server cannot listen.
  QUrl Publish(const QString& folder, const QString& page);
  quint16 Port() const { return port_; }

 private:
  bool Start();
  void Answer(const QHttpServerRequest& request, QHttpServerResponder&& responder);

  std::unique_ptr<QHttpServer> server_;
  quint16 port_ = 0;
  QHash<QString, QString> folders_;  // prefix → folder
};

// The single server of the editor, made on first use.
TLocalWebServer& LocalWebServer();

// Opens `page` of `folder` in the desktop's browser through the editor's local
// web server, so that the page may read the data file beside it.
void OpenPageInBrowser(const QString& folder, const QString& page);

}  // namespace kav
