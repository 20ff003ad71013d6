/*
 * Declares the about dialog; its child widgets are public and owned by it.
 */
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace kav {

// Pixlotte's about window.
class TfrmAbortWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbortWindow(QWidget* owner);
  QLabel *imgIcon, *lblVersion;
  QPushButton* btnClose;
};

}  // namespace kav
