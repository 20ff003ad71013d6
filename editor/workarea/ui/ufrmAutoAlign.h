#pragma once
// The automatic alignment dialog: method and options, the drift curve of the
// photos before and after with the fitted turn and the outliers, a live
// preview on the work area, Apply (one step of the history) and Cancel
// (nothing changed). The engine runs on a worker thread with progress and cancel.
#include <QDialog>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/ui/JobRunner.h"
#include "editor/workarea/AutoAlign.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kav {

class TProject;

// x (or y) of each photo across the turn: before as hollow dots, after as
// filled ones, the fitted turn as a line, outliers ringed in red.
class TDriftCurve : public QWidget {
 public:
  explicit TDriftCurve(QWidget* parent);
  void SetResult(const TAlignResult* result) {
    result_ = result;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintAxis(class QPainter& p, const QRect& area, bool horizontal) const;
  const TAlignResult* result_ = nullptr;
};

class TfrmAutoAlign : public QDialog {
  Q_OBJECT
 public:
  // `repaint` shows the project's current offsets on the work area.
  TfrmAutoAlign(QWidget* parent, TProject& project, std::function<void()> repaint);
  ~TfrmAutoAlign() override;

  // The result the dialog shows, once a run has finished.
  const TAlignResult& Result() const { return result_; }
  bool Running() const { return runner_.Running(); }

  void accept() override;
  void reject() override;

 signals:
  void runFinished();

 private:
  void Run();
  void Finished(const TAlignResult& result);
  void StopWorker();
  void ShowOffsets(bool after);
  void ShowSummary();
  // Whether the result is sure, and if not why and what is safer, in plain words.
  QString DoubtText() const;
  // What each direction was measured from.
  QString SourcesText() const;
  TAlignOptions Options() const;
  // The photo whose offset changes most; -1 when none does.
  int MostMoved() const;
  int reference_ = 0;          // the reference photo's place, as the dialog opened
  std::string referenceName_;
  std::string comparedName_;  // the compare views' own reference, given back on closing

  TProject& project_;
  std::function<void()> repaint_;
  TAlignSeries series_;
  std::vector<TAlignPhoto> before_;  // the offsets the photos had, with their fractions
  TAlignResult result_;
  TJobRunner runner_;
  QComboBox* cmbMethod;
  QComboBox* cmbAxis;
  QComboBox* cmbHold;  // the turntable or the object's axis stays still
  QCheckBox* chkCheck;  // the result shown on the photo that moves most
  QLabel* lblShown;
  QListWidget* lstKeep;
  QProgressBar* pbAlign;
  QPushButton* btnStop;
  QLabel* lblSummary;
  TDriftCurve* crvDrift;
  QPushButton* btnApply;
};

}  // namespace kav
