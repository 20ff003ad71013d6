#pragma once
// The backdrop's masks checked before export, in the alignment dialog's
// manner: every photo's box keyed as its frame would be (on a thread of its
// own, with progress and 中止), then the photos whose masks are doubtful
// listed with the reason in plain words; one can be picked to look at.
#include <QDialog>
#include <vector>

#include <opencv2/core.hpp>

#include "desktop/ui/JobRunner.h"
#include "editor/export/MaskCheck.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kav {

class TfrmMaskCheck : public QDialog {
  Q_OBJECT
 public:
  // `boxes` in the turn's order, named by `names`; `reference` the empty backdrop cut as they are, or none.
  // `wholes`, when even light is asked for: the whole pictures it is taken from,
  // checked for anything still to tell their light by.
  TfrmMaskCheck(QWidget* owner, std::vector<cv::Mat> boxes, QStringList names, const TBackdropSetting& setting,
                cv::Mat reference, std::vector<cv::Mat> wholes = {});
  ~TfrmMaskCheck() override;

  // The photo picked to look at (its place in the turn); -1 when none.
  int Chosen() const { return chosen_; }
  const std::vector<TMaskVerdict>& Verdicts() const { return verdicts_; }
  // What even light could tell, when it was checked.
  const TEvenLightReport& Light() const { return light_; }

  QLabel* lblSummary;
  QProgressBar* pbCheck;
  QListWidget* lstDoubtful;
  QPushButton *btnStop, *btnShow, *btnClose;

 signals:
  void checkFinished();

 private:
  void Run();
  void Finished(std::vector<TMaskVerdict> verdicts, TEvenLightReport light);
  void ShowPicked();

  std::vector<cv::Mat> boxes_;
  QStringList names_;
  TBackdropSetting setting_;
  cv::Mat reference_;
  std::vector<cv::Mat> wholes_;
  std::vector<TMaskVerdict> verdicts_;
  TEvenLightReport light_;
  int chosen_ = -1;
  TJobRunner runner_;
};

// The reason a photo's mask is doubtful, as the dialog says it.
QString MaskVerdictText(const TMaskVerdict& verdict);

}  // namespace kav
