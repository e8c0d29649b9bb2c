#include "outside/webpage.h"

#include <QUrl>

#include "platform/runtime/errorlog.h"
#include "platform/ui/dialogs.h"
#include "settings/clsappsettings.h"

namespace ombrix {

bool clsWebPage::OpenWebPage(const QString &strAddress) {
  const QString address = strAddress.trimmed();
  if (address.isEmpty()) return false;
  const QUrl url = QUrl::fromUserInput(address);
  // Anything but a web page (local files, scripts, other schemes) is not handed over: a browser
  // launcher may run what it is given.
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")))
    return false;
  return ui::openUrl(url.toString());
}

QString clsWebPage::MakerAddress() {
  try {
    clsAppSettings settings;
    settings.Init(QStringLiteral("Zentrel"), QStringLiteral("Ombrix 1"));
    return settings.GetSetting(QStringLiteral("Option"), QStringLiteral("MakerWebPage"), Variant(QString()))
        .toText()
        .trimmed();
  } catch (...) {
    logIgnoredError("clsWebPage: read Option/MakerWebPage");
    return {};
  }
}

}  // namespace ombrix
