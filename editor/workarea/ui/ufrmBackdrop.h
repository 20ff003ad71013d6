#pragma once
// The project's backdrop: as shot, white or a colour of the user's choice; the
// shadow kept, softened or removed; the light evened across the series; and
// optionally a photo of the empty backdrop to key against.
#include <QDialog>
#include <optional>

#include "editor/project/BackdropSetting.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kav {

class TfrmBackdrop : public QDialog {
  Q_OBJECT
 public:
  TfrmBackdrop(QWidget* owner, const TBackdropSetting& setting);

  // The setting as the dialog has it; nothing while the colour is not one.
  std::optional<TBackdropSetting> Setting() const;

  QRadioButton *rdoKeep, *rdoWhite, *rdoColour, *rdoTransparent;
  QLineEdit* edtColour;
  QComboBox* cmbShadow;
  QCheckBox* chkEvenLight;
  QLineEdit* edtReference;  // the empty backdrop's photo: read only, chosen by its buttons
  QPushButton *btnReference, *btnNoReference;
  QLabel* lblColourError;
  QPushButton *btnOK, *btnCancel;

 private:
  void Refresh();
};

}  // namespace kav
