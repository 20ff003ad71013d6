#pragma once
// Asks how many rows (camera heights) the project's photos make: each row one
// turn, the photos row by row in the list's order.
#include <QDialog>

#include "desktop/ui/SpinEdit.h"

class QLabel;
class QPushButton;

namespace kav {

class TfrmRows : public QDialog {
  Q_OBJECT
 public:
  TfrmRows(QWidget* owner, int rows, int photos);

  QLabel* lblMessage;
  TSpinEdit* edtRows;
  QPushButton *btnOK, *btnCancel;
  int Rows() const { return edtRows->Value(); }
};

}  // namespace kav
