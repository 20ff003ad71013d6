/*
 * Turns folder choices, addresses and dropped data into calls on UserInteraction() or plain Qt
 * lists, with OpenInBrowser and OpenDocument both going through OpenOrSay so that a failed
 * hand-off is reported.
 */
#include "desktop/ui/appUtilGui.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QUrl>

#include "common/appUtil.h"
#include "desktop/ui/UserInteraction.h"

namespace kav {

bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen, int x, int y) {
  chosen = UserInteraction().BrowseForFolder(QApplication::activeWindow(), title, initialFolder, x, y);
  return !chosen.isEmpty();
}

void OpenOrSay(const QUrl& url) {
  if (!UserInteraction().OpenUrl(url)) ReportCannotOpen(url.isLocalFile() ? url.toLocalFile() : url.toString());
}

void OpenInBrowser(const QString& address) {
  // A leading "/" marks a file path; other text goes through fromUserInput, which adds a scheme
  // where one is missing.
  OpenOrSay(address.startsWith('/') ? QUrl::fromLocalFile(address) : QUrl::fromUserInput(address));
}

QString PhotoFileFilter() {
  QStringList patterns;
  for (const std::string& ext : PhotoExtensions()) {
    const QString e = QString::fromStdString(ext);
    // An extension jpg gives the two patterns *.jpg and *.JPG.
    patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
  }
  return QStringLiteral("画像ファイル(%1)").arg(patterns.join(' '));
}

QStringList DroppedLocalFiles(const QMimeData* data) {
  QStringList paths;
  if (!data) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

void OpenDocument(const QString& path) { OpenOrSay(QUrl::fromLocalFile(path)); }

}  // namespace kav
