/*
 * Edits the hotspots inside the dialog's own copy of the project state, which the caller reads
 * back through Hotspots. Rows of the list and entries of spots_ run in parallel, and the selected
 * row decides which hotspot the fields and buttons act on. Selecting a row fills the fields
 * through Select; typing writes straight back into the hotspot, and the key buttons set or remove
 * its key on the active photo. Refresh then works out the button states, the link error and the
 * line about the active photo. Code that adds or deletes must keep list and vector in step.
 */
#include "editor/workarea/ui/ufrmHotspots.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kav {

namespace {

// Push buttons in a dialog are auto-default unless told otherwise and could take over the Enter
// key when focused. Turning that off leaves Enter to OK, which is therefore made without this
// helper.
QPushButton* Button(QWidget* owner, const char* name, const QString& text) {
  auto* b = new QPushButton(text, owner);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The whole state is copied, not just the hotspots, because HotspotPlaces also needs the photos
// and the row count. A negative activePhoto means there is none; any other value must be a valid
// index into state.photos, as it is used without a further check.
TfrmHotspots::TfrmHotspots(QWidget* owner, const TProjectState& state, int activePhoto, TSpotPlace fallback)
    : QDialog(owner), state_(state), active_(activePhoto), fallback_(fallback) {
  setObjectName("frmHotspots");
  setWindowTitle(QStringLiteral("ホットスポット"));
  lstSpots = new QListWidget(this);
  lstSpots->setObjectName("lstSpots");
  edtLabel = new QLineEdit(this);
  edtLabel->setObjectName("edtLabel");
  edtLabel->setMaxLength(100);
  edtLink = new QLineEdit(this);
  edtLink->setObjectName("edtLink");
  edtLink->setPlaceholderText(QStringLiteral("https://…（なくてもかまいません）"));
  lblLinkError = new QLabel(QStringLiteral("リンクは http://、https://、mailto: で始まるアドレスか、ページからの相対アドレスにしてください。"), this);
  lblLinkError->setObjectName("lblLinkError");
  lblLinkError->setWordWrap(true);
  lblLinkError->setStyleSheet(QStringLiteral("color: #a12a1c"));
  lblKey = new QLabel(this);
  lblKey->setObjectName("lblKey");
  lblKey->setWordWrap(true);
  btnAdd = Button(this, "btnAdd", QStringLiteral("追加(&A)"));
  btnDelete = Button(this, "btnDelete", QStringLiteral("削除(&D)"));
  btnPlace = Button(this, "btnPlace", QStringLiteral("この写真に置く(&P)"));
  btnHide = Button(this, "btnHide", QStringLiteral("この写真から隠す(&H)"));
  btnUnkey = Button(this, "btnUnkey", QStringLiteral("この写真の指定を消す(&R)"));
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = Button(this, "btnCancel", QStringLiteral("キャンセル"));

  auto* intro = new QLabel(QStringLiteral("ホットスポットは、商品と一緒に回る説明付きの点です。いくつかの写真で位置を決めると"
                                          "（ワークエリアの印をドラッグ）、その間の写真では回転に沿って補います。"),
                           this);
  intro->setWordWrap(true);
  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(btnAdd);
  listButtons->addWidget(btnDelete);
  listButtons->addStretch();
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("ラベル(&L)"), edtLabel);
  form->addRow(QStringLiteral("リンク(&K)"), edtLink);
  form->addRow(QString(), lblLinkError);
  auto* keyButtons = new QHBoxLayout;
  keyButtons->addWidget(btnPlace);
  keyButtons->addWidget(btnHide);
  keyButtons->addWidget(btnUnkey);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(lstSpots);
  layout->addLayout(listButtons);
  layout->addLayout(form);
  layout->addWidget(lblKey);
  layout->addLayout(keyButtons);
  layout->addLayout(buttons);

  connect(lstSpots, &QListWidget::currentRowChanged, this, [this](int row) { Select(row); });
  // Also runs when Select fills the field. The list has moved on by then, so the text goes back to
  // the hotspot it came from. The hotspot keeps the cleaned label, while the list row shows the
  // text as typed.
  connect(edtLabel, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (THotspot* spot = Current()) spot->label = CleanHotspotLabel(text.toStdString());
    if (QListWidgetItem* item = lstSpots->currentItem()) item->setText(text);
  });
  connect(edtLink, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (THotspot* spot = Current()) spot->link = text.trimmed().toStdString();
    Refresh();
  });
  // The new label takes the next number, so with two hotspots present it reads ポイント 3. The hotspot
  // goes into spots_ before its row is selected, because selecting calls Select, which looks it up
  // there. Without an active photo it starts with no key.
  connect(btnAdd, &QPushButton::clicked, this, [this] {
    THotspot spot;
    spot.label = QStringLiteral("ポイント %1").arg(spots_.size() + 1).toStdString();
    if (active_ >= 0) spot.SetKey({state_.photos[static_cast<size_t>(active_)].name, fallback_.x, fallback_.y, false});
    spots_.push_back(std::move(spot));
    lstSpots->addItem(QString::fromStdString(spots_.back().label));
    lstSpots->setCurrentRow(static_cast<int>(spots_.size()) - 1);
    edtLabel->setFocus();
    edtLabel->selectAll();
  });
  // Removing an item can signal a row change while the list still numbers its rows as before. The
  // closing Select fills the fields again once list and vector agree.
  connect(btnDelete, &QPushButton::clicked, this, [this] {
    const int row = lstSpots->currentRow();
    if (row < 0) return;
    spots_.erase(spots_.begin() + row);
    delete lstSpots->takeItem(row);
    Select(lstSpots->currentRow());
  });
  // Shared guard for the three key buttons: nothing happens without a selected hotspot and an
  // active photo. The handlers capture it by value because it is a local of the constructor and
  // they outlive it.
  auto keyEdit = [this](auto edit) {
    THotspot* spot = Current();
    if (!spot || active_ < 0) return;
    edit(*spot, state_.photos[static_cast<size_t>(active_)].name);
    Refresh();
  };
  // Fixes the hotspot where it already appears on this photo, so a place filled in between two
  // keys becomes a key without moving.
  connect(btnPlace, &QPushButton::clicked, this, [this, keyEdit] {
    const TSpotPlace at = PlaceHere();
    keyEdit([&](THotspot& s, const std::string& photo) { s.SetKey({photo, at.x, at.y, false}); });
  });
  // The 0, 0 is never displayed as a position here, since Refresh tests hidden before it prints
  // coordinates.
  connect(btnHide, &QPushButton::clicked, this,
          [keyEdit] { keyEdit([](THotspot& s, const std::string& photo) { s.SetKey({photo, 0, 0, true}); }); });
  connect(btnUnkey, &QPushButton::clicked, this,
          [keyEdit] { keyEdit([](THotspot& s, const std::string& photo) { s.RemoveKey(photo); }); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  for (const THotspot& spot : spots_) lstSpots->addItem(QString::fromStdString(spot.label));
  // Selecting row 0 already calls Select through the signal, but an empty list stays at -1 and
  // signals nothing, so the call below is what disables the fields in that case.
  lstSpots->setCurrentRow(spots_.empty() ? -1 : 0);
  Select(lstSpots->currentRow());
}

// The pointer leads into spots_, so adding or erasing a hotspot can leave it dangling. Fetch it
// anew for each edit and do not store it.
THotspot* TfrmHotspots::Current() {
  const int row = lstSpots->currentRow();
  return row >= 0 && row < static_cast<int>(spots_.size()) ? &spots_[static_cast<size_t>(row)] : nullptr;
}

// The row passed in is ignored; Current reads it from the list and checks it against spots_. With
// no hotspot both fields are emptied.
void TfrmHotspots::Select(int) {
  const THotspot* spot = Current();
  edtLabel->setText(spot ? QString::fromStdString(spot->label) : QString());
  edtLink->setText(spot ? QString::fromStdString(spot->link) : QString());
  Refresh();
}

TSpotPlace TfrmHotspots::PlaceHere() const {
  const int row = lstSpots->currentRow();
  if (row < 0 || active_ < 0) return fallback_;
  const auto places = HotspotPlaces(spots_[static_cast<size_t>(row)], state_.photos, state_.rowCount);
  const auto& here = places[static_cast<size_t>(active_)];
  return here ? *here : fallback_;
}

// Goes from general to particular: the first loop enables by selection, the next lines take the
// key buttons back when no photo is active, and the last line narrows btnUnkey to photos that have
// a key. Reordering these would enable buttons that have nothing to act on.
void TfrmHotspots::Refresh() {
  const THotspot* spot = Current();
  for (QWidget* w : std::initializer_list<QWidget*>{edtLabel, edtLink, btnDelete, btnPlace, btnHide, btnUnkey})
    w->setEnabled(spot != nullptr);
  if (active_ < 0) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnPlace, btnHide, btnUnkey}) w->setEnabled(false);
  }
  // Every link must be one a page may open: the dialog says which and holds OK until it is.
  bool linksSafe = true;
  for (const THotspot& s : spots_) linksSafe = linksSafe && (s.link.empty() || SafeHotspotLink(s.link));
  // The message speaks of the selected hotspot only, while OK weighs the links of them all.
  lblLinkError->setVisible(spot && !spot->link.empty() && !SafeHotspotLink(spot->link));
  btnOK->setEnabled(linksSafe);
  // Must come before the lookups below, which would index the photos with -1.
  if (!spot || active_ < 0) {
    lblKey->setText(QString());
    return;
  }
  const std::string& photo = state_.photos[static_cast<size_t>(active_)].name;
  const THotspotKey* key = spot->KeyOn(photo);
  // Places are worked out for the whole series, one entry per photo, and an entry is empty where
  // the hotspot does not show. The text below tries the hidden key first, because a hidden key is
  // also a key and would otherwise be reported as a position.
  const auto place = HotspotPlaces(*spot, state_.photos, state_.rowCount)[static_cast<size_t>(active_)];
  QString text;
  if (key && key->hidden)
    text = QStringLiteral("この写真から次の指定まで隠れます。");
  else if (key)
    text = QStringLiteral("この写真で位置を指定しています（%1, %2）。").arg(key->x, 0, 'f', 1).arg(key->y, 0, 'f', 1);
  else if (place)
    text = QStringLiteral("この写真での位置は前後の指定から補っています（%1, %2）。").arg(place->x, 0, 'f', 1).arg(place->y, 0, 'f', 1);
  else
    text = QStringLiteral("この写真には表示されません。");
  lblKey->setText(QStringLiteral("%1: %2").arg(QString::fromStdString(photo), text));
  btnUnkey->setEnabled(key != nullptr);
}

}  // namespace kav
