// PrintDocument: the print document control — page setup, header and footer, a recorded document
// of pages, and its output to a printer of the machine's CUPS or to a PDF file.
//
// Devices are the CUPS destinations in CUPS's order followed by "Print to File (PDF)", which is
// always there and writes the file named by outputFileName(). The page setup (device, paper code,
// custom size, orientation, margins, print quality) belongs to the control; startDoc() takes a
// copy of it with the header and footer texts, so a document is replayed exactly as it was built.
//
// A document is a list of pages; each page holds draw operations (a picture, a rectangle in twips
// from the paper's top-left corner, a style code of placement.h). A picture is either an image held
// by the document or a page key: the replay asks the page source for the key's image when it
// draws that page and keeps only the last few in a small cache, so memory does not grow with the
// page count. The same replay (renderPage) paints the preview, the printer and the PDF file; pages
// with 1-bit pictures reach printers and PDF files as 1-bit images. A printer gets the replayed
// document as a PDF job through CUPS, handed over only once it is complete (a failed or
// cancelled output starts no job).
//
// Notifications, on the calling thread, during every replay of a page:
//   BeforeHeader(page)  just before the header line of a page is drawn; a handler sets the font
//                       and text colour for it with setFont()/setTextColor().
//   BeforeFooter(page)  the same for the footer line.
//   DocumentChanged()   a document was started, got a page or a drawing, ended or was aborted.
//   PrintProgress(page, first, last)  during printPages/printWithDialog/writePdf, before each page
//                       is output; a handler may process events and call cancelPrint().
//
// Failures raise ComponentError (numbers kPrintDocErrorBase + n) and leave the setup as it was;
// a failed PDF write leaves no file behind and an existing file untouched.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/printdoc/papers.h"
#include "platform/runtime/componenterror.h"

class QIODevice;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace ombrix::printdoc {

inline constexpr int32_t kPrintDocErrorBase = errNumber(0x80045400u);
inline constexpr int32_t kErrUnknownDevice = kPrintDocErrorBase + 1;  // device not in the list
inline constexpr int32_t kErrPaperNotSupported = kPrintDocErrorBase + 2;
inline constexpr int32_t kErrPaperRange = kPrintDocErrorBase + 3;     // custom size out of range
inline constexpr int32_t kErrMarginRange = kPrintDocErrorBase + 4;    // margin does not fit
inline constexpr int32_t kErrDocumentState = kPrintDocErrorBase + 5;  // no document open, ...
inline constexpr int32_t kErrBadArgument = kPrintDocErrorBase + 6;    // style code, page range
inline constexpr int32_t kErrPrinterUnavailable = kPrintDocErrorBase + 7;
inline constexpr int32_t kErrPrintFailed = kPrintDocErrorBase + 8;
inline constexpr int32_t kErrPdfWrite = kPrintDocErrorBase + 9;
inline constexpr int32_t kErrCancelled = kPrintDocErrorBase + 10;  // cancelPrint() during output

// Print quality values of the Windows numbering; a positive quality is a resolution in dpi.
inline constexpr int kQualityDraft = -1;
inline constexpr int kQualityLow = -2;
inline constexpr int kQualityMedium = -3;
inline constexpr int kQualityHigh = -4;

// Limits of the custom paper: 0.5 inch to 200 inches a side (200 inches is the largest page a
// PDF file can describe).
inline constexpr int kMinPaperTwips = 720;
inline constexpr int kMaxPaperTwips = 288000;

// The device that writes a PDF file.
QString pdfDeviceName();  // "Print to File (PDF)"

// Supplies the image of a page key when a page is replayed. Called on the replaying thread; an
// image that cannot be had is returned null (the operation then draws nothing).
using PageSource = std::function<QImage(int pageKey)>;

class PrintDocument : public QObject {
  Q_OBJECT
 public:
  explicit PrintDocument(QObject *parent = nullptr);
  ~PrintDocument() override;

  // ---- Devices
  // Device names: the CUPS destinations (read again by refreshDevices) and pdfDeviceName() last.
  QStringList devices() const { return devices_; }
  int deviceCount() const { return int(devices_.size()); }
  QString deviceName(int index) const;  // empty outside 0..count-1
  void refreshDevices();
  // The current device: CUPS's default destination, else its first one, else the PDF device.
  QString device() const { return device_; }
  // Selects a listed device (kErrUnknownDevice otherwise). The paper code is kept when the new
  // device offers it, else it becomes the device's default paper; the print quality is applied
  // to the new device's resolutions.
  void setDevice(const QString &name);
  // The file "Print to File (PDF)" writes.
  QString outputFileName() const { return outputFileName_; }
  void setOutputFileName(const QString &path) { outputFileName_ = path; }
  // Title of the documents sent to printers (the job name) and of PDF files.
  QString docName() const { return docName_; }
  void setDocName(const QString &name) { docName_ = name; }

