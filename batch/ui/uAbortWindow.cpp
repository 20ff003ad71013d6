/*
 * Builds a fixed about dialog: an icon beside a version text, and a close button that ends it with
 * accept.
 */
#include "batch/ui/uAbortWindow.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kav {

TfrmAbortWindow::TfrmAbortWindow(QWidget* owner) : QDialog(owner) {
  setObjectName("frmAbortWindow");
  setWindowTitle(QStringLiteral("画像ファイル一括変換"));
  imgIcon = new QLabel(this);
  imgIcon->setObjectName("imgIcon");
  imgIcon->setPixmap(QIcon(QStringLiteral(":/icons/layer_new.svg")).pixmap(48, 48));
  // A literal, not taken from ProgramVersion(), which the command line prints.
  lblVersion = new QLabel(QStringLiteral("画像ファイル一括変換ツール ver 1.0.1.5"), this);
  lblVersion->setObjectName("lblVersion");
  btnClose = new QPushButton(QStringLiteral("閉じる"), this);
  btnClose->setObjectName("btnClose");
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout();
  row->addWidget(imgIcon);
  row->addWidget(lblVersion, 1);
  // Constructed on the dialog, so it becomes the dialog's layout and takes over the row.
  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addWidget(btnClose, 0, Qt::AlignRight);
}

}  // namespace kav
