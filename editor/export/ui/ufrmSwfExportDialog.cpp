/*
 * Asks for one number, the frame width, and keeps it in the edit field, where GetSwfWidth reads
 * it. OK and Enter in the field both end in btnOKClick, which brings the width into the permitted
 * range and marks the dialog accepted. Cancel goes through the overridden reject, which takes the
 * mark away again. Since the dialog is reused, IsAccepted tells about the latest closing and
 * should be read after the dialog has ended.
 */
#include "editor/export/ui/ufrmSwfExportDialog.h"

#include "editor/export/ExportKind.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kav {

TfrmSwfExportDialog::TfrmSwfExportDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("frmSwfExportDialog");
  setWindowTitle(QStringLiteral("データファイル作成設定"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);  // no close box
  setFixedSize(337, 116);
  lblMessage = new QLabel(QStringLiteral("作成するデータファイルの幅サイズ（解像度）を指定してください"), this);
  lblMessage->setObjectName("lblMessage");
  Label2 = new QLabel(QStringLiteral("（※コンテンツの高さ解像度は自動的に計算されます）"), this);
  Label2->setObjectName("Label2");
  QFont small = Label2->font();
  small.setPointSizeF(small.pointSizeF() * 0.9);
  Label2->setFont(small);
  swfImage = new QLabel(this);
  swfImage->setObjectName("swfImage");
  swfImage->setPixmap(QIcon(QStringLiteral(":/icons/export_pc.svg")).pixmap(24, 24));
  // The field takes its limits from the same rules that btnOKClick applies, so a change of the
  // range in RulesOf reaches both places.
  const TExportRules& rules = RulesOf(TExportKind::PcMovie);
  edtSwfWidth = new TSpinEdit(rules.minWidth, rules.maxWidth, rules.minWidth, 500, this);
  edtSwfWidth->setObjectName("edtSwfWidth");
  edtSwfWidth->setFocusPolicy(Qt::ClickFocus);  // skipped by the Tab key; the dialog opens in it
  edtSwfWidth->setFixedWidth(80);
  // Enter typed in the field confirms the dialog through the same path as the button, so the range
  // check is not skipped.
  edtSwfWidth->OnEnter = [this] { edtSwfWidthKeyDown(); };
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setObjectName("btnCancel");
  connect(btnOK, &QPushButton::clicked, this, &TfrmSwfExportDialog::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmSwfExportDialog::btnCancelClick);

  auto* column = new QVBoxLayout(this);
  column->addWidget(lblMessage);
  column->addWidget(Label2);
  auto* row = new QHBoxLayout();
  row->addWidget(swfImage);
  row->addWidget(edtSwfWidth);
  row->addWidget(new QLabel(QStringLiteral("px"), this));
  row->addStretch();
  row->addWidget(btnOK);
  row->addWidget(btnCancel);
  column->addLayout(row);
}

// Runs at every opening, so the dialog returns to the middle of its owner even if the user had
// moved it. Without an owner its position is left alone.
void TfrmSwfExportDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
  // The width is what the user came to type: the field has the focus, its text selected.
  edtSwfWidth->setFocus(Qt::OtherFocusReason);
  edtSwfWidth->selectAll();
}

void TfrmSwfExportDialog::btnOKClick() {
  // The one width range of every export, the command line's too.
  const TExportRules& rules = RulesOf(TExportKind::PcMovie);
  // The corrected number is written back to the field because callers read the width from there. A
  // width below minWidth becomes minWidth, one above maxWidth becomes maxWidth.
  edtSwfWidth->SetValue(std::clamp(edtSwfWidth->Value(), rules.minWidth, rules.maxWidth));
  // Set before accept(), which emits the dialog's signals, so a slot that asks IsAccepted there
  // already gets the right answer.
  accepted_ = true;
  accept();
}

// The call lands in this class's own reject, which clears accepted_; without that an earlier OK
// would still count.
void TfrmSwfExportDialog::btnCancelClick() { reject(); }

}  // namespace kav
