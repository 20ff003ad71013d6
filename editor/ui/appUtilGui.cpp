/*
 * Opens folders, web pages and documents through the desktop and turns drops into file paths. The
 * openers end in OpenOrSay, which warns the user when the desktop refuses; OpenPageInBrowser first
 * has the local web server publish the page's folder.
 */
#include "editor/ui/appUtilGui.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QUrl>

#include "editor/ui/LocalWebServer.h"
#include "editor/ui/UserInteraction.h"

namespace kav {

bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen, int x, int y) {
  // A cancel is told by the empty string, so `chosen` is overwritten either way and the caller's
  // earlier value is lost.
  chosen = UserInteraction().BrowseForFolder(QApplication::activeWindow(), title, initialFolder, x, y);
  return !chosen.isEmpty();
}

namespace {

// A desktop without a browser or file manager: say so, naming the address.
void OpenOrSay(const QUrl& url) {
  if (UserInteraction().OpenUrl(url)) return;
  UserInteraction().Beep();
  UserInteraction().Message(QApplication::activeWindow(),
                            QStringLiteral("次の場所を開けませんでした。ブラウザまたはファイルマネージャーが設定されているか確認してください。\n%1")
                                .arg(url.isLocalFile() ? url.toLocalFile() : url.toString()),
                            QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
}

}  // namespace

// A leading slash marks a file path, whose '#' or '?' then stays part of the name; other text is
// read as typed input, so a host name without a scheme gets http.
void OpenInBrowser(const QString& address) {
  OpenOrSay(address.startsWith('/') ? QUrl::fromLocalFile(address) : QUrl::fromUserInput(address));
}

void OpenPageInBrowser(const QString& folder, const QString& page) {
  const QUrl url = LocalWebServer().Publish(folder, page);
  // Without a server there is no address to name, so the message gives the page's path on disk.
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

// Links that are not local files are skipped, so a drop of web links alone gives an empty list, as
// does null `data`.
QStringList DroppedLocalFiles(const QMimeData* data) {
  QStringList paths;
  if (!data) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

void OpenDocument(const QString& path) { OpenOrSay(QUrl::fromLocalFile(path)); }

}  // namespace kav
