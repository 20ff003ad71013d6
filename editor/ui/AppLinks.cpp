#include "editor/ui/AppLinks.h"

#include "common/IniFile.h"
#include "common/appUtil.h"

namespace kav {

TAppLinks AppLinks() {
  // The original player is gone; point at a maintained Flash-compatible player.
  TAppLinks links{QStringLiteral("https://kavelin.example.org/"), QStringLiteral("https://ruffle.rs/#downloads")};
  TIniFile ini;
  std::string error;
  if (ini.LoadFromFile(GetSettingsPath(), error)) {
    links.productPage =
        QString::fromStdString(ini.ReadString("links", "productPage", links.productPage.toStdString()));
    links.flashPlayerPage =
        QString::fromStdString(ini.ReadString("links", "flashPlayerPage", links.flashPlayerPage.toStdString()));
  }
  return links;
}

}  // namespace kav
