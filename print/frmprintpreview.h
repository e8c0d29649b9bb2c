// frmPrintPreview: the print preview window. It loads the request's pages (printState().Request)
// into the page store, renders them into its print document through the page layout rules
// (pagelayout.h), shows the document in its preview with a toolbar (bandView, Band2, Band3,
// bandModify), a settings panel (printer, layout, margins, paper, orientation, resolution) and a
// status bar, and prints. Shown modally by clsPrintPreview; in a silent run it is kept out of
// sight, loads, renders, prints as SilentPrintMode says and closes itself.
//
// Pages reach the document as page keys: the document asks the page store for a working page when
// it replays that page, so a render records a long document without decoding it, and the first
// page shows before the others are decoded.
//
// SilentModeProgress(status, percent) is raised only in silent runs, during loading and rendering.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "print/layoutengine.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace ombrix {
class ctrStatusbar;
class clsFormResizeLimit;
class clsAppSettings;
namespace bands {
class BandControl;
class Tool;
}  // namespace bands
namespace printdoc {
class PrintDocument;
class PreviewWidget;
}  // namespace printdoc
}  // namespace ombrix

namespace ombrix::print {

// Page setup held by the window, as stored in section "PvLayout".
struct PageSetup {
  int16_t LayoutNumber = 10;
  int32_t Orientation = 0;
  QString MarginLeft = QStringLiteral("0.8");
  QString MarginTop = QStringLiteral("0.8");
  QString MarginRight = QStringLiteral("0.8");
  QString MarginBottom = QStringLiteral("0.8");
  int32_t PaperSize = 1;
  int32_t Resolution = 2;
  bool RenderOnChange = false;
};

// The window's normal placement in twips on a work area given in twips: the stored values where
// present, else 10 % in from the work area's left and top and 80 % of its size; the width and
// height raised to at least 600 x 465 pixels.
struct PlacementTwips {
  double left, top, width, height;
  bool operator==(const PlacementTwips &) const = default;
};
PlacementTwips previewPlacement(double workLeft, double workTop, double workWidth, double workHeight,
                                std::optional<double> left, std::optional<double> top,
                                std::optional<double> width, std::optional<double> height,
                                double twipsPerPixelX, double twipsPerPixelY);

inline const QString kLayoutSection = QStringLiteral("PvLayout");
inline const QString kToolbarLayoutFile = QStringLiteral("ztPrint10A.TLY");

class frmPrintPreview : public QDialog {
  Q_OBJECT
 public:
  explicit frmPrintPreview(QWidget *owner = nullptr);
  ~frmPrintPreview() override;

  // Folder of the toolbar layout file (the component's folder; default: the program's folder).
  static QString componentFolder();
  static void setComponentFolder(const QString &folder);

  // The controls.
  printdoc::PrintDocument *vp = nullptr;
  printdoc::PreviewWidget *vpView = nullptr;
  bands::BandControl *ab1 = nullptr;
  ctrStatusbar *sb = nullptr;
  QComboBox *cmbDevice = nullptr;
  QComboBox *cmbLayout = nullptr;
  QComboBox *cmbPaperSizes = nullptr;
  QComboBox *cmbResolution = nullptr;
  std::array<QLineEdit *, 4> txtMargin{};  // 0 top, 1 left, 2 bottom, 3 right
  std::array<QScrollBar *, 4> scrlMargin{};
  std::array<QLineEdit *, 2> txtPaperSize{};  // 0 width, 1 height
  std::array<QScrollBar *, 2> scrlPaperSize{};
  std::array<QRadioButton *, 2> opOrient{};
  std::array<QLabel *, 2> imgOrient{};
  QLabel *lblResolution = nullptr;
  QPushButton *cmdPrint = nullptr;
  QPushButton *cmdClose = nullptr;
  QTimer tmrToolbarLaunch;
  QTimer tmrLoadPic;
  QTimer tmrPrintSilent;

  const PageStore &pages() const { return pages_; }
  const PageSetup &pageSetup() const { return setup_; }
  // New pages started by the last render, and renders so far.
  int lastRenderNewPages() const { return lastNewPages_; }
  int renderCount() const { return renders_; }
  bool loadFailed() const { return loadFailed_; }
  bool busy() const { return busy_; }
  // Outcome of the last print: pages handed to the printer or written (through the print dialog:
  // the document's pages once confirmed), and the error (empty when the print succeeded or none
  // was made).
  int printedPages() const { return printedPages_; }
  QString printError() const { return printError_; }

  // A toolbar command by tool name, as a click on it.
  void runTool(const QString &toolName);
  // A margin box (0..3) or paper size box (0..1) applied as on leaving it.
  void applyMarginBox(int index);
  void applyPaperSizeBox(int index);
  void stepSpin(QScrollBar *spin, QLineEdit *box, int newPosition);
  // The engine's render of the whole document.
  void RenderPreview();
  void SetControlsEnabled(bool enabled, bool includeClose);

 Q_SIGNALS:
  void SilentModeProgress(const QString &strStatus, int16_t intPercent);

 protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildControls();
  QWidget *buildSettingsPanel();
  void Form_Load();
  void LoadSettings();
  void SaveSettings();
  void LoadToolbarLayout();
  void SaveToolbarLayout();
  void tmrLoadPic_Timer();
  void tmrPrintSilent_Timer();
  bool LoadPicturePages();
  void DiscardPreviewDocument();
  void setBusy(bool busy);
  void setHourglass(bool on);
  void raiseProgress(const QString &status, int percent);
  void updatePageCaptions();
  void drawWorkingPage(int index);
  void rebuildPaperList();
  void applyResolution(int index, bool select);
  void cmbLayout_Click();
  void cmbPaperSizes_Click();
  void cmbDevice_Click();
  void opOrient_Click(int index);
  void onToolClick(bands::Tool *tool);
  void printCommand(const QString &toolName);
  void runPrint(int kind);  // 0 shown page, 1 all pages, 2 print dialog
  void closing();

  PageStore pages_;
  PageSetup setup_;
  std::unique_ptr<clsAppSettings> store_;
  clsFormResizeLimit *mobjResizeLimit = nullptr;
  bool Rotate90Pending = false;
  int32_t Rotate90Direction = 1;
  bool MirrorPending = false;
  int32_t MirrorKind = 1;
  bool InvertPending = false;
  int32_t RotationAngleCode = 0;
  int32_t LoadedPageCount = 0;
  bool ClosedWhileLoading = false;
  QString PicName;
  QString PicPath;
  std::array<int, 4> marginTag_{};
  std::array<int, 2> paperTag_{};
  bool paperChosen_ = false;  // an entry of cmbPaperSizes was selected (by the user or a render)
  bool loaded_ = false;
  bool loadFailed_ = false;
  bool busy_ = false;
  bool rendering_ = false;
  bool closed_ = false;
  int lastNewPages_ = 0;
  int renders_ = 0;
  int printedPages_ = 0;
  QString printError_;
};

}  // namespace ombrix::print
