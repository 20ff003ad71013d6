#pragma once
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "desktop/ui/ufrmProgressDialog.h"
#include "editor/ui/ufrmMain.h"
#include "editor/workarea/BandGeometry.h"
#include "editor/workarea/WorkAreaModel.h"

namespace kav {
class TBandCorner;
class TBandLabel;
class TGuideShape;
}  // namespace kav

namespace kav::test {

TMainOptions QuietOptions(QStringList args = {});
// Points the per-user folder at a fresh folder for this test program, with the
// first-run marker already there, so no test greets or touches the real user.
// False when that folder cannot be made.
[[nodiscard]] bool IsolateUserFolder();
// Writes a photo-like PNG (a coloured frame around a grey field) of the given size.
QString MakePhoto(const QString& folder, const QString& name, int width, int height);
// Imports the files through the real worker and waits for it to finish.
bool ImportAndWait(TfrmMain& window, const QStringList& files);
QStringList ItemNames(TfrmMain& window);
// Adds an item whose small file exists in `folder`, without decoding anything.
void AddBareItem(TfrmMain& window, const QString& folder, const QString& name);
// A shown, active window holding 600 × 400 photos made in `folder`, named as
// given; nothing (with the reason recorded as a failure) when that cannot be made.
std::unique_ptr<TfrmMain> ShownWindowWithPhotos(const QString& folder, const QStringList& names,
                                                const TMainOptions& options = QuietOptions());

// The progress window of a long task, when one shows (it is a window of its own).
TfrmProgressDialog* ShownProgress();
// Presses the cancel button of the first progress window that shows, the
// moment it shows (while the task that opened it waits for it).
class TPressCancelOnShow : public QObject {
 public:
  TPressCancelOnShow();
  ~TPressCancelOnShow() override;
  bool pressed = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The project's file, as the window names it.
QString ProjectPath(TfrmMain& window);
// A dialog of the window (it owns each of its dialogs).
template <class T>
T& DialogOf(QWidget& window) {
  T* dialog = window.findChild<T*>();
  Q_ASSERT(dialog);
  return *dialog;
}

// The work area's controls as a user finds them on the window.
class TWorkAreaProbe {
 public:
  explicit TWorkAreaProbe(TfrmMain& window) : w_(window) {}
  // The shown guide line in slot `index` of the project's guide list.
  TGuideShape* Guide(int index) const;
  int GuideCount() const { return w_.Project().Guides().Count(); }
  // A guide pulled out of a ruler with the pointer, left where it is released.
  TGuideShape* PullGuide(int type, int position);
  TBandCorner* Corner(int i) const;
  TBandLabel* MoveHandle() const;
  // The trimming box as its corners stand on the work area.
  TPixelRect Box() const;
  // Whether the box's controls, and the dark shadow outside it, are shown (a hidden window counts as shown).
  bool BoxShown() const;
  bool ShadowShown() const;

 private:
  TfrmMain& w_;
};

}  // namespace kav::test
