#pragma once
#include <QString>

namespace kav {

// Web addresses the editor opens. Defaults can be replaced per user in the
// settings file (section "links", keys "productPage" and "flashPlayerPage").
struct TAppLinks {
  QString productPage;
  QString flashPlayerPage;
};

TAppLinks AppLinks();

}  // namespace kav
