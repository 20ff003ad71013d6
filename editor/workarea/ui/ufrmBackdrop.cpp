/*
 * Builds the dialog from a given setting and turns the widgets back into one on request. The
 * widgets are the sole store of what the user has chosen: Setting reads them afresh each time, and
 * no copy of the setting is kept. A change to the mode, the colour or the reference photo ends in
 * Refresh, which calls Setting to decide whether OK may be pressed. The constructor fills the
 * widgets before it connects them, then calls Refresh once itself, so checks never run on a
 * half-filled dialog.
 */
#include "editor/workarea/ui/ufrmBackdrop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"

namespace kav {

TfrmBackdrop::TfrmBackdrop(QWidget* owner, const TBackdropSetting& setting) : QDialog(owner) {
  setObjectName("frmBackdrop");
  setWindowTitle(QStringLiteral("背景"));
  auto* intro = new QLabel(QStringLiteral("書き出すすべてのフレームで、商品の後ろの背景をそろえます。"), this);
  intro->setWordWrap(true);
  rdoKeep = new QRadioButton(QStringLiteral("撮影したまま(&K)"), this);
  rdoKeep->setObjectName("rdoKeep");
  rdoWhite = new QRadioButton(QStringLiteral("白(&W)"), this);
  rdoWhite->setObjectName("rdoWhite");
  rdoTransparent = new QRadioButton(QStringLiteral("透明(&T)"), this);
  rdoTransparent->setObjectName("rdoTransparent");
  rdoTransparent->setToolTip(QStringLiteral("透明な背景は、WebP・AVIF のフレームのページセットとアニメーションWebPに書き出せます。"));
  rdoColour = new QRadioButton(QStringLiteral("色を指定(&C)"), this);
  rdoColour->setObjectName("rdoColour");
  edtColour = new QLineEdit(this);
  edtColour->setObjectName("edtColour");
  edtColour->setPlaceholderText(QStringLiteral("#RRGGBB"));
  // One # and six digits make 7 characters, so a longer paste is cut before it is parsed.
  edtColour->setMaxLength(7);
  lblColourError = new QLabel(QStringLiteral("色は #RRGGBB の形（例: #F0F0F0）で入力してください。"), this);
  lblColourError->setObjectName("lblColourError");
  lblColourError->setStyleSheet(QStringLiteral("color: #a12a1c"));
  cmbShadow = new QComboBox(this);
  cmbShadow->setObjectName("cmbShadow");
  // The order of these entries must match the values of TBackdropSetting::Shadow, because the
  // index is cast to and from that enum. A new entry in the middle would shift the meaning of
  // those after it.
  cmbShadow->addItems({QStringLiteral("残す"), QStringLiteral("薄くする"), QStringLiteral("消す")});
  chkEvenLight = new QCheckBox(QStringLiteral("フレームごとの明るさと色味をそろえる(&E)"), this);
  chkEvenLight->setObjectName("chkEvenLight");
  edtReference = new QLineEdit(this);
  edtReference->setObjectName("edtReference");
  edtReference->setReadOnly(true);
  edtReference->setPlaceholderText(QStringLiteral("なし（背景は各フレームから求めます）"));
  edtReference->setToolTip(QStringLiteral("商品を置かずに、同じカメラと照明で撮った背景の写真です。白い商品も背景から切り分けやすくなります。"));
  btnReference = new QPushButton(QStringLiteral("選ぶ(&R)..."), this);
  btnReference->setObjectName("btnReference");
  btnNoReference = new QPushButton(QStringLiteral("外す"), this);
  btnNoReference->setObjectName("btnNoReference");
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setObjectName("btnCancel");

  auto* colourRow = new QHBoxLayout;
  colourRow->addWidget(rdoColour);
  colourRow->addWidget(edtColour);
  colourRow->addStretch();
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("影(&S)"), cmbShadow);
  auto* referenceRow = new QHBoxLayout;
  referenceRow->addWidget(edtReference, 1);
  referenceRow->addWidget(btnReference);
  referenceRow->addWidget(btnNoReference);
  form->addRow(QStringLiteral("空の背景の写真"), referenceRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(rdoKeep);
  layout->addWidget(rdoWhite);
  layout->addLayout(colourRow);
  layout->addWidget(rdoTransparent);
  layout->addWidget(lblColourError);
  layout->addLayout(form);
  layout->addWidget(chkEvenLight);
  layout->addLayout(buttons);

  // White has no mode of its own in the setting; it is Colour with all three channels at 255. So
  // 255, 255, 255 opens on rdoWhite, while 255, 255, 254 opens on rdoColour with its text in the
  // field.
  const bool white = setting.mode == TBackdropSetting::Mode::Colour && setting.red == 255 && setting.green == 255 &&
                     setting.blue == 255;
  (setting.mode == TBackdropSetting::Mode::Keep          ? rdoKeep
   : setting.mode == TBackdropSetting::Mode::Transparent ? rdoTransparent
   : white                                               ? rdoWhite
                                                         : rdoColour)
      ->setChecked(true);
  // Where no colour of the user's own is set, the field still gets a well-formed one, so switching
  // to rdoColour does not begin with an error.
  edtColour->setText(setting.mode == TBackdropSetting::Mode::Colour && !white
                         ? QString::fromStdString(BackdropModeText(setting))
                         : QStringLiteral("#F0F0F0"));
  cmbShadow->setCurrentIndex(static_cast<int>(setting.shadow));
  chkEvenLight->setChecked(setting.evenLight);
  edtReference->setText(QString::fromStdString(setting.reference));
  // Moving from one radio button to another emits toggled from both, so Refresh runs twice. That
  // does no harm, since it works everything out from the widgets and keeps no state.
  for (QRadioButton* r : {rdoKeep, rdoWhite, rdoColour, rdoTransparent}) connect(r, &QRadioButton::toggled, this, [this] { Refresh(); });
  connect(edtColour, &QLineEdit::textChanged, this, [this] { Refresh(); });
  // An empty answer from the file dialog leaves the earlier photo in place; only btnNoReference
  // takes it away.
  connect(btnReference, &QPushButton::clicked, this, [this] {
    TFileDialogRequest request;
    request.title = QStringLiteral("商品を置かずに撮った背景の写真を選択してください");
    request.filter = PhotoFileFilter();
    const QString chosen = UserInteraction().OpenFileName(this, request);
    if (!chosen.isEmpty()) edtReference->setText(chosen);
    Refresh();
  });
  connect(btnNoReference, &QPushButton::clicked, this, [this] {
    edtReference->clear();
    Refresh();
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  Refresh();
}

// Starts from a fresh TBackdropSetting and lets the checked button change its mode. With rdoKeep
// no branch applies, so the mode stays at that type's default. The only way to get nothing is
// rdoColour with text that does not parse; a bad text left in the field is ignored while another
// button is checked.
std::optional<TBackdropSetting> TfrmBackdrop::Setting() const {
  TBackdropSetting s;
  if (rdoWhite->isChecked()) ParseBackdropMode("white", s);
  if (rdoTransparent->isChecked()) ParseBackdropMode("transparent", s);
  if (rdoColour->isChecked() && !ParseBackdropMode(edtColour->text().trimmed().toStdString(), s)) return std::nullopt;
  // Shadow, light and reference are taken whatever the mode, even when their controls are
  // disabled, so a user who goes back to the photos as shot does not lose them.
  s.shadow = static_cast<TBackdropSetting::Shadow>(cmbShadow->currentIndex());
  s.evenLight = chkEvenLight->isChecked();
  s.reference = edtReference->text().toStdString();
  return s;
}

// Brings the enabled states and the error in line with the widgets. It must run after each change
// that can alter the result of Setting.
void TfrmBackdrop::Refresh() {
  edtColour->setEnabled(rdoColour->isChecked());
  cmbShadow->setEnabled(!rdoKeep->isChecked());  // a backdrop as shot keeps its shadow as shot
  btnReference->setEnabled(!rdoKeep->isChecked());
  // Depends on the text alone, so a photo can be removed even while the backdrop is kept as shot
  // and choosing one is disabled.
  btnNoReference->setEnabled(!edtReference->text().isEmpty());
  // Setting is the one judge of the input, so the message and the OK button cannot disagree, and
  // OK can be pressed only while there is a setting to return.
  const bool ok = Setting().has_value();
  lblColourError->setVisible(!ok);
  btnOK->setEnabled(ok);
}

}  // namespace kav