  // ---- Paper
  // True when the current device offers the paper of `code` (256: custom sizes).
  bool paperSupported(int code) const;
  int paperSize() const { return paperCode_; }
  void setPaperSize(int code);  // kErrPaperNotSupported when the device does not offer it
  // Custom paper size in twips, used while the paper code is 256 (portrait width and height).
  int customPaperWidth() const { return customWidth_; }
  int customPaperHeight() const { return customHeight_; }
  void setCustomPaperWidth(int twips);  // kErrPaperRange outside kMinPaperTwips..kMaxPaperTwips
  void setCustomPaperHeight(int twips);
  // 0 portrait, 1 landscape.
  int orientation() const { return orientation_; }
  void setOrientation(int orientation);  // kErrBadArgument for other values
  // The paper as the device reports it for the paper code and orientation, in twips (landscape
  // swaps width and height).
  int paperWidth() const;
  int paperHeight() const;

  // ---- Margins, in twips. A margin must be 0 or more and leave room on the paper together
  // with the opposite margin (kErrMarginRange otherwise, unchanged).
  int marginLeft() const { return margins_[0]; }
  int marginTop() const { return margins_[1]; }
  int marginRight() const { return margins_[2]; }
  int marginBottom() const { return margins_[3]; }
  void setMarginLeft(int twips);
  void setMarginTop(int twips);
  void setMarginRight(int twips);
  void setMarginBottom(int twips);

  // ---- Print quality: kQualityDraft..kQualityHigh pick the device's resolution nearest to 150,
  // 300, 600 and 1200 dpi; a positive value asks for that dpi. resolution() is the dpi in force.
  int printQuality() const { return quality_; }
  void setPrintQuality(int quality);
  int resolution() const;

  // ---- Header and footer: "left|centre|right", "%d" for the page number, "\n" starts a line.
  // The header's lines start 360 twips below the paper's top edge; the footer's start at the
  // bottom margin. Both are drawn with the font and colour in force when they are drawn.
  QString header() const { return header_; }
  void setHeader(const QString &text) { header_ = text; }
  QString footer() const { return footer_; }
  void setFooter(const QString &text) { footer_ = text; }
  QFont font() const { return font_; }
  void setFont(const QFont &font) { font_ = font; }
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor &color) { textColor_ = color; }

  // ---- The document
  // Starts a new document with one empty page (an open document is dropped first).
  void startDoc();
  // Adds a page to the open document (kErrDocumentState when none is open).
  void newPage();
  // Records a picture on the current page: an image the document keeps, or a page key that the
  // page source supplies at replay. `rect` is in twips from the paper's top-left corner.
  // kErrBadArgument for an unknown style code; kErrDocumentState when no document is open.
  void drawPicture(const QImage &image, const QRectF &rect, int style);
  void drawPicture(int pageKey, const QRectF &rect, int style);
  // Ends the open document; it stays for preview and printing until the next startDoc().
  void endDoc();
  // Drops the document (open or ended).
  void abortDoc();
  bool isBuilding() const { return building_; }
  // Pages of the current document (0 when there is none).
  int pageCount() const;

  // Page source and its cache (decoded page images kept, default 3). The preview also keeps
  // reduced copies of pages by page key (at most 64 MB) and each key's pixel size, so a repaint
  // of pages already seen fetches nothing.
  void setPageSource(PageSource source);
  void setPageCacheSize(int pages);
  // Forgets everything kept of the source's pages; call it whenever they change (a page command
  // applied to the working copies, another file).
  void invalidatePages();

  // ---- Replay
  // Paints page `page` (1-based) onto `painter`, whose coordinates must be twips from the
  // paper's top-left corner (see twipsTransform). Draws nothing for a page outside the document.
  void renderPage(QPainter &painter, int page);
  // The painter transform that maps twips to a device of dpiX x dpiY.
  static QTransform twipsTransform(double dpiX, double dpiY);
  // The page layout of the document (or of the current setup when there is no document).
  QPageLayout pageLayout() const;

