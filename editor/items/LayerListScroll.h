#pragma once
// Where the item list scrolls so that the active row is in view.

namespace kav {

// rowTop is the active row's top relative to the visible box. Returns the new
// vertical scroll position, or `current` when the row is already in view.
inline int ScrollPositionForActive(int index, int rowHeight, int boxHeight, int rowTop, int current) {
  if (rowHeight <= 0 || index < 0) return current;
  if (rowTop < 0) return index * rowHeight;                 // above: becomes the first row
  if (rowTop + rowHeight <= boxHeight) return current;      // wholly visible
  const int visibleRows = boxHeight / rowHeight;
  return (index - visibleRows + 1) * rowHeight;             // below: becomes the last whole row
}

}  // namespace kav
