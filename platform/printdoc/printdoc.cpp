/*
 * Keeps a print job as a list of pages, each a list of picture drawing steps, and replays those
 * steps through one QPainter path for the screen preview, PDF files and CUPS printers. Device and
 * paper settings live on the object until startDoc() takes a snapshot of them (Setup), and every
 * later layout, header and footer reads that snapshot. Pictures are either held images or page
 * keys fetched lazily from a PageSource, with two least-recently-used caches: one for fetched
 * pictures (limited by count) and one for reduced copies on raster devices (limited by bytes).
 * Output needs a finished document: startDoc(), drawing and newPage() calls, then endDoc(). Errors
 * are never returned; fail() throws a ComponentError.
 */
#include "platform/printdoc/printdoc.h"

#include <QDir>
#include <QFontMetricsF>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>

#include "platform/printdoc/cupscalls.h"
#include "platform/printdoc/placement.h"
#include "platform/ui/dialogs.h"

namespace ombrix::printdoc {

namespace {

// Top edge of the header text, in twips from the top of the paper.
constexpr int kHeaderTopTwips = 360;
// Scaled copies of pictures kept for raster devices (the preview), in bytes.
constexpr qint64 kScaledCacheBytes = 64ll << 20;

QString inches(int twips) {
  // Twips shown as inches with two decimals for error texts, e.g. 720 becomes 0.50".
  return QLocale::c().toString(twips / 1440.0, 'f', 2) + QLatin1Char('"');
}

// Bilevel images in the one form that PDF output keeps at one bit per pixel: Format_Mono with
// black at index 0 and white at index 1. Other images are returned as they are.
QImage printableImage(const QImage &image) {
  if (image.depth() != 1 || image.colorCount() != 2) return image;
  // The alpha byte is forced opaque so that palette entries differing only in alpha compare equal
  // to black and white.
  const QRgb c0 = image.color(0) | 0xFF000000u;
  const QRgb c1 = image.color(1) | 0xFF000000u;
  const QRgb black = qRgb(0, 0, 0);
  const QRgb white = qRgb(255, 255, 255);
  if (c0 == black && c1 == white) {
    return image.format() == QImage::Format_Mono ? image : image.convertToFormat(QImage::Format_Mono);
  }
  if (c0 == white && c1 == black) {
    // A white-then-black palette is turned around: inverting the indices and then swapping the
    // table gives black at 0 and white at 1 with the same look.
    QImage out = image.convertToFormat(QImage::Format_Mono);
    out.invertPixels();
    out.setColorTable({black, white});
    return out;
  }
  return image;
}

// The picture's own size in twips, from its resolution (96 dpi when it has none).
QSizeF ownSizeTwips(const QSize &pixels, int dotsPerMeterX, int dotsPerMeterY) {
  auto perInch = [](int dotsPerMeter) {
    // Dots per meter times 0.0254 is dpi, e.g. 7874 gives 200 dpi, so 1728 pixels are 8.64 inches;
    // the clamp keeps the divisor positive and finite.
    const double dpi = dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 96.0;
    return std::clamp(dpi, 1.0, 100000.0);
  };
  return {std::max(1.0, pixels.width() / perInch(dotsPerMeterX) * kTwipsPerInch),
          std::max(1.0, pixels.height() / perInch(dotsPerMeterY) * kTwipsPerInch)};
}

// Keys of reduced copies: page keys and held images' cache keys kept apart.
qint64 pageCopyKey(int pageKey) {
  // Sets bit 62, e.g. page key 5 becomes 2^62 + 5, so a reduced copy of a page is filed under a
  // key apart from its page key.
  return qint64(pageKey) | (qint64(1) << 62);
}

}  // namespace

QString pdfDeviceName() {
  return QStringLiteral("Print to File (PDF)");
}

// The constructor picks the device and paper straight away through refreshDevices(), so a new
// object is ready to print with default settings.
PrintDocument::PrintDocument(QObject *parent) : QObject(parent), docName_(QStringLiteral("Ombrix")) {
  font_ = QFont(QStringLiteral("Arial"), 10);
  refreshDevices();
}

PrintDocument::~PrintDocument() = default;

void PrintDocument::fail(int32_t number, const QString &description) const {
  // Every error path ends here and throws, so callers never continue after fail().
  throw ComponentError(number, QStringLiteral("printdoc.PrintDocument"), description);
}

// ---------------------------------------------------------------------------------------------
// Devices

QString PrintDocument::deviceName(int index) const {
  // An index outside the list gives an empty name rather than an error.
  return index >= 0 && index < devices_.size() ? devices_.at(index) : QString();
}

void PrintDocument::refreshDevices() {
  // The PDF entry is removed and appended again, so it appears once, always last, and the list is
  // never empty, which makes first() below valid.
  devices_ = QPrinterInfo::availablePrinterNames();
  devices_.removeAll(pdfDeviceName());
  devices_.append(pdfDeviceName());
  // The device and paper are chosen again only when the current device has vanished or none was
  // set; otherwise the choices stay.
  if (device_.isEmpty() || !devices_.contains(device_)) {
    const QString preferred = QPrinterInfo::defaultPrinterName();
    device_ = devices_.contains(preferred) && !preferred.isEmpty() ? preferred : devices_.first();
    readDevice();
    const int code = codeForPageSize(deviceDefaultSize_);
    // The device's default paper when it has a code, else Letter.
    paperCode_ = code != kPaperCustom ? code : kPaperLetter;
  }
}

void PrintDocument::readDevice() {
  deviceSizes_.clear();
  deviceResolutions_.clear();
  // The PDF pseudo-device lists no sizes or resolutions: any valid paper is accepted and
  // resolution() uses the wanted dpi as it is.
  if (device_ == pdfDeviceName()) {
    deviceCustom_ = true;
    const bool us = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    deviceDefaultSize_ = QPageSize(us ? QPageSize::Letter : QPageSize::A4);
    return;
  }
  const QPrinterInfo info = QPrinterInfo::printerInfo(device_);
  deviceSizes_ = info.supportedPageSizes();
  deviceCustom_ = info.supportsCustomPageSizes();
  deviceResolutions_ = info.supportedResolutions();
  deviceDefaultSize_ = info.defaultPageSize();
}

void PrintDocument::setDevice(const QString &name) {
  if (!devices_.contains(name))
    fail(kErrUnknownDevice,
         QStringLiteral("The printer \"%1\" is not among the printers of this computer.").arg(name));
  // Choosing the current device again neither re-reads it nor touches the paper.
  if (name == device_) return;
  device_ = name;
  readDevice();
  // The paper is kept when the new device offers it, else the device's default paper, else Letter.
  if (!paperSupported(paperCode_)) {
    const int code = codeForPageSize(deviceDefaultSize_);
    paperCode_ = paperSupported(code) ? code : kPaperLetter;
  }
}

// ---------------------------------------------------------------------------------------------
// Paper

bool PrintDocument::paperSupported(int code) const {
  if (code == kPaperCustom) return deviceCustom_;
  const QPageSize wanted = pageSizeForCode(code);
  if (!wanted.isValid()) return false;
  if (device_ == pdfDeviceName()) return true;
  const QSize twips = pageSizeTwips(wanted);
  return std::any_of(deviceSizes_.begin(), deviceSizes_.end(), [&](const QPageSize &offered) {
    // Papers Qt numbers are matched by id only.
    if (wanted.id() != QPageSize::Custom) return offered.id() == wanted.id();
    // A paper Qt does not number (Folio) is offered when the device has its size, within a point.
    const QSize o = pageSizeTwips(offered);
    // 20 twips are one point, the tolerance named above.
    return std::abs(o.width() - twips.width()) <= 20 && std::abs(o.height() - twips.height()) <= 20;
  });
}

void PrintDocument::setPaperSize(int code) {
  if (!paperSupported(code))
    fail(kErrPaperNotSupported,
         QStringLiteral("The paper size %1 is not offered by the printer \"%2\".").arg(code).arg(device_));
  paperCode_ = code;
}

void PrintDocument::setCustomPaperWidth(int twips) {
  // kMinPaperTwips and kMaxPaperTwips bound both custom sides, as the error text states.
  if (twips < kMinPaperTwips || twips > kMaxPaperTwips)
    fail(kErrPaperRange,
         QStringLiteral("The paper width %1 is out of range: a custom paper is 0.5 to 200 inches wide.")
             .arg(inches(twips)));
  customWidth_ = twips;
}

void PrintDocument::setCustomPaperHeight(int twips) {
  if (twips < kMinPaperTwips || twips > kMaxPaperTwips)
    fail(kErrPaperRange,
         QStringLiteral("The paper height %1 is out of range: a custom paper is 0.5 to 200 inches high.")
             .arg(inches(twips)));
  customHeight_ = twips;
}

void PrintDocument::setOrientation(int orientation) {
  if (orientation != 0 && orientation != 1)
    fail(kErrBadArgument,
         QStringLiteral("The orientation %1 is neither 0 (portrait) nor 1 (landscape).").arg(orientation));
  orientation_ = orientation;
}

int PrintDocument::paperWidth() const {
  const QSize s = paperCode_ == kPaperCustom ? QSize(customWidth_, customHeight_)
                                             : pageSizeTwips(pageSizeForCode(paperCode_));
  // Landscape swaps the sides: a portrait Letter sheet 12240 wide becomes 12240 high.
  return orientation_ == 1 ? s.height() : s.width();
}

int PrintDocument::paperHeight() const {
  const QSize s = paperCode_ == kPaperCustom ? QSize(customWidth_, customHeight_)
                                             : pageSizeTwips(pageSizeForCode(paperCode_));
  return orientation_ == 1 ? s.width() : s.height();
}

// ---------------------------------------------------------------------------------------------
// Margins and quality

void PrintDocument::setMargin(int index, int twips) {
  // Index order is left, top, right, bottom, so (index + 2) % 4 is the opposite margin.
  static const char *const kNames[4] = {"left", "top", "right", "bottom"};
  const bool horizontal = index == 0 || index == 2;
  const int side = horizontal ? paperWidth() : paperHeight();
  const int opposite = margins_[(index + 2) % 4];
  // A margin plus its opposite must stay below the paper side, summed in 64 bits so a large value
  // cannot overflow; e.g. on a side of 12240 twips with an opposite of 1440, 10800 fails and 10799
  // passes. Only the current paper is used for this check.
  if (twips < 0 || twips > kMaxPaperTwips || int64_t(twips) + opposite >= side) {
    fail(kErrMarginRange,
         QStringLiteral("The %1 margin of %2 leaves no room on the paper (%3 %4, opposite margin %5).")
             .arg(QLatin1String(kNames[index]), inches(twips), inches(side),
                  horizontal ? QStringLiteral("wide") : QStringLiteral("high"), inches(opposite)));
  }
  margins_[index] = twips;
}

void PrintDocument::setMarginLeft(int twips) {
  setMargin(0, twips);
}
void PrintDocument::setMarginTop(int twips) {
  setMargin(1, twips);
}
void PrintDocument::setMarginRight(int twips) {
  setMargin(2, twips);
}
void PrintDocument::setMarginBottom(int twips) {
  setMargin(3, twips);
}

void PrintDocument::setPrintQuality(int quality) {
  // Accepts the quality codes from kQualityHigh up to -1 or a positive dpi up to 100000; zero is
  // refused.
  if (quality == 0 || quality < kQualityHigh || quality > 100000)
    fail(kErrBadArgument,
         QStringLiteral("The print quality %1 is neither -1 to -4 nor a resolution in dpi.").arg(quality));
  quality_ = quality;
}

int PrintDocument::resolution() const {
  static constexpr int kWanted[4] = {150, 300, 600, 1200};
  // Codes -1 to -4 index the table: -1 asks 150 dpi, -4 asks 1200 dpi.
  const int wanted = quality_ > 0 ? quality_ : kWanted[-quality_ - 1];
  if (deviceResolutions_.isEmpty()) return wanted;
  int best = deviceResolutions_.first();
  for (int r : deviceResolutions_)
    if (r > 0 && std::abs(r - wanted) < std::abs(best - wanted)) best = r;
  return best > 0 ? best : wanted;
}

// ---------------------------------------------------------------------------------------------
// The document

PrintDocument::Setup PrintDocument::currentSetup() const {
  Setup s;
  s.layout = pageLayout();
  // Copies the margins into the snapshot so later setMargin calls do not change a started
  // document.
  std::copy(std::begin(margins_), std::end(margins_), s.margins);
  s.header = header_;
  s.footer = footer_;
  s.paperWidth = paperWidth();
  s.paperHeight = paperHeight();
  return s;
}

const PrintDocument::Setup &PrintDocument::documentSetup() const {
  return docSetup_;
}

QPageLayout PrintDocument::pageLayout() const {
  // With a document, its snapshot decides the layout; later paper changes apply only to the next
  // startDoc().
  if (hasDocument_) return docSetup_.layout;
  const QPageSize size =
      paperCode_ == kPaperCustom ? customPageSize(customWidth_, customHeight_) : pageSizeForCode(paperCode_);
  return QPageLayout(size, orientation_ == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void PrintDocument::startDoc() {
  // Cleared first because currentSetup() calls pageLayout(), which would otherwise return the old
  // document's layout.
  hasDocument_ = false;  // so that pageLayout() reads the current setup
  docSetup_ = currentSetup();
  pages_.clear();
  // A started document always has one empty page to draw on.
  pages_.emplace_back();
  building_ = true;
  hasDocument_ = true;
  Q_EMIT DocumentChanged();
}

void PrintDocument::newPage() {
  if (!building_)
    fail(kErrDocumentState, QStringLiteral("A new page needs an open document (start one first)."));
  pages_.emplace_back();
  Q_EMIT DocumentChanged();
}

void PrintDocument::drawPicture(const QImage &image, const QRectF &rect, int style) {
  if (!building_)
    fail(kErrDocumentState, QStringLiteral("Drawing needs an open document (start one first)."));
  if (!isValidPictureStyle(style))
    fail(kErrBadArgument, QStringLiteral("The picture style %1 is unknown.").arg(style));
  // A held picture is stored already converted by printableImage; page key -1 marks it as held.
  pages_.back().ops.push_back(DrawOp{printableImage(image), -1, rect, style});
  Q_EMIT DocumentChanged();
}

void PrintDocument::drawPicture(int pageKey, const QRectF &rect, int style) {
  if (!building_)
    fail(kErrDocumentState, QStringLiteral("Drawing needs an open document (start one first)."));
  if (!isValidPictureStyle(style))
    fail(kErrBadArgument, QStringLiteral("The picture style %1 is unknown.").arg(style));
  // Only the key is stored; the picture is fetched from the page source when a page is replayed.
  pages_.back().ops.push_back(DrawOp{QImage(), pageKey, rect, style});
  Q_EMIT DocumentChanged();
}

void PrintDocument::endDoc() {
  if (!building_) fail(kErrDocumentState, QStringLiteral("There is no open document to end."));
  // The pages stay; ending only allows output and forbids further drawing.
  building_ = false;
  Q_EMIT DocumentChanged();
}

void PrintDocument::abortDoc() {
  const bool had = hasDocument_;
  building_ = false;
  hasDocument_ = false;
  pages_.clear();
  // Notifies only when there was a document to drop.
  if (had) Q_EMIT DocumentChanged();
}

int PrintDocument::pageCount() const {
  return hasDocument_ ? int(pages_.size()) : 0;
}

void PrintDocument::setPageSource(PageSource source) {
  source_ = std::move(source);
  // New keys may mean other pictures, so everything known about the old ones is dropped.
  invalidatePages();
}

void PrintDocument::setPageCacheSize(int pages) {
  // Negative sizes become 0, which disables caching; extra entries are dropped from the back, the
  // least recently used.
  cacheSize_ = std::max(0, pages);
  while (int(cache_.size()) > cacheSize_) cache_.pop_back();
}

void PrintDocument::invalidatePages() {
  cache_.clear();
  infos_.clear();
  scaled_.clear();
  scaledBytes_ = 0;
}

QImage PrintDocument::sourceImage(int pageKey) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first == pageKey) {
      // A hit moves the entry to the front, keeping the list in least-recently-used order.
      cache_.splice(cache_.begin(), cache_, it);
      return cache_.front().second;
    }
  }
  if (!source_) return {};
  QImage image = printableImage(source_(pageKey));
  // Null results are not cached, so a missing page is asked for again on the next replay.
  if (cacheSize_ > 0 && !image.isNull()) {
    cache_.emplace_front(pageKey, image);
    while (int(cache_.size()) > cacheSize_) cache_.pop_back();
  }
  return image;
}