  // ---- Output. Pages from..to are 1-based and clamped to the document (to = -1: the last).
  // Prints without a dialog on the current device (the PDF device writes outputFileName()).
  // kErrPrinterUnavailable when the device has gone, kErrPrintFailed / kErrPdfWrite on failure,
  // kErrDocumentState without a document.
  void printPages(int from = 1, int to = -1);
  // Shows the print dialog (through platform/ui) for the current device; prints what the user
  // confirms there. False when the user cancelled.
  bool printWithDialog(QWidget *owner = nullptr);
  // Writes pages to a PDF file: written to a temporary file beside it and renamed at the end, so
  // a failure (missing folder, no permission, full disk) leaves no file and the old file as it was.
  void writePdf(const QString &path, int from = 1, int to = -1);
  // Stops the output that is running after its current page: the printer job is dropped, a PDF
  // file is not written, and the output call fails with kErrCancelled.
  void cancelPrint() { cancelRequested_ = true; }
  // The CUPS job number of the last job handed to a printer (0 before the first).
  int lastJobId() const { return lastJobId_; }

 Q_SIGNALS:
  void BeforeHeader(int page);
  void BeforeFooter(int page);
  void DocumentChanged();
  void PrintProgress(int page, int first, int last);

 private:
  struct Setup {
    QPageLayout layout;
    int margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
    QString header;
    QString footer;
    int paperWidth = 0;
    int paperHeight = 0;
  };
  struct DrawOp {
    QImage image;  // held by the document, or null when pageKey is used
    int pageKey = -1;
    QRectF rect;
    int style = 0;
  };
  struct Page {
    std::vector<DrawOp> ops;
  };

  Setup currentSetup() const;
  const Setup &documentSetup() const;
  void readDevice();
  void setMargin(int index, int twips);
  QImage sourceImage(int pageKey);
  // A reduced copy for a raster device, kept under `key`; `image` supplies the picture only when
  // no copy of that size is kept (it may return null).
  QImage deviceImage(qint64 key, const std::function<QImage()> &image, const QSize &deviceSize);
  void drawOp(QPainter &painter, const DrawOp &op, const QRectF &paper);
  void drawHeaderFooter(QPainter &painter, const QString &text, double top, bool header, int page);
  void replayPages(QPainter &painter, QPagedPaintDevice &device, int from, int to, double dpi);
  std::pair<int, int> pageRange(int from, int to) const;
  struct JobOptions {
    int copies = 1;
    bool collate = true;
    int duplex = 0;  // QPrinter::DuplexMode
    bool grey = false;
  };
  void printToCups(const QString &printer, int from, int to, const JobOptions &job);
  void writePdfTo(QIODevice &device, int from, int to, int32_t errorNumber);
  [[noreturn]] void fail(int32_t number, const QString &description) const;

  QStringList devices_;
  QString device_;
  QString outputFileName_;
  QString docName_;
  int paperCode_ = kPaperLetter;
  int customWidth_ = 12240;
  int customHeight_ = 15840;
  int orientation_ = 0;
  int margins_[4] = {1440, 1440, 1440, 1440};
  int quality_ = kQualityMedium;
  QString header_;
  QString footer_;
  QFont font_;
  QColor textColor_ = Qt::black;

  bool building_ = false;
  bool cancelRequested_ = false;
  int lastJobId_ = 0;
  bool hasDocument_ = false;
  Setup docSetup_;
  std::vector<Page> pages_;

  PageSource source_;
  int cacheSize_ = 3;
  std::list<std::pair<int, QImage>> cache_;  // most recent first
  // Pixel size and resolution of each page key seen, so that a page whose reduced copy is kept
  // is placed and drawn without fetching it again.
  struct PictureInfo {
    QSize pixels;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
  };
  std::unordered_map<int, PictureInfo> infos_;
  // Scaled copies for raster devices (the preview): key, device size, image; bounded by bytes.
  struct Scaled {
    qint64 key;
    QSize size;
    QImage image;
  };
  std::list<Scaled> scaled_;
  qint64 scaledBytes_ = 0;

  // What the current device offers (read when the device is chosen).
  QList<QPageSize> deviceSizes_;
  bool deviceCustom_ = true;
  QList<int> deviceResolutions_;
  QPageSize deviceDefaultSize_;
};

}  // namespace ombrix::printdoc
