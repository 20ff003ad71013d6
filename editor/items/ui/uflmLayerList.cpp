/*
 * Keeps a scrolling column of row widgets in step with a collection. A change notice leads to
 * RefreshRows, which reuses the widgets by position, copies each item's state into its row and
 * scrolls to the active item. Clicks go the other way: they change the collection, and the rows
 * follow when its notice arrives. While auto refresh is off, notices are ignored and the rows may
 * lag behind the collection.
 */
#include "editor/items/ui/uflmLayerList.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "editor/items/LayerListScroll.h"
#include "editor/items/LayerManagement.h"
#include "editor/items/ui/uflmLayerItem.h"

namespace kav {

TflmLayerList::TflmLayerList(QWidget* parent) : QWidget(parent) {
  setObjectName("flmLayer");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scrLayerList = new QScrollArea(this);
  scrLayerList->setObjectName("scrLayerList");
  scrLayerList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrLayerList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scrLayerList->setFrameShadow(QFrame::Sunken);
  // The scroll area must not size the content itself; ResizeContent sets its height from the
  // number of rows.
  scrLayerList->setWidgetResizable(false);
  content_ = new QWidget();
  content_->setObjectName("scrLayerListContent");
  scrLayerList->setWidget(content_);
  scrLayerList->verticalScrollBar()->setSingleStep(TflmLayerItem::RowHeight / 4);
  layout->addWidget(scrLayerList);
  ResizeContent();
}

TflmLayerList::~TflmLayerList() = default;

void TflmLayerList::SetCollection(TLayerManagement* collection) {
  // The old subscription ends before the pointer changes. Setting a collection draws nothing yet,
  // and setting null leaves the existing rows in place.
  changes_.Reset();
  collection_ = collection;
  if (collection_)
    changes_ = collection_->SubscribeChanges("item list", [this](TLayerManagement&) {
      if (autoRefresh_) RefreshRows();
    });
}

void TflmLayerList::ScrollStep(bool down) {
  QScrollBar* bar = scrLayerList->verticalScrollBar();
  bar->setValue(bar->value() + (down ? bar->singleStep() : -bar->singleStep()));
}

void TflmLayerList::SetAutoRefresh(bool on) {
  autoRefresh_ = on;
  // Catches up at once with changes that were ignored while refreshing was off.
  if (on) RefreshRows();
}

void TflmLayerList::ResizeContent() {
  // Five rows give 5 * 109 = 545 pixels; an empty list keeps a height of 1.
  content_->resize(TflmLayerItem::RowWidth, std::max(1, RowCount() * TflmLayerItem::RowHeight));
}

void TflmLayerList::RefreshRows() {
  if (!collection_) return;
  const int count = collection_->Count();
  while (RowCount() < count) {
    auto* row = new TflmLayerItem(content_);
    row->setObjectName(QStringLiteral("layerAbsolute%1").arg(rowCounter_++));
    // RowCount does not include the new row yet, so it equals the row's index: the third row lands
    // at 2 * 109 = 218.
    row->move(0, RowCount() * TflmLayerItem::RowHeight);
    row->OnSelect = [this](TflmLayerItem& r, Qt::MouseButton b) { RowSelected(r, b); };
    row->OnMonoToggle = [this](TflmLayerItem& r) { RowMonoToggled(r); };
    row->OnAdd = [this] { if (OnAdd) OnAdd(); };
    row->OnDelete = [this] { if (OnDelete) OnDelete(); };
    row->OnUp = [this] { if (OnUp) OnUp(); };
    row->OnDown = [this] { if (OnDown) OnDown(); };
    row->show();
    rows_.push_back(row);
    // rows_ and thumbKeys_ share their indexes, so they have to grow and shrink together.
    thumbKeys_.push_back({});
  }
  while (RowCount() > count) {
    // A refresh can start inside a row's own mouse or menu handler, so the widget must outlive
    // this call. Hiding it takes it off the screen until the event loop deletes it.
    rows_.back()->deleteLater();
    rows_.back()->hide();
    rows_.pop_back();
    thumbKeys_.pop_back();
  }
  ResizeContent();
  const bool mono = collection_->GetMonoMode() == 1;
  for (int i = 0; i < count; ++i) {
    const TLayerItemObject& item = *collection_->GetItem(i);
    TflmLayerItem& row = *rows_[static_cast<size_t>(i)];
    row.SetRowCaption(QString::fromStdString(item.Name()));
    row.SetRowActive(item.Active());
    row.SetRowChecked(item.MonoTarget());
    // Thumbnails are redrawn only when the picture behind them changed.
    const Bitmap24* picture = item.DisplayBitmap();
    // The bitmap's address is compared but not followed. Name, size and rotation help to tell a
    // new picture at a reused address from the old one.
    const ThumbKey key{item.Name(), picture, picture ? picture->Width() : 0, picture ? picture->Height() : 0, item.Rotation()};
    // The null test covers a row never drawn whose key happens to equal the empty one, such as an
    // item with no name and no picture.
    if (!(thumbKeys_[static_cast<size_t>(i)] == key) || row.imgPreview->pixmap().isNull()) {
      row.SetThumbnail(picture);
      thumbKeys_[static_cast<size_t>(i)] = key;
    }
    row.SetCheckVisible(mono);
  }
  ScrollToActive();
}

void TflmLayerList::ScrollToActive() {
  if (!collection_ || collection_->Count() == 0) return;
  const TLayerItemObject* active = collection_->ActiveItem();
  // While auto refresh is off the collection can be longer than the list, so the active item may
  // have no row yet.
  if (!active || active->Index() >= RowCount()) return;
  QScrollBar* bar = scrLayerList->verticalScrollBar();
  const int h = TflmLayerItem::RowHeight;
  // The row's top as seen in the viewport: index 5 with the bar at 300 gives 545 - 300 = 245.
  const int top = active->Index() * h - bar->value();
  bar->setValue(ScrollPositionForActive(active->Index(), h, scrLayerList->height(), top, bar->value()));
}

void TflmLayerList::RowSelected(TflmLayerItem& row, Qt::MouseButton) {
  if (!collection_) return;
  collection_->ClearActive();
  // The row is matched to its item by name, not by index, so a row that lags behind a reorder
  // still selects the item it shows.
  collection_->SetActiveByName(row.RowName().toStdString());
}

void TflmLayerList::RowMonoToggled(TflmLayerItem& row) {
  if (!collection_) return;
  const std::string name = row.RowName().toStdString();
  // Flips the collection's value rather than the row's, which may be out of date while refreshing
  // is off.
  collection_->SetMonoTarget(name, !collection_->GetMonoTarget(name));
}

}  // namespace kav
