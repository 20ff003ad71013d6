#include "Waits.h"
#include "UiFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "common/ImageKit7.h"
#include "editor/items/ui/uflmLayerList.h"

namespace kav::test {

TMainOptions QuietOptions(QStringList args) {
  TMainOptions o;
  o.arguments = std::move(args);
  o.showSplash = false;
  o.embeddedBrowser = false;
  return o;
}

bool IsolateUserFolder() {
  static QTemporaryDir home;  // lives as long as the test program
  if (!home.isValid()) return false;
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  QFile marker(home.path() + "/Kavelin/kavStart");
  return QDir().mkpath(home.path() + "/Kavelin") && marker.open(QIODevice::WriteOnly) &&
         marker.write("install\r\n") > 0;
}

QString MakePhoto(const QString& folder, const QString& name, int width, int height) {
  Bitmap24 bmp(width, height);
  bmp.Fill(140, 140, 140);
  const int border = std::max(1, std::min(width, height) / 10);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (x < border || y < border || x >= width - border || y >= height - border) {
        uint8_t* p = bmp.Row(y) + x * 3;
        p[0] = static_cast<uint8_t>(40 + (x * 200) / width);
        p[1] = 60;
        p[2] = static_cast<uint8_t>(40 + (y * 200) / height);
      }
  // In the format the name promises: a file is read only as that.
  const QString path = folder + "/" + name;
  const QString ext = QFileInfo(name).suffix().toLower();
  const IKImage image = IKDibFromBitmap(bmp);
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe")
    IKJpegFileSave(path.toStdString(), image, 95);
  else if (ext == "tif" || ext == "tiff")
    IKTiffFileSave(path.toStdString(), image);
  else if (ext == "bmp")
    IKBmpFileSave(path.toStdString(), image);
  else if (ext == "gif")
    IKGifFileSave(path.toStdString(), image);
  else if (ext == "webp")
    IKWebpFileSave(path.toStdString(), image, 95);
  else
    IKPngFileSave(path.toStdString(), image);
  return path;
}

bool ImportAndWait(TfrmMain& window, const QStringList& files) {
  QSignalSpy done(&window, &TfrmMain::itemImportDone);
  window.StartItemImport(files, window.Layers().Count() > 0);
  return done.wait(kav::test::kEventCapMs);
}

std::unique_ptr<TfrmMain> ShownWindowWithPhotos(const QString& folder, const QStringList& names,
                                                const TMainOptions& options) {
  auto w = std::make_unique<TfrmMain>(options);
  w->show();
  w->activateWindow();
  if (!QTest::qWaitForWindowActive(w.get(), kav::test::kEventCapMs)) {
    QTest::qFail("the window did not become active", __FILE__, __LINE__);
    return nullptr;
  }
  QStringList files;
  for (const QString& n : names) files << MakePhoto(folder, n, 600, 400);
  if (!ImportAndWait(*w, files) || w->Layers().Count() != names.size()) {
    QTest::qFail("the photos were not imported", __FILE__, __LINE__);
    return nullptr;
  }
  w->Project().SetSaved(true);
  return w;
}

void AddBareItem(TfrmMain& window, const QString& folder, const QString& name) {
  const QString path = folder + "/" + name;
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write("x");
  f.close();
  window.Layers().Add(name.toStdString(), path.toStdString(), TDecodedPhoto{Bitmap24(40, 30), Bitmap24(40, 30)});
}

QStringList ItemNames(TfrmMain& window) {
  QStringList names;
  for (int i = 0; i < window.Layers().Count(); ++i)
    names << QString::fromStdString(window.Layers().GetItem(i)->Name());
  return names;
}

}  // namespace kav::test
