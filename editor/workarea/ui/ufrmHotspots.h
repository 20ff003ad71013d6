#pragma once
// The project's hotspots: their labels and links, and what the active photo is
// to each (a key at a place, the start of where it is hidden, or neither).
// Edits a copy; the caller takes it as one step when the dialog is accepted.
#include <QDialog>
#include <string>
#include <vector>

#include "editor/project/ProjectState.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kav {

class TfrmHotspots : public QDialog {
  Q_OBJECT
 public:
  // `fallback` is where a new point goes on the active photo when it has no place there.
  TfrmHotspots(QWidget* owner, const TProjectState& state, int activePhoto, TSpotPlace fallback);

  const std::vector<THotspot>& Hotspots() const { return spots_; }

  QListWidget* lstSpots;
  QLineEdit *edtLabel, *edtLink;
  QLabel *lblLinkError, *lblKey;
  QPushButton *btnAdd, *btnDelete, *btnPlace, *btnHide, *btnUnkey, *btnOK, *btnCancel;

 private:
  THotspot* Current();
  void Select(int row);
  void Refresh();
  // The active photo's place for the current hotspot: from its keys, else the fallback.
  TSpotPlace PlaceHere() const;

  TProjectState state_;
  std::vector<THotspot>& spots_ = state_.hotspots;
  int active_;
  TSpotPlace fallback_;
  bool filling_ = false;
};

}  // namespace kav
