#pragma once
#include <QDialog>

class QLabel;

namespace kav {

// The about box, also shown as the splash screen at start-up.
class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* owner);

  QLabel* imgAbout;
  QLabel* lblVersion;
  QLabel* urlLabel;

  void FormClick() { close(); }
  void urlLabelClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kav