QImage PrintDocument::deviceImage(qint64 key, const std::function<QImage()> &image, const QSize &size) {
  for (auto it = scaled_.begin(); it != scaled_.end(); ++it) {
    // A copy matches only with the same key and the same size; one picture can have several copies
    // at different sizes.
    if (it->key == key && it->size == size) {
      scaled_.splice(scaled_.begin(), scaled_, it);
      return scaled_.front().image;
    }
  }
  // The full picture is fetched only on a miss.
  const QImage picture = image();
  if (picture.isNull()) return {};
  // Bilevel pages are scaled through grey levels so that a reduced fax page stays legible.
  const QImage source = picture.depth() == 1 ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
  QImage out = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  scaled_.push_front(Scaled{key, size, out});
  scaledBytes_ += out.sizeInBytes();
  // Oldest copies go first until the total is within 64 MiB, but the newest always stays, even
  // when it alone is larger.
  while (scaledBytes_ > kScaledCacheBytes && scaled_.size() > 1) {
    scaledBytes_ -= scaled_.back().image.sizeInBytes();
    scaled_.pop_back();
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Replay

QTransform PrintDocument::twipsTransform(double dpiX, double dpiY) {
  // Maps twips to device pixels, e.g. 600 dpi scales by 600 / 1440, about 0.42 pixels per twip.
  return QTransform::fromScale(dpiX / kTwipsPerInch, dpiY / kTwipsPerInch);
}

void PrintDocument::renderPage(QPainter &painter, int page) {
  // Pages outside 1 to pageCount() are skipped silently.
  if (!hasDocument_ || page < 1 || page > int(pages_.size())) return;
  const Setup &setup = documentSetup();
  const QRectF paper(0, 0, setup.paperWidth, setup.paperHeight);
  painter.save();
  // Intersected with any existing clip, so nothing is drawn beyond the paper.
  painter.setClipRect(paper, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (const DrawOp &op : pages_[size_t(page - 1)].ops) drawOp(painter, op, paper);
  // The signals come after the pictures, so handlers run after those and before the header or
  // footer is drawn.
  Q_EMIT BeforeHeader(page);
  drawHeaderFooter(painter, setup.header, kHeaderTopTwips, true, page);
  Q_EMIT BeforeFooter(page);
  // The footer's top edge is the bottom margin line, so it is drawn inside the bottom margin.
  drawHeaderFooter(painter, setup.footer, setup.paperHeight - setup.margins[3], false, page);
  painter.restore();
}

void PrintDocument::drawOp(QPainter &painter, const DrawOp &op, const QRectF &paper) {
  // The picture itself is fetched only when it is needed: for a printer or PDF file, or when no
  // reduced copy of the size wanted is kept.
  QImage image = op.image;
  // A held image is present already; a page key's picture counts as fetched only after the lambda
  // runs once.
  bool fetched = !image.isNull();
  auto picture = [&]() -> QImage {
    if (!fetched) {
      image = sourceImage(op.pageKey);
      fetched = true;
    }
    return image;
  };
  PictureInfo info;
  if (op.image.isNull()) {
    // Size and resolution are remembered per page key, so later replays can lay out and use a kept
    // reduced copy without fetching the picture.
    const auto known = infos_.find(op.pageKey);
    if (known != infos_.end()) {
      info = known->second;
    } else {
      const QImage fresh = picture();
      // A page the source cannot supply is left out of the page.
      if (fresh.isNull()) return;
      info = PictureInfo{fresh.size(), fresh.dotsPerMeterX(), fresh.dotsPerMeterY()};
      infos_[op.pageKey] = info;
    }
  } else {
    info = PictureInfo{image.size(), image.dotsPerMeterX(), image.dotsPerMeterY()};
  }
  const QRectF area = op.rect.normalized();
  const Placement placement =
      placePicture(op.style, area, ownSizeTwips(info.pixels, info.dotsPerMeterX, info.dotsPerMeterY));
  // Nothing to draw when the style yields neither rectangles nor a pattern.
  if (placement.rects.empty() && !placement.pattern) return;
  const QRectF clip = area.intersected(paper);
  if (clip.isEmpty()) return;
  painter.save();
  painter.setClipRect(clip, Qt::IntersectClip);
  // The preview paints on a raster device: pictures reduced there are scaled once (smoothly,
  // through grey for bilevel pages) and kept, so repaints and scrolling stay cheap. Printers and
  // PDF files get the picture itself.
  const bool raster = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
  const qint64 copyKey = op.image.isNull() ? pageCopyKey(op.pageKey) : op.image.cacheKey();
  auto forDevice = [&](const QSizeF &logical) -> QImage {
    if (!raster) return picture();
    const QRectF device = painter.transform().mapRect(QRectF(QPointF(0, 0), logical));
    // The picture itself is used unless the device size drops below 75 % of its pixels in either
    // direction; e.g. a 1728 by 2200 page shown at 400 by 512 pixels gets a reduced copy of that
    // size.
    if (device.width() >= info.pixels.width() * 0.75 && device.height() >= info.pixels.height() * 0.75)
      return picture();
    const QSize size(std::max(1, int(std::lround(device.width()))),
                     std::max(1, int(std::lround(device.height()))));
    return deviceImage(copyKey, picture, size);
  };
  if (placement.pattern) {
    // A 1-bit texture would be a stencil drawn in the pen's colour; patterns get grey levels.
    QImage tile = forDevice(placement.tileSize);
    // Reduced copies of bilevel pages are already grey, so this converts only pictures used at
    // full size.
    if (tile.depth() == 1) tile = tile.convertToFormat(QImage::Format_Grayscale8);
    if (!tile.isNull()) {
      QTransform t;
      t.translate(area.left(), area.top());
      // Scales the tile's pixels to the tile size in twips with the tiling starting at the area's
      // corner; e.g. a 100 pixel tile 1440 twips wide scales by 14.4.
      t.scale(placement.tileSize.width() / tile.width(), placement.tileSize.height() / tile.height());
      QBrush brush(tile);
      brush.setTransform(t);
      painter.fillRect(clip, brush);
    }
  } else {
    for (const QRectF &r : placement.rects) {
      // Copies outside the clip are neither fetched nor scaled.
      if (!r.intersects(clip)) continue;
      const QImage drawn = forDevice(r.size());
      if (!drawn.isNull()) painter.drawImage(r, drawn);
    }
  }
  painter.restore();
}

void PrintDocument::drawHeaderFooter(QPainter &painter, const QString &text, double top, bool header,
                                     int page) {
  Q_UNUSED(header);
  if (text.isEmpty()) return;
  const Setup &setup = documentSetup();
  // headerSections() yields three texts drawn left, centred and right across the same band.
  const std::array<QString, 3> sections = headerSections(text, page);
  QFont f = font_;
  // Pixel-sized fonts count 0.75 points per pixel; a font with no size uses 10 points.
  const double points =
      f.pointSizeF() > 0 ? f.pointSizeF() : (f.pixelSize() > 0 ? f.pixelSize() * 0.75 : 10.0);
  // The painter works in twips and a point is 20 twips, so 10 points become a pixel size of 200.
  f.setPixelSize(std::max(1, int(std::lround(points * 20))));  // twips
  painter.save();
  painter.setFont(f);
  painter.setPen(textColor_);
  const QFontMetricsF metrics(f);
  const double lineHeight = metrics.lineSpacing();
  double left = setup.margins[0];
  double right = setup.paperWidth - setup.margins[2];
  // Margins that cross leave no band; the text then spans the whole paper width.
  if (right <= left) {
    left = 0;
    right = setup.paperWidth;
  }
  static constexpr Qt::Alignment kAlign[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  for (int i = 0; i < 3; ++i) {
    double y = top;
    for (const QString &line : sections[size_t(i)].split(QLatin1Char('\n'))) {
      // Lines starting below the paper are not drawn; empty lines still take their line height.
      if (y > setup.paperHeight) break;
      if (!line.isEmpty())
        painter.drawText(QRectF(left, y, right - left, lineHeight),
                         int(kAlign[i] | Qt::AlignTop) | Qt::TextSingleLine, line);
      y += lineHeight;
    }
  }
  painter.restore();
}

// ---------------------------------------------------------------------------------------------
// Output

std::pair<int, int> PrintDocument::pageRange(int from, int to) const {
  if (!hasDocument_) fail(kErrDocumentState, QStringLiteral("There is no document to print."));
  if (building_)
    fail(kErrDocumentState, QStringLiteral("The document is still being built; end it before printing."));
  const int count = int(pages_.size());
  // A negative `to` means the last page; e.g. with 5 pages, 0 to -1 gives 1 to 5 and 9 to 9 gives
  // 5 to 5, while 4 to 2 fails.
  const int first = std::clamp(from, 1, count);
  const int last = to < 0 ? count : std::clamp(to, 1, count);
  if (last < first)
    fail(kErrBadArgument, QStringLiteral("The page range %1 to %2 is empty.").arg(from).arg(to));
  return {first, last};
}

void PrintDocument::replayPages(QPainter &painter, QPagedPaintDevice &device, int from, int to, double dpi) {
  // Cleared at the start, so only a request made during this replay stops it.
  cancelRequested_ = false;
  for (int page = from; page <= to; ++page) {
    Q_EMIT PrintProgress(page, from, to);
    if (cancelRequested_) fail(kErrCancelled, QStringLiteral("Printing was cancelled."));
    // A handler may have processed events that dropped or rebuilt the document meanwhile.
    if (!hasDocument_ || building_ || to > int(pages_.size()))
      fail(kErrDocumentState, QStringLiteral("The document changed while it was being printed."));
    // The device starts on its first page; each later page needs newPage().
    if (page > from && !device.newPage())
      fail(kErrPrintFailed, QStringLiteral("A new page could not be started."));
    // Set again on every page so each one starts from the twips mapping whatever the previous page
    // left.
    painter.setTransform(twipsTransform(dpi, dpi));
    renderPage(painter, page);
  }
}

void PrintDocument::printToCups(const QString &printer, int from, int to, const JobOptions &job) {
  QString cupsError;
  const CupsCalls *cups = cupsCalls(cupsError);
  if (!cups) fail(kErrPrintFailed, QStringLiteral("The printer \"%1\" cannot be used: %2").arg(printer, cupsError));
  // Looked up only to check that the printer still exists; the destination is freed at once.
  cups_dest_t *dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), nullptr);
  if (!dest)
    fail(kErrPrinterUnavailable, QStringLiteral("The printer \"%1\" is no longer available.").arg(printer));
  cups->freeDests(1, dest);
  // The job is the replayed document as a PDF file, handed to CUPS only once it is complete: a
  // failed or cancelled output never starts a job.
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/ombrix-print-XXXXXX.pdf"));
  if (!file.open())
    fail(kErrPrintFailed, QStringLiteral("The print job cannot be prepared: %1").arg(file.errorString()));
  writePdfTo(file, from, to, kErrPrintFailed);
  if (!file.flush() || file.error() != QFileDevice::NoError)
    fail(kErrPrintFailed, QStringLiteral("The print job cannot be prepared: %1").arg(file.errorString()));

  // The sheet: the device's own name for the paper when it lists it, else Qt's; custom sizes in
  // points. Landscape pages are turned onto the sheet by CUPS.
  const QPageSize size = pageLayout().pageSize();
  QString media;
  if (!size.isValid() || size.id() == QPageSize::Custom) {
    const QSizeF points = size.size(QPageSize::Point);
    // A custom size becomes e.g. Custom.360x504pt for a 5 by 7 inch paper.
    media = QStringLiteral("Custom.%1x%2pt").arg(points.width()).arg(points.height());
  } else {
    media = size.key();
    for (const QPageSize &offered : deviceSizes_)
      if (offered.id() == size.id()) media = offered.key();
  }
  cups_option_t *options = nullptr;
  int count = 0;
  auto add = [&](const char *name, const QString &value) {
    // addOption returns the new count, which the lambda keeps for the next call and for printFile.
    count = cups->addOption(name, value.toUtf8().constData(), count, &options);
  };
  add("media", media);
  // Copies and collate are sent only for more than one copy.
  if (job.copies > 1) {
    add("copies", QString::number(job.copies));
    add("collate", job.collate ? QStringLiteral("true") : QStringLiteral("false"));
  }
  switch (job.duplex) {
    case QPrinter::DuplexLongSide:
      add("sides", QStringLiteral("two-sided-long-edge"));
      break;
    case QPrinter::DuplexShortSide:
      add("sides", QStringLiteral("two-sided-short-edge"));
      break;
    case QPrinter::DuplexAuto:
      // Automatic duplex flips on the short edge for landscape pages and on the long edge for
      // portrait.
      add("sides", pageLayout().orientation() == QPageLayout::Landscape
                       ? QStringLiteral("two-sided-short-edge")
                       : QStringLiteral("two-sided-long-edge"));
      break;
    case QPrinter::DuplexNone:
      break;
  }
  if (job.grey) add("print-color-mode", QStringLiteral("monochrome"));
  const int id = cups->printFile(printer.toUtf8().constData(), QFile::encodeName(file.fileName()).constData(),
                               docName_.toUtf8().constData(), count, options);
  cups->freeOptions(count, options);
  // A job id of 0 is the failure case; the reason comes from CUPS's last error.
  if (id == 0)
    fail(kErrPrintFailed, QStringLiteral("The printer \"%1\" did not take the job: %2")
                              .arg(printer, QString::fromUtf8(cups->lastErrorString())));
  lastJobId_ = id;
}

void PrintDocument::printPages(int from, int to) {
  const auto [first, last] = pageRange(from, to);
  if (device_ == pdfDeviceName()) {
    writePdf(outputFileName_, first, last);
    return;
  }
  // Plain printing sends a single copy with the default job options.
  printToCups(device_, first, last, JobOptions{});
}

bool PrintDocument::printWithDialog(QWidget *owner) {
  // Checks that a finished document exists before the dialog is shown; the result is not needed.
  pageRange(1, -1);  // a document must be there
  QPrinter printer(QPrinter::HighResolution);
  if (device_ == pdfDeviceName()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(outputFileName_);
  } else {
    printer.setPrinterName(device_);
  }
  printer.setPageLayout(pageLayout());
  ui::PrintDialogRequest request;
  request.minPage = 1;
  request.maxPage = pageCount();
  request.owner = owner;
  if (!ui::printDialog(printer, request)) return false;
  int from = 1;
  int to = -1;
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = printer.fromPage();
    to = printer.toPage();
  } else if (printer.printRange() == QPrinter::CurrentPage) {
    // A current-page choice prints page 1.
    from = to = 1;
  }
  // The dialog's range is clamped to the pages as any other request.
  const auto [first, last] = pageRange(from, to);
  // The user can choose PDF output in the dialog even when a printer is the device.
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    writePdf(printer.outputFileName(), first, last);
    return true;
  }
  JobOptions job;
  job.copies = std::max(1, printer.copyCount());
  job.collate = printer.collateCopies();
  job.duplex = printer.duplex();
  job.grey = printer.colorMode() == QPrinter::GrayScale;
  printToCups(printer.printerName(), first, last, job);
  return true;
}

