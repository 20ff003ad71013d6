/*
 * Builds the surroundings the window tests run in and drives the window as a user would. The
 * options, the private settings folder and the generated photos come first; a window is then
 * shown, and its photos go through the real import before a test receives it. The probe looks
 * controls up afresh in the work area's panel on each call, so it keeps no pointer that an edit
 * could leave stale. IsolateUserFolder changes the process environment, so it has to run before
 * anything reads the user's settings.
 */
#include "Waits.h"
#include "UiFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <QApplication>

#include "common/ImageKit7.h"
#include "desktop/ui/ufrmProgressDialog.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/workarea/GuideGeometry.h"
#include "editor/workarea/ui/BandControls.h"
#include "editor/workarea/ui/GuideShape.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

namespace kav::test {

TfrmProgressDialog* ShownProgress() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TfrmProgressDialog*>(w); p && p->isVisible()) return p;
  return nullptr;
}

TGuideShape* TWorkAreaProbe::Guide(int index) const {
  // A removed guide's control is hidden until it goes.
  for (TGuideShape* g : w_.pnlMain->findChildren<TGuideShape*>())
    if (g->Index() == index && !g->isHidden()) return g;
  return nullptr;
}

// Mouse events take coordinates local to the ruler, while `position` is in the panel's, so the
// ruler's own offset is subtracted along the pulled axis. With a horizontal ruler at y = 20,
// position 150 becomes local y = 130.
TGuideShape* TWorkAreaProbe::PullGuide(int type, int position) {
  QWidget* ruler = type == GuideHorizontal ? static_cast<QWidget*>(w_.shpHoGuide) : w_.shpVerGuide;
  const QPoint start = type == GuideHorizontal ? QPoint(100, 10) : QPoint(10, 100);
  // The ruler keeps the pointer while the button is held; positions are the panel's.
  const QPoint end = type == GuideHorizontal ? QPoint(100, position - ruler->y()) : QPoint(position - ruler->x(), 100);
  QTest::mousePress(ruler, Qt::LeftButton, {}, start);
  QTest::mouseMove(ruler, end);
  QTest::mouseRelease(ruler, Qt::LeftButton, {}, end);
  // Relies on a new guide being appended at the end of the project's list.
  return Guide(GuideCount() - 1);
}

TBandCorner* TWorkAreaProbe::Corner(int i) const {
  return w_.pnlMain->findChild<TBandCorner*>(QStringLiteral("CornerItem%1").arg(i));
}

TBandLabel* TWorkAreaProbe::MoveHandle() const { return w_.pnlMain->findChild<TBandLabel*>("MoveHandle"); }

// Corners 0 and 2 are diagonal opposites, and their centres are used so that the size of the
// handles does not shift the box. Both corners must exist.
TPixelRect TWorkAreaProbe::Box() const {
  const TPoint a = Corner(0)->GetCentre(), b = Corner(2)->GetCentre();
  return {a.x, a.y, b.x, b.y};
}

bool TWorkAreaProbe::BoxShown() const { return !Corner(0)->isHidden(); }

bool TWorkAreaProbe::ShadowShown() const {
  const auto shadows = w_.pnlMain->findChildren<TBandShadow*>();
  // The empty check matters because all_of is true for an empty list.
  return !shadows.isEmpty() && std::all_of(shadows.begin(), shadows.end(), [](QWidget* s) { return !s->isHidden(); });
}

// Filtering on the application object sees the events of every widget, so the progress window need
// not exist yet.
TPressCancelOnShow::TPressCancelOnShow() { qApp->installEventFilter(this); }

TPressCancelOnShow::~TPressCancelOnShow() { qApp->removeEventFilter(this); }

bool TPressCancelOnShow::eventFilter(QObject* watched, QEvent* event) {
  if (!pressed && event->type() == QEvent::Show)
    if (auto* progress = qobject_cast<TfrmProgressDialog*>(watched)) {
      // Set before the click, since the click can deliver more events through this filter before
      // it returns.
      pressed = true;
      progress->btnCancel->click();
    }
  return QObject::eventFilter(watched, event);
}

QString ProjectPath(TfrmMain& window) { return QString::fromStdString(window.Project().Path().string()); }

TMainOptions QuietOptions(QStringList args) {
  TMainOptions o;
  o.arguments = std::move(args);
  o.showSplash = false;
  o.embeddedBrowser = false;
  return o;
}

bool IsolateUserFolder() {
  // Being static, the folder is made once, and later calls point at the same one.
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
  // A tenth of the shorter side, at least one pixel: 600 × 400 gives a 40 pixel frame.
  const int border = std::max(1, std::min(width, height) / 10);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (x < border || y < border || x >= width - border || y >= height - border) {
        uint8_t* p = bmp.Row(y) + x * 3;
        // Runs from 40 at the left edge to 239 at the right (x = 599 of 600 gives 40 + 199), so it
        // fits a byte.
        p[0] = static_cast<uint8_t>(40 + (x * 200) / width);
        p[1] = 60;
        p[2] = static_cast<uint8_t>(40 + (y * 200) / height);
      }
  // In the format the name promises: a file is read only as that.
  const QString path = folder + "/" + name;
  // Case is ignored, and an unlisted or absent suffix falls through to PNG.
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
  // The spy is connected before the import starts; wait() then runs the event loop and gives false
  // at the cap.
  QSignalSpy done(&window, &TfrmMain::itemImportDone);
  window.StartItemImport(files, window.Project().Layers().Count() > 0);
  return done.wait(kav::test::kEventCapMs);
}

std::unique_ptr<TfrmMain> ShownWindowWithPhotos(const QString& folder, const QStringList& names,
                                                const TMainOptions& options) {
  auto w = std::make_unique<TfrmMain>(options);
  w->show();
  w->activateWindow();
  if (!QTest::qWaitForWindowActive(w.get(), kav::test::kEventCapMs)) {
    // qFail only records the failure, so the null return is what tells the caller to stop.
    QTest::qFail("the window did not become active", __FILE__, __LINE__);
    return nullptr;
  }
  QStringList files;
  for (const QString& n : names) files << MakePhoto(folder, n, 600, 400);
  // The count also catches an import that finished but left some photos out.
  if (!ImportAndWait(*w, files) || w->Project().Layers().Count() != names.size()) {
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
  // The bitmaps are handed over directly, so the one-byte file only has to exist; it is no
  // readable picture.
  window.Project().Layers().Add(name.toStdString(), path.toStdString(), TDecodedPhoto{Bitmap24(40, 30), Bitmap24(40, 30)});
}

QStringList ItemNames(TfrmMain& window) {
  QStringList names;
  for (int i = 0; i < window.Project().Layers().Count(); ++i)
    names << QString::fromStdString(window.Project().Layers().GetItem(i)->Name());
  return names;
}

}  // namespace kav::test
