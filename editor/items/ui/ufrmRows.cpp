/*
 * Asks how many rows the photos are to be split into. The constructor builds the whole dialog, and
 * the caller reads the number once it has been accepted. Whether the photos divide evenly is not
 * checked here but left to the caller.
 */
#include "editor/items/ui/ufrmRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kav {

TfrmRows::TfrmRows(QWidget* owner, int rows, int photos) : QDialog(owner) {
  setObjectName("frmRows");
  setWindowTitle(QStringLiteral("段の数"));
  lblMessage = new QLabel(QStringLiteral("写真%1枚を、カメラの高さごとの段に分けます。\n"
                                         "各段は1周分で、写真は一覧の順に1段目から並びます。")
                              .arg(photos),
                          this);
  edtRows = new TSpinEdit(1, 64, 1, rows, this);
  edtRows->setObjectName("edtRows");
  edtRows->OnEnter = [this] { accept(); };
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setObjectName("btnCancel");
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  // Built on the dialog itself, which makes it the dialog's layout; addLayout then takes over the
  // button row.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblMessage);
  layout->addWidget(edtRows);
  layout->addLayout(buttons);
}

}  // namespace kav