void PrintDocument::writePdfTo(QIODevice &device, int from, int to, int32_t errorNumber) {
  QPdfWriter writer(&device);
  if (!writer.setPageLayout(pageLayout()))
    fail(errorNumber,
         QStringLiteral("A PDF page cannot take the paper %1.").arg(pageLayout().pageSize().name()));
  writer.setResolution(resolution());
  writer.setTitle(docName_);
  writer.setCreator(QStringLiteral("Ombrix"));
  QPainter painter;
  if (!painter.begin(&writer)) fail(errorNumber, QStringLiteral("The PDF output could not start."));
  // The writer's resolution is also the replay dpi, so twips map onto the writer's device units.
  replayPages(painter, writer, from, to, writer.resolution());
  painter.end();
}

void PrintDocument::writePdf(const QString &path, int from, int to) {
  const auto [first, last] = pageRange(from, to);
  if (path.isEmpty()) fail(kErrPdfWrite, QStringLiteral("No file was named for the PDF output."));
  // QSaveFile writes beside the target and replaces it only on commit, so a failed output leaves
  // any earlier file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    fail(kErrPdfWrite,
         QStringLiteral("The PDF file \"%1\" cannot be written: %2").arg(path, file.errorString()));
  writePdfTo(file, first, last, kErrPdfWrite);
  // commit() flushes too but reports a short write (a full disk) as success: flush first.
  if (!file.flush() || file.error() != QFileDevice::NoError) {
    const QString reason = file.errorString();
    // Discards the partial output before throwing.
    file.cancelWriting();
    fail(kErrPdfWrite, QStringLiteral("The PDF file \"%1\" could not be written: %2").arg(path, reason));
  }
  if (!file.commit())
    fail(kErrPdfWrite,
         QStringLiteral("The PDF file \"%1\" could not be written: %2").arg(path, file.errorString()));
}

}  // namespace ombrix::printdoc
