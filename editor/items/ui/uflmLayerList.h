#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "editor/items/LayerManagement.h"

class QScrollArea;

namespace kav {

class TLayerManagement;
class TflmLayerItem;

// The item list: one row per item of the collection, rebuilt on every change
// of the collection while AutoRefresh is on.
class TflmLayerList : public QWidget {
  Q_OBJECT
 public:
  explicit TflmLayerList(QWidget* parent);
  ~TflmLayerList() override;

  QScrollArea* scrLayerList;

  void SetCollection(TLayerManagement* collection);
  void SetAutoRefresh(bool on);
  // One wheel step down or up.
  void ScrollStep(bool down);
  bool AutoRefresh() const { return autoRefresh_; }
  void RefreshRows();
  void ScrollToActive();

  int RowCount() const { return static_cast<int>(rows_.size()); }
  TflmLayerItem* Row(int index) const { return rows_.at(static_cast<size_t>(index)); }

  // The main window's item commands, offered by every row's pop-up menu.
  std::function<void()> OnAdd, OnDelete, OnUp, OnDown;

 private:
  void RowSelected(TflmLayerItem& row, Qt::MouseButton button);
  void RowMonoToggled(TflmLayerItem& row);
  void ResizeContent();

  TLayerManagement* collection_ = nullptr;
  TLayerManagement::TChangeSignal::TSubscription changes_;
  bool autoRefresh_ = false;
  std::vector<TflmLayerItem*> rows_;  // owned by the content widget
  int rowCounter_ = 0;
  QWidget* content_;
  struct ThumbKey {
    std::string name;
    const void* bitmap = nullptr;
    int width = 0, height = 0, rotation = 0;
    bool operator==(const ThumbKey&) const = default;
  };
  std::vector<ThumbKey> thumbKeys_;  // what each row's thumbnail was drawn from
};

}  // namespace kav
