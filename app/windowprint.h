// The print commands of the explorer and the viewer: which print service call a print tool makes
// for the file and page at hand, and running it through clsPrintPreview in the service's calling
// order (inversion for fax files when the option is on, caption and icon for previews, file and
// pages, then the preview or the silent run).
#pragma once

#include <QIcon>
#include <QString>
#include <optional>

class QWidget;

namespace ombrix {

inline const QString kPrintPreviewCaption = QStringLiteral("Ombrix : Print Preview");
inline const QString kFaxFormatName = QStringLiteral("Microsoft FAX format.");

struct PrintCall {
  bool preview = false;  // LoadFormNow(mode) when true, else PrintSilent(mode)
  int mode = 0;
  QString file;
  int totalPages = 0;
  int currentPage = 1;
  bool invertLoad = false;
  bool operator==(const PrintCall &) const = default;
};

// The call of a print tool of either window; nullopt for any other tool. `shownPage` is the page
// the "current page" tools print (the explorer passes 1); the others pass page 1. Inversion when
// `invertOption` is on and `formatName` is the fax format.
std::optional<PrintCall> printCallForTool(const QString &tool, const QString &file, int totalPages,
                                          int shownPage, bool invertOption, const QString &formatName);

// Runs the call on a new print service object; returns when the preview or the run has ended.
void runPrintCall(const PrintCall &call, QWidget *owner, const QIcon &icon);

}  // namespace ombrix
