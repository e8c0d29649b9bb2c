/*
 * Shows the image save dialog, either through the installed answerer or as Qt's own save dialog
 * with extra controls below the file list. Both paths first settle the proposed type (the
 * request's index if valid, else the type matching the file name's ending, else the first) and
 * both end in normalised, which keeps the answer within what the chosen type offers and adds its
 * ending. In the real dialog, showType refills the depth list and enables quality on each filter
 * change, while wantedBits keeps the user's depth across type changes.
 */
#include "platform/ui/imagesavedialog.h"
#include "platform/ui/placed.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

namespace ombrix::ui {

namespace {

// Entries of the depth list; a depth not listed gets the plain "N bits" text.
QString bitsLabel(int bits) {
  switch (bits) {
    case 1:
      return QStringLiteral("1 bit (black and white)");
    case 4:
      return QStringLiteral("4 bits (16 colours)");
    case 8:
      return QStringLiteral("8 bits");
    case 16:
      return QStringLiteral("16 bits");
    case 24:
      return QStringLiteral("24 bits (true colour)");
    case 32:
      return QStringLiteral("32 bits (with transparency)");
  }
  return QStringLiteral("%1 bits").arg(bits);
}

QString withEnding(const QString &name, const ImageSaveFormat &format) {
  // A name with any ending keeps it, even one of another type: with a jpg type, "scan.tif" stays
  // as it is and "scan" becomes "scan.jpg".
  if (name.isEmpty() || format.suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
  return name + u'.' + format.suffix;
}

// Fills in what the answer leaves open and keeps every value within what the dialog offers.
ImageSaveChoice normalised(const ImageSaveDialogRequest &request, int proposedIndex, QString fileName,
                           int formatIndex, int bits, int quality, int page) {
  ImageSaveChoice c;
  // A -1 or out-of-range answer index falls back to the proposed type.
  c.formatIndex = formatIndex >= 0 && formatIndex < request.formats.size() ? formatIndex : proposedIndex;
  const ImageSaveFormat &format = request.formats[c.formatIndex];
  c.formatCode = format.formatCode;
  // A depth of 0 means as proposed, so the request's depth is tried against the chosen type
  // instead.
  c.bitsPerPixel = bitsForFormat(format, bits > 0 ? bits : request.bitsPerPixel);
  c.quality = std::clamp(quality > 0 ? quality : request.quality, 1, 100);
  // The page stays within 1..pageCount, and a pageCount below 1 counts as 1.
  c.page = std::clamp(page > 0 ? page : 1, 1, std::max(1, request.pageCount));
  c.fileName = withEnding(fileName, format);
  return c;
}

}  // namespace

// Offered {1, 8, 24} with default 24: proposed 16 gives 24; offered {8} with default 24 gives 8;
// an empty list gives the default.
int bitsForFormat(const ImageSaveFormat &format, int proposed) {
  if (format.bitsPerPixel.contains(proposed)) return proposed;
  if (format.bitsPerPixel.contains(format.defaultBits) || format.bitsPerPixel.isEmpty())
    return format.defaultBits;
  return format.bitsPerPixel.front();
}

int formatIndexForName(const QList<ImageSaveFormat> &formats, const QString &fileName) {
  const QString ending = QFileInfo(fileName).suffix().toLower();
  if (ending.isEmpty()) return -1;
  for (int i = 0; i < formats.size(); ++i) {
    for (const QString &pattern : formats[i].filter.patterns) {
      // Only a pattern of exactly "*." plus the ending matches: "Photo.JPG" gives "jpg", which
      // matches "*.jpg" or "*.JPG".
      if (pattern.toLower() == QStringLiteral("*.") + ending) return i;
    }
  }
  return -1;
}

std::optional<ImageSaveChoice> imageSaveDialog(const ImageSaveDialogRequest &request) {
  // Without this, the formats[proposed] lookups below would index an empty list.
  if (request.formats.isEmpty()) return std::nullopt;
  int proposed = request.formatIndex;
  if (proposed < 0 || proposed >= request.formats.size())
    proposed = formatIndexForName(request.formats, request.fileName);
  if (proposed < 0) proposed = 0;

  if (hasAnswerer()) {
    DialogRequest r;
    r.kind = DialogKind::ImageSave;
    r.owner = request.owner;
    r.title = request.title;
    r.folder = request.folder;
    r.fileName = request.fileName;
    r.filterIndex = proposed;
    r.defaultSuffix = request.formats[proposed].suffix;
    for (const ImageSaveFormat &f : request.formats) r.filters << f.filter;
    r.saveFormats = request.formats;
    r.bitsPerPixel = bitsForFormat(request.formats[proposed], request.bitsPerPixel);
    r.quality = request.quality;
    r.pageCount = std::max(1, request.pageCount);
    const DialogAnswer a = answerRequest(r);
    // An accepted answer without a non-empty first file is treated as a cancel.
    if (!a.accepted || a.files.isEmpty() || a.files.front().isEmpty()) return std::nullopt;
    return normalised(request, proposed, a.files.front(), a.filterIndex, a.bitsPerPixel, a.quality, a.page);
  }

  Placed<QFileDialog> dialog(request.owner,
                     request.title.isEmpty() ? QGuiApplication::applicationDisplayName() : request.title,
                     qtDialogFolder(request.folder));
  // Qt's own dialog, so that the choices can sit below the file list.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const ImageSaveFormat &f : request.formats) filters << qtNameFilter(f.filter);
  dialog.setNameFilters(filters);
  // The filters are built in format order, so filter i is format i; this selection and the indexOf
  // in the filterSelected handler rely on it.
  dialog.selectNameFilter(filters[proposed]);
  dialog.setDefaultSuffix(request.formats[proposed].suffix);
  if (!request.fileName.isEmpty()) dialog.selectFile(qtDialogSelection(request.folder, request.fileName));

  auto *bits = new QComboBox(&dialog);
  auto *quality = new QSpinBox(&dialog);
  quality->setRange(1, 100);
  quality->setValue(std::clamp(request.quality, 1, 100));
  auto *page = new QSpinBox(&dialog);
  page->setRange(1, std::max(1, request.pageCount));
  auto *qualityLabel = new QLabel(QStringLiteral("Quality (1-100):"), &dialog);
  // The controls go into the layout only when it is a grid; otherwise they are left out of it.
  if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
    int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Bits per pixel:"), &dialog), row, 0);
    grid->addWidget(bits, row++, 1);
    grid->addWidget(qualityLabel, row, 0);
    grid->addWidget(quality, row++, 1);
    if (request.pageCount > 1) {
      grid->addWidget(new QLabel(QStringLiteral("Page:"), &dialog), row, 0);
      grid->addWidget(page, row, 1);
    } else {
      page->hide();
    }
  }
  // Tracks the type last shown, so the result uses the filter the user ended on rather than the
  // proposed one.
  int current = proposed;
  int wantedBits = request.bitsPerPixel;
  const auto showType = [&](int index) {
    if (index < 0 || index >= request.formats.size()) return;
    current = index;
    const ImageSaveFormat &f = request.formats[index];
    bits->clear();
    for (int b : f.bitsPerPixel) bits->addItem(bitsLabel(b), b);
    // When the wanted depth is not in the list (an empty list), findData gives -1 and index 0 is
    // used.
    bits->setCurrentIndex(std::max(0, int(bits->findData(bitsForFormat(f, wantedBits)))));
    quality->setEnabled(f.quality);
    qualityLabel->setEnabled(f.quality);
    dialog.setDefaultSuffix(f.suffix);
  };
  showType(proposed);
  // activated fires only on a user choice, not on showType's setCurrentIndex, so wantedBits holds
  // the user's pick when the type changes.
  QObject::connect(bits, &QComboBox::activated, &dialog, [&] { wantedBits = bits->currentData().toInt(); });
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&](const QString &filter) { showType(int(filters.indexOf(filter))); });

  // Runs after the controls are added so its sizing allows for them.
  readableFileColumns(dialog);  // with the choices below the list in place
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Maps the shown name back to the name on disk and asks before replacing a file the dialog could
  // not see; nullopt means refused or ambiguous.
  const std::optional<QStringList> chosen = namesOnDisk({dialog.selectedFiles().front()}, request.owner, true,
                                                          proposedPath(request.folder, request.fileName));
  if (!chosen) return std::nullopt;
  // With an empty depth list currentData is invalid and gives 0, so normalised falls back to the
  // request's depth.
  return normalised(request, proposed, chosen->front(), current, bits->currentData().toInt(), quality->value(),
                    page->value());
}

}  // namespace ombrix::ui
