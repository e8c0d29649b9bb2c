/*
 * Runs the print preview window: picture pages are loaded into pages_, drawn into the
 * PrintDocument vp by RenderPreview, shown by vpView and printed by runPrint. The constructor
 * builds the controls and calls Form_Load, which reads the stored settings and starts tmrLoadPic;
 * that timer applies orientation and margins, loads the pages, selects the layout (which renders)
 * and the resolution, and in a silent run starts tmrPrintSilent, which prints according to
 * SilentPrintMode and closes. Changes from the panel, the spin buttons and the toolbar tools push
 * a value into vp and re-render while setup_.RenderOnChange is set. closing() runs once, from
 * closeEvent or the destructor, to stop the timers, save the settings and release the document.
 */
#include "print/frmprintpreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "hooks/clsformresizelimit.h"
#include "outside/desktoparea.h"
#include "platform/bands/bandcontrol.h"
#include "platform/bands/windowbands.h"
#include "platform/printdoc/previewwidget.h"
#include "platform/printdoc/printdoc.h"
#include "platform/raster/rasterengine.h"
#include "platform/runtime/variant.h"
#include "platform/ui/dialogs.h"
#include "platform/win/metrics.h"
#include "platform/win/window.h"
#include "print/frmheaderandfooter.h"
#include "print/frmrotatearbitrary.h"
#include "print/pagelayout.h"
#include "print/printstate.h"
#include "print/storedvalues.h"
#include "platform/win/registry.h"
#include "settings/clsappsettings.h"
#include "statusbar/ctrstatusbar.h"
#include "platform/runtime/errorlog.h"

namespace ombrix::print {

namespace {

// Empty until setComponentFolder is called; componentFolder then falls back to the application's
// folder.
QString gComponentFolder;

const QStringList kModifyTools = {QStringLiteral("toolResetToOriginalImage"),
                                  QStringLiteral("toolMirrorHorizontal"),
                                  QStringLiteral("toolMirrorVertical"),
                                  QStringLiteral("toolRotateCW"),
                                  QStringLiteral("toolRotateCCW"),
                                  QStringLiteral("toolRotateArbitrary"),
                                  QStringLiteral("toolInvertColor"),
                                  QStringLiteral("toolHeaderAndFooter")};
// The page tools; SetControlsEnabled turns them on only in the all-pages load mode.
const QStringList kPageTools = {QStringLiteral("toolPrevPage"),  QStringLiteral("toolNextPage"),
                                QStringLiteral("toolFirstPage"), QStringLiteral("toolLastPage"),
                                QStringLiteral("toolPage"),      QStringLiteral("toolGotoPage")};

// A spin button: a short vertical scroll bar whose position only matters relative to the last one.
QScrollBar *spinButton(QWidget *parent) {
  auto *s = new QScrollBar(Qt::Vertical, parent);
  // The wide range centred on 0 leaves room to step many times either way; stepSpin compares each
  // new position with the last one it recorded.
  s->setRange(-30000, 30000);
  s->setValue(0);
  s->setFixedSize(16, 22);
  return s;
}

// A sheet of paper with lines of text, upright or on its side.
QPixmap orientationPicture(bool landscape) {
  // The sheet's sides are swapped for landscape and the sheet is centred in a 36x36 transparent
  // pixmap, with gray text lines every 4 pixels.
  const QSize sheet = landscape ? QSize(34, 24) : QSize(24, 34);
  QPixmap pm(36, 36);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QRect r(QPoint((36 - sheet.width()) / 2, (36 - sheet.height()) / 2), sheet);
  p.fillRect(r, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(Qt::gray);
  for (int y = r.top() + 5; y < r.bottom() - 3; y += 4) p.drawLine(r.left() + 4, y, r.right() - 4, y);
  return pm;
}

template <typename F>
void ignoringErrors(F &&f) {
  // Every exception is caught and logged, so a failing layout or clean-up step never stops the
  // steps after it.
  try {
    f();
  } catch (...) {
    // This step's failure does not stop the ones after it.
    logIgnoredError("frmPrintPreview: a layout or clean-up step");
  }
}

}  // namespace

PlacementTwips previewPlacement(double workLeft, double workTop, double workWidth, double workHeight,
                                std::optional<double> left, std::optional<double> top,
                                std::optional<double> width, std::optional<double> height, double tx,
                                double ty) {
  // Missing values give the middle 80% of the work area: a work area at 0,0 of 12000x9000 twips
  // gives left 1200, top 900, width 9600 and height 7200.
  PlacementTwips p{left.value_or(workLeft + workWidth * 0.1), top.value_or(workTop + workHeight * 0.1),
                   width.value_or(workWidth * 0.8), height.value_or(workHeight * 0.8)};
  // Width and height, stored ones included, are raised to at least 600x465 pixels expressed in
  // twips.
  if (p.width < 600 * tx) p.width = 600 * tx;
  if (p.height < 465 * ty) p.height = 465 * ty;
  return p;
}

QString frmPrintPreview::componentFolder() {
  // An empty folder falls back to the application's own folder.
  return gComponentFolder.isEmpty() ? QCoreApplication::applicationDirPath() : gComponentFolder;
}

void frmPrintPreview::setComponentFolder(const QString &folder) {
  gComponentFolder = folder;
}

frmPrintPreview::frmPrintPreview(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmPrintPreview"));
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  buildControls();
  // Form_Load runs inside the constructor, so settings are read and the load timer started before
  // the window is shown.
  Form_Load();
}

frmPrintPreview::~frmPrintPreview() {
  // The destructor runs closing() only when closeEvent has not already done so.
  if (!closed_) closing();
}

void frmPrintPreview::buildControls() {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSizeF(8.25);
  setFont(f);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // The band control carries the toolbars; the preview and settings panel become its client area.
  ab1 = new bands::BandControl(this);
  ab1->loadTable(bands::previewBands());
  auto *main = new QWidget;  // PicMainFrame: the preview and the settings panel
  auto *row = new QHBoxLayout(main);
  row->setContentsMargins(0, 0, 0, 0);
  // The document is owned by the dialog and shown by vpView.
  vp = new printdoc::PrintDocument(this);
  vpView = new printdoc::PreviewWidget(main);
  vpView->setDocument(vp);
  row->addWidget(vpView, 1);
  row->addWidget(buildSettingsPanel());
  ab1->setClientArea(main);
  outer->addWidget(ab1, 1);
  sb = new ctrStatusbar(this);
  outer->addWidget(sb);

  connect(ab1, &bands::BandControl::ToolClick, this, &frmPrintPreview::onToolClick);
  // Page and zoom changes refresh the "page/count" and zoom captions on the toolbar.
  connect(vpView, &printdoc::PreviewWidget::PreviewPageChanged, this, [this] { updatePageCaptions(); });
  connect(vpView, &printdoc::PreviewWidget::ZoomChanged, this, [this] { updatePageCaptions(); });
  // Before the header and footer are drawn, the document takes that line's colour and font from
  // printState(), so settings accepted in the header dialog apply at the next render.
  connect(vp, &printdoc::PrintDocument::BeforeHeader, this, [this] {
    const HeaderFooterSettings &h = printState().HeaderSettings;
    vp->setTextColor(raster::colorFromRef(h.FontColor));
    vp->setFont(h.font());
  });
  connect(vp, &printdoc::PrintDocument::BeforeFooter, this, [this] {
    const HeaderFooterSettings &h = printState().FooterSettings;
    vp->setTextColor(raster::colorFromRef(h.FontColor));
    vp->setFont(h.font());
  });
  // The document fetches working pages from pages_ by key; closing() clears this source so the
  // document no longer reaches pages_ afterwards.
  vp->setPageSource([this](int key) { return pages_.workingPage(key); });

  tmrToolbarLaunch.setInterval(10);
  tmrToolbarLaunch.setSingleShot(false);
  // The timer stops itself, so the toolbar layout is loaded once, from the event loop, after the
  // constructor has returned.
  connect(&tmrToolbarLaunch, &QTimer::timeout, this, [this] {
    tmrToolbarLaunch.stop();
    LoadToolbarLayout();
  });
  // Form_Load sets the interval to 100 before starting this timer.
  tmrLoadPic.setInterval(200);
  connect(&tmrLoadPic, &QTimer::timeout, this, &frmPrintPreview::tmrLoadPic_Timer);
  tmrPrintSilent.setInterval(250);
  connect(&tmrPrintSilent, &QTimer::timeout, this, &frmPrintPreview::tmrPrintSilent_Timer);
}

QWidget *frmPrintPreview::buildSettingsPanel() {
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("picPrintSettingFrame"));
  panel->setFixedWidth(250);
  auto *col = new QVBoxLayout(panel);

  auto *printer = new QGroupBox(QStringLiteral("Printer"));
  cmbDevice = new QComboBox;
  (new QVBoxLayout(printer))->addWidget(cmbDevice);
  col->addWidget(printer);

  auto *layout = new QGroupBox(QStringLiteral("Layout"));
  cmbLayout = new QComboBox;
  cmbLayout->addItems(layoutNames());
  // Nothing is selected until tmrLoadPic selects the stored layout.
  cmbLayout->setCurrentIndex(-1);
  (new QVBoxLayout(layout))->addWidget(cmbLayout);
  col->addWidget(layout);

  auto *margins = new QGroupBox(QStringLiteral("Margins"));
  auto *mg = new QGridLayout(margins);
  const QStringList marginLabels = {QStringLiteral("&Top"), QStringLiteral("Le&ft"),
                                    QStringLiteral("Botto&m"), QStringLiteral("Ri&ght")};
  // The margin boxes are indexed 0 top, 1 left, 2 bottom, 3 right; the grid puts two per row, each
  // as label, box and spin button in three columns.
  for (int i = 0; i < 4; ++i) {
    txtMargin[size_t(i)] = new QLineEdit;
    txtMargin[size_t(i)]->setMinimumWidth(44);
    scrlMargin[size_t(i)] = spinButton(margins);
    auto *label = new QLabel(marginLabels[i]);
    label->setBuddy(txtMargin[size_t(i)]);
    mg->addWidget(label, i / 2, (i % 2) * 3);
    mg->addWidget(txtMargin[size_t(i)], i / 2, (i % 2) * 3 + 1);
    mg->addWidget(scrlMargin[size_t(i)], i / 2, (i % 2) * 3 + 2);
    // The dialog's eventFilter applies a box's value on focus loss or Enter.
    txtMargin[size_t(i)]->installEventFilter(this);
    connect(scrlMargin[size_t(i)], &QScrollBar::valueChanged, this,
            [this, i](int v) { stepSpin(scrlMargin[size_t(i)], txtMargin[size_t(i)], v); });
  }
  col->addWidget(margins);

  auto *paper = new QGroupBox(QStringLiteral("Paper Size"));
  auto *pg = new QGridLayout(paper);
  cmbPaperSizes = new QComboBox;
  pg->addWidget(cmbPaperSizes, 0, 0, 1, 6);
  const QStringList sizeLabels = {QStringLiteral("&Width"), QStringLiteral("&Height")};
  for (int i = 0; i < 2; ++i) {
    txtPaperSize[size_t(i)] = new QLineEdit;
    txtPaperSize[size_t(i)]->setMinimumWidth(44);
    scrlPaperSize[size_t(i)] = spinButton(paper);
    auto *label = new QLabel(sizeLabels[i]);
    label->setBuddy(txtPaperSize[size_t(i)]);
    pg->addWidget(label, 1, i * 3);
    pg->addWidget(txtPaperSize[size_t(i)], 1, i * 3 + 1);
    pg->addWidget(scrlPaperSize[size_t(i)], 1, i * 3 + 2);
    txtPaperSize[size_t(i)]->installEventFilter(this);
    connect(scrlPaperSize[size_t(i)], &QScrollBar::valueChanged, this,
            [this, i](int v) { stepSpin(scrlPaperSize[size_t(i)], txtPaperSize[size_t(i)], v); });
  }
  opOrient[0] = new QRadioButton(QStringLiteral("P&ortrait"));
  opOrient[1] = new QRadioButton(QStringLiteral("&Landscape"));
  for (int i = 0; i < 2; ++i) {
    imgOrient[size_t(i)] = new QLabel;
    imgOrient[size_t(i)]->setPixmap(orientationPicture(i == 1));
    pg->addWidget(opOrient[size_t(i)], 2 + i, 0, 1, 4);
    // Both pictures share one cell; RenderPreview shows only the one for the current orientation.
    pg->addWidget(imgOrient[size_t(i)], 2, 4, 2, 2);
    connect(opOrient[size_t(i)], &QRadioButton::clicked, this, [this, i] { opOrient_Click(i); });
  }
  // The landscape picture starts hidden.
  imgOrient[1]->hide();
  col->addWidget(paper);

  auto *resolution = new QGroupBox(QStringLiteral("Resolution"));
  auto *rl = new QVBoxLayout(resolution);
  cmbResolution = new QComboBox;
  cmbResolution->addItems(resolutionNames());
  cmbResolution->setCurrentIndex(-1);
  lblResolution = new QLabel;
  rl->addWidget(cmbResolution);
  rl->addWidget(lblResolution);
  col->addWidget(resolution);

  cmdPrint = new QPushButton(QStringLiteral("Print"));
  cmdClose = new QPushButton(QStringLiteral("Close"));
  cmdPrint->setAutoDefault(false);
  cmdClose->setAutoDefault(false);
  col->addWidget(cmdPrint);
  col->addWidget(cmdClose);
  col->addStretch(1);

  // activated fires only on a user's choice, not on setCurrentIndex, so programmatic selections do
  // not re-render.
  connect(cmbLayout, &QComboBox::activated, this, [this] { cmbLayout_Click(); });
  connect(cmbPaperSizes, &QComboBox::activated, this, [this] { cmbPaperSizes_Click(); });
  connect(cmbDevice, &QComboBox::activated, this, [this] { cmbDevice_Click(); });
  connect(cmbResolution, &QComboBox::activated, this, [this](int i) { applyResolution(i, false); });
  // The Print button takes the print-dialog path.
  connect(cmdPrint, &QPushButton::clicked, this, [this] { printCommand(QStringLiteral("toolPrintDialog")); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
  return panel;
}

void frmPrintPreview::Form_Load() {
  PrintState &state = printState();
  const PrintRequest &request = state.Request;
  setHourglass(true);
  // The store is created and initialised before LoadSettings reads from it.
  store_ = std::make_unique<clsAppSettings>();
  initPrintSettingsStore(*store_);
  setWindowTitle(request.TitleCaption);
  if (!request.TitleIcon.isNull()) setWindowIcon(request.TitleIcon);
  sb->setPrgbarMax(100);
  sb->setPrgbarMin(0);
  sb->setPrgbarVisible(true);
  sb->setPrgbarPosition(0);
  sb->setCaptionSub(QString());
  sb->setCaptionMain(QString());
  Rotate90Pending = MirrorPending = InvertPending = false;
  ClosedWhileLoading = false;
  // Everything but Close is disabled until the pages have loaded; includeClose false leaves Close
  // as it was.
  SetControlsEnabled(false, false);
  LoadSettings();
  setup_.RenderOnChange = true;
  // A device and paper fixed by the caller replace the current device and the stored paper.
  const PrintOverrides &o = state.Overrides;
  if (o.device) ignoringErrors([&] { vp->setDevice(*o.device); });
  if (!o.outputFile.isEmpty()) vp->setOutputFileName(o.outputFile);
  vp->setDocName(QFileInfo(request.PicFileName).fileName());
  if (o.paperSize) setup_.PaperSize = *o.paperSize;
  // The stored or overriding paper is applied only when the current device supports it.
  if (vp->paperSupported(setup_.PaperSize)) ignoringErrors([&] { vp->setPaperSize(setup_.PaperSize); });
  // The tags record the spin buttons' starting positions so that the first step has something to
  // compare with.
  for (size_t i = 0; i < 4; ++i) marginTag_[i] = scrlMargin[i]->value();
  for (size_t i = 0; i < 2; ++i) paperTag_[i] = scrlPaperSize[i]->value();
  splitPicFileName(request.PicFileName, PicName, PicPath);
  setHourglass(false);

  // An interactive run limits the window to 600x465 up to 20000x20000 through the resize hook,
  // ignoring any failure, and loads the toolbar layout.
  if (!request.SilentRun) {
    ignoringErrors([&] {
      mobjResizeLimit = new clsFormResizeLimit(this);
      qint32 minX = 600, minY = 465, maxX = 20000, maxY = 20000;
      mobjResizeLimit->GetFormMinMaxLimit(minX, minY, maxX, maxY);
      mobjResizeLimit->StartHook(ombrix::windowHandle(this));
    });
    tmrToolbarLaunch.start();
  } else {
    // Kept out of sight: never shown on the screen, placed outside it and 3 twips wide.
    setAttribute(Qt::WA_DontShowOnScreen, true);
    const double tx = twipsPerPixelX(), ty = twipsPerPixelY();
    if (request.SilentPrintMode == kSilentAllPagesWithDialog) {
      const QRect screen =
          QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
      // The 1x1 window goes 4200 twips left of and 3500 twips above the screen's centre; at 15
      // twips per pixel on a 1920-pixel-wide screen, left is (14400 - 4200) / 15 = 680 pixels.
      setGeometry(int((screen.width() * tx / 2 - 4200) / tx), int((screen.height() * ty / 2 - 3500) / ty), 1,
                  1);
    } else {
      // Other silent modes place it 50000 twips right and down, for example about 3333 pixels at
      // 15 twips per pixel.
      setGeometry(int(50000 / tx), int(50000 / ty), 1, 1);
    }
  }
  // The pages load from the event loop 100 ms later, once the constructor has returned.
  tmrLoadPic.setInterval(100);
  tmrLoadPic.start();
}

void frmPrintPreview::LoadSettings() {
  // Placement on the work area, in twips.
  clsDesktopArea area;
  int32_t left = 0, top = 0, width = 0;
  // GetDesktopArea returns the work area's height and fills left, top and width, all in pixels,
  // converted to twips below.
  const int32_t height = area.GetDesktopArea(left, top, width);
  const double tx = twipsPerPixelX(), ty = twipsPerPixelY();
  const double wl = left * tx, wt = top * ty, ww = width * tx, wh = height * ty;
  LoadedValues loaded;
  SectionReader placement(*store_, QStringLiteral("PvLayout"), loaded);
  const int state =
      placement.readInt(QStringLiteral("WindowState"), 0, [](int64_t v) { return v == 0 || v == 2; });
  if (!printState().Request.SilentRun) {
    if (state == 0) {
      auto stored = [&](const char *key) -> std::optional<double> {
        // NaN marks a missing value, so previewPlacement supplies its default for each missing
        // field separately.
        const double v = placement.readNumber(QString::fromLatin1(key), qQNaN(), [](double) { return true; });
        return std::isnan(v) ? std::nullopt : std::optional<double>(v);
      };
      const PlacementTwips p = previewPlacement(wl, wt, ww, wh, stored("Left"), stored("Top"),
                                                stored("Width"), stored("Height"), tx, ty);
      // The stored place is the client area (what SaveSettings writes), so it is restored as
      // such: a move() would place the frame there and the window would creep down by its title
      // bar each time. A place off every screen is moved so that the title bar is on one.
      setGeometry(placeTitleBarOnScreen(QRectF(p.left / tx, p.top / ty, p.width / tx, p.height / ty), this));
    } else {
      setWindowState(Qt::WindowMaximized);
    }
  }
  SectionReader r(*store_, kLayoutSection, loaded);
  setup_.LayoutNumber =
      int16_t(r.readInt(QStringLiteral("LayoutNumber"), kDefaultLayoutNumber,
                        [](int64_t v) { return (v >= 0 && v <= 8) || (v >= 10 && v <= 12); }));
  // Margins are kept as text, "0.8" when missing, and set into the boxes by tmrLoadPic.
  auto margin = [&](const QString &key) { return r.readText(key, QStringLiteral("0.8")); };
  setup_.MarginLeft = margin(QStringLiteral("MarginLeft"));
  setup_.MarginTop = margin(QStringLiteral("MarginTop"));
  setup_.MarginRight = margin(QStringLiteral("MarginRight"));
  setup_.MarginBottom = margin(QStringLiteral("MarginBottom"));
  setup_.Orientation =
      r.readInt(QStringLiteral("Orientation"), 0, [](int64_t v) { return v == 0 || v == 1; });
  // The paper must be positive, 1 otherwise. Any stored resolution is kept here; tmrLoadPic maps
  // it through resolutionIndexForStored.
  setup_.PaperSize = r.readInt(QStringLiteral("PaperSize"), 1, [](int64_t v) { return v > 0; });
  setup_.Resolution = r.readInt(QStringLiteral("Resolution"), 2, [](int64_t) { return true; });
  loadPrintDialogSettings(*store_);
}

void frmPrintPreview::SaveSettings() {
  const double tx = twipsPerPixelX(), ty = twipsPerPixelY();
  // A maximized window stores only its state, keeping the last normal placement; a minimized one
  // stores nothing about the window.
  if (isMaximized()) {
    store_->SaveSetting(kLayoutSection, QStringLiteral("WindowState"), Variant(int16_t(2)));
  } else if (!isMinimized()) {
    store_->SaveSetting(kLayoutSection, QStringLiteral("WindowState"), Variant(int16_t(0)));
    // geometry() is the client area, the same rectangle LoadSettings restores with setGeometry.
    const QRect g = geometry();
    store_->SaveSetting(kLayoutSection, QStringLiteral("Left"), Variant(float(g.x() * tx)));
    store_->SaveSetting(kLayoutSection, QStringLiteral("Top"), Variant(float(g.y() * ty)));
    store_->SaveSetting(kLayoutSection, QStringLiteral("Width"), Variant(float(g.width() * tx)));
    store_->SaveSetting(kLayoutSection, QStringLiteral("Height"), Variant(float(g.height() * ty)));
  }
  // Each margin is stored as the box's trimmed text without its last character.
  auto boxValue = [](QLineEdit *box) {
    QString t = box->text().trimmed();
    t.chop(1);
    return t;
  };
  store_->SaveSetting(kLayoutSection, QStringLiteral("LayoutNumber"), Variant(setup_.LayoutNumber));
  // The boxes run top, left, bottom, right, so box 1 is the left margin.
  store_->SaveSetting(kLayoutSection, QStringLiteral("MarginLeft"), Variant(boxValue(txtMargin[1])));
  store_->SaveSetting(kLayoutSection, QStringLiteral("MarginTop"), Variant(boxValue(txtMargin[0])));
  store_->SaveSetting(kLayoutSection, QStringLiteral("MarginRight"), Variant(boxValue(txtMargin[3])));
  store_->SaveSetting(kLayoutSection, QStringLiteral("MarginBottom"), Variant(boxValue(txtMargin[2])));
  store_->SaveSetting(kLayoutSection, QStringLiteral("Orientation"), Variant(setup_.Orientation));
  // The list's paper is stored only once one has been chosen there, by the user or by
  // rebuildPaperList; otherwise setup_.PaperSize is kept.
  const int paper = paperChosen_ && cmbPaperSizes->currentIndex() >= 0 ? cmbPaperSizes->currentData().toInt()
                                                                       : setup_.PaperSize;
  store_->SaveSetting(kLayoutSection, QStringLiteral("PaperSize"), Variant(int32_t(paper)));
  store_->SaveSetting(kLayoutSection, QStringLiteral("Resolution"), Variant(setup_.Resolution));
  savePrintDialogSettings(*store_);
}

void frmPrintPreview::LoadToolbarLayout() {
  ignoringErrors([&] {
    const QString path = QDir(componentFolder()).filePath(kToolbarLayoutFile);
    // A missing layout file leaves the toolbar as built.
    if (!QFileInfo::exists(path)) return;
    ab1->loadLayout(path);
    // Before the pages have loaded, the modify and view tools are disabled again after the layout
    // is read.
    if (!loaded_) {
      for (const char *band : {"bandModify", "bandView"})
        for (bands::Tool *t : ab1->band(QString::fromLatin1(band))->tools()) t->setEnabled(false);
    }
    ab1->recalcLayout();
  });
}

void frmPrintPreview::SaveToolbarLayout() {
  ignoringErrors([&] {
    ab1->recalcLayout();
    ab1->saveLayout(QDir(componentFolder()).filePath(kToolbarLayoutFile));
  });
}

void frmPrintPreview::tmrLoadPic_Timer() {
  setHourglass(true);
  // Stopping the timer makes this run once.
  tmrLoadPic.stop();
  const PrintOverrides &o = printState().Overrides;
  // Off while orientation and margins are applied, so they do not render before the pages are
  // loaded.
  setup_.RenderOnChange = false;
  // An overriding orientation wins; any value other than 1 is portrait.
  const int orientation = o.orientation.value_or(setup_.Orientation);
  opOrient[size_t(orientation == 1 ? 1 : 0)]->setChecked(true);
  opOrient_Click(orientation == 1 ? 1 : 0);
  if (o.margins) {
    // Overriding margins come in box order, top, left, bottom, right, in the units FormatInches
    // takes.
    for (size_t i = 0; i < 4; ++i) txtMargin[i]->setText(FormatInches((*o.margins)[i]));
  } else {
    txtMargin[0]->setText(setup_.MarginTop);
    txtMargin[1]->setText(setup_.MarginLeft);
    txtMargin[2]->setText(setup_.MarginBottom);
    txtMargin[3]->setText(setup_.MarginRight);
  }
  // Each box's value is pushed into the document; RenderOnChange is off, so nothing renders yet.
  for (int i = 0; i < 4; ++i) applyMarginBox(i);
  const bool failed = LoadPicturePages();
  // LoadPicturePages processes events, so the window may have been closed meanwhile; nothing more
  // is done then.
  if (closed_) return;
  if (failed) {
    loadFailed_ = true;
    setHourglass(false);
    // A failed silent run closes; an interactive one stays open with only Close usable.
    if (printState().Request.SilentRun) close();
    return;
  }
  loaded_ = true;
  setup_.RenderOnChange = true;
  if (o.layoutNumber) setup_.LayoutNumber = int16_t(*o.layoutNumber);
  {
    // Blocked so that selecting the layout raises no signal; cmbLayout_Click then renders once.
    const QSignalBlocker block(cmbLayout);
    cmbLayout->setCurrentIndex(layoutIndexForStyleCode(setup_.LayoutNumber));
  }
  cmbLayout_Click();
  if (closed_) return;
  // The resolution is applied after the first render, selecting its entry in the list.
  applyResolution(resolutionIndexForStored(setup_.Resolution), true);
  setHourglass(false);
  SetControlsEnabled(true, true);
  // A silent run prints 250 ms later from tmrPrintSilent.
  if (printState().Request.SilentRun) tmrPrintSilent.start();
}

void frmPrintPreview::tmrPrintSilent_Timer() {
  tmrPrintSilent.stop();
  // Without an image nothing is printed, but the window still closes.
  if (pages_.hasImage()) {
    switch (printState().Request.SilentPrintMode) {
      // Modes map to runPrint kinds: 2 prints through the dialog, 3 prints page 1 only, 1 prints
      // every page.
      case kSilentAllPagesWithDialog:
        runPrint(2);
        break;
      case kSilentCurrentPage:
        runPrint(3);
        break;
      case kSilentAllPages:
        runPrint(1);
        break;
      default:
        break;
    }
  }
  close();
}

bool frmPrintPreview::LoadPicturePages() {
  const PrintRequest &request = printState().Request;
  setHourglass(true);
  LoadedPageCount = 0;
  sb->setPrgbarMin(0);
  sb->setPrgbarMax(100);
  sb->setCaptionMain(QStringLiteral("Loading image page..."));
  sb->setCaptionSub(QString());
  bool failed = false;
  // Only the current-page and all-pages modes read the file; any other mode clears pages_, leaving
  // no image, so printing is refused.
  if (request.LoadMode == kLoadCurrentPage || request.LoadMode == kLoadAllPages) {
    PageLoadRequest load{request.PicFileName, request.LoadMode, request.PicCurrentPageNumber,
                         request.PicTotalPageNumber, request.InvertLoad, request.Display};
    // Called per loaded page; processEvents keeps the window responsive and lets a close arrive
    // mid-load, which closing() cancels through pages_.cancelLoad.
    failed = !pages_.load(load, [&](int loaded) {
      if (request.LoadMode == kLoadCurrentPage) {
        if (request.SilentRun) {
          raiseProgress(kStatusLoading, 100);
        } else {
          sb->setPrgbarPosition(100);
          sb->setCaptionSub(QStringLiteral("100%"));
        }
      } else {
        LoadedPageCount = loaded;
        // In all-pages mode progress is reported as loaded pages against the request's total, in
        // the status bar or, silently, by signal.
        const SilentProgress p = loadingPagesProgress(loaded, request.PicTotalPageNumber);
        if (request.SilentRun) {
          raiseProgress(p.status, p.percent);
        } else {
          sb->setPrgbarPosition(p.percent);
          sb->setCaptionSub(QStringLiteral("(%1/%2)").arg(loaded).arg(request.PicTotalPageNumber));
        }
      }
      QCoreApplication::processEvents();
    });
    vp->invalidatePages();
  } else {
    pages_.clear();
  }
  // The status bar is reset whether or not the load failed.
  sb->setPrgbarMin(0);
  sb->setPrgbarMax(100);
  sb->setPrgbarPosition(0);
  sb->setCaptionMain(QString());
  sb->setCaptionSub(QString());
  setHourglass(false);
  return failed;
}

void frmPrintPreview::DiscardPreviewDocument() {
  vp->abortDoc();
}

void frmPrintPreview::setHourglass(bool on) {
  if (on) {
    setCursor(Qt::WaitCursor);
    vpView->setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
    vpView->unsetCursor();
  }
}

void frmPrintPreview::raiseProgress(const QString &status, int percent) {
  // The signal is raised only in a silent run; interactive progress goes to the status bar.
  if (printState().Request.SilentRun) Q_EMIT SilentModeProgress(status, int16_t(percent));
}

void frmPrintPreview::updatePageCaptions() {
  // A missing tool makes the caption update fail quietly.
  ignoringErrors([&] {
    ab1->tool(QStringLiteral("bandView"), QStringLiteral("toolPage"))
        ->setCaption(QStringLiteral("%1/%2").arg(vpView->previewPage()).arg(vpView->pageCount()));
    ab1->tool(QStringLiteral("bandView"), QStringLiteral("toolZoomRatio"))
        ->setCaption(QStringLiteral("%1%").arg(int(vpView->zoom())));
  });
}

void frmPrintPreview::SetControlsEnabled(bool enabled, bool includeClose) {
  for (QWidget *w :
       std::initializer_list<QWidget *>{cmbDevice, cmbLayout, cmbPaperSizes, cmbResolution, cmdPrint})
    w->setEnabled(enabled);
  for (size_t i = 0; i < 4; ++i) {
    txtMargin[i]->setEnabled(enabled);
    scrlMargin[i]->setEnabled(enabled);
  }
  // The paper width and height boxes are enabled only for custom paper.
  const bool custom = enabled && vp->paperSize() == printdoc::kPaperCustom;
  for (size_t i = 0; i < 2; ++i) {
    txtPaperSize[i]->setEnabled(custom);
    scrlPaperSize[i]->setEnabled(custom);
  }
  // With includeClose false the Close button keeps its state.
  if (includeClose) cmdClose->setEnabled(enabled);
  for (const char *band : {"bandModify", "bandView"})
    for (bands::Tool *t : ab1->band(QString::fromLatin1(band))->tools()) t->setEnabled(enabled);
  // The page tools follow the load mode when enabling only: disabling leaves every tool disabled
  // (a failed load must leave nothing but Close usable).
  const int mode = printState().Request.LoadMode;
  if (enabled && (mode == kLoadCurrentPage || mode == kLoadAllPages)) {
    const bool on = mode == kLoadAllPages;
    for (const QString &t : kPageTools) ab1->tool(QStringLiteral("bandView"), t)->setEnabled(on);
    // Printing all pages follows the same rule as the page tools.
    ab1->tool(QStringLiteral("Band3"), QStringLiteral("toolPrintAllPages"))->setEnabled(on);
  }
}

void frmPrintPreview::setBusy(bool on) {
  // Band2 and Band3 are disabled with everything else; on release they are enabled first, so that
  // SetControlsEnabled can then set the page and print-all tools by load mode.
  busy_ = on;
  if (on) {
    SetControlsEnabled(false, true);
    for (const char *band : {"Band2", "Band3"})
      for (bands::Tool *t : ab1->band(QString::fromLatin1(band))->tools()) t->setEnabled(false);
  } else {
    for (const char *band : {"Band2", "Band3"})
      for (bands::Tool *t : ab1->band(QString::fromLatin1(band))->tools()) t->setEnabled(true);
    SetControlsEnabled(true, true);
  }
}

void frmPrintPreview::rebuildPaperList() {
  // Blocked so that refilling the list fires nothing.
  const QSignalBlocker block(cmbPaperSizes);
  cmbPaperSizes->clear();
  for (const PaperEntry &e : paperListEntries([this](int code) { return vp->paperSupported(code); }))
    cmbPaperSizes->addItem(e.name, e.code);
  // The device's current paper is selected; if the list lacks it, nothing is selected and
  // paperChosen_ stays as it was.
  cmbPaperSizes->setCurrentIndex(cmbPaperSizes->findData(vp->paperSize()));
  if (cmbPaperSizes->currentIndex() >= 0) paperChosen_ = true;
}

void frmPrintPreview::RenderPreview() {
  // rendering_ stops nested renders started from processEvents, and closeEvent waits on it.
  if (rendering_ || closed_) return;
  rendering_ = true;
  const PrintRequest &request = printState().Request;
  setBusy(true);
  // processEvents lets the disabled controls repaint before the render.
  QCoreApplication::processEvents();
  setHourglass(true);
  // The device list is filled once, at the first render.
  if (cmbDevice->count() == 0) {
    const QSignalBlocker block(cmbDevice);
    cmbDevice->addItems(vp->devices());
    cmbDevice->setCurrentIndex(-1);  // filled, nothing chosen yet: the step below selects the device
  }
  // At the first render, or when the device changed without the combo, the combo follows
  // vp->device() and the paper list is rebuilt for it.
  if (cmbDevice->currentText() != vp->device()) {
    {
      const QSignalBlocker block(cmbDevice);
      cmbDevice->setCurrentIndex(cmbDevice->findText(vp->device()));
    }
    rebuildPaperList();
  }
  vp->setHeader(BuildHeaderText());
  vp->setFooter(BuildFooterText());
  const int orientation = vp->orientation();
  // The document's orientation, 0 or 1, indexes the radio buttons and pictures.
  opOrient[size_t(orientation)]->setChecked(true);
  imgOrient[size_t(orientation)]->show();
  imgOrient[size_t(1 - orientation)]->hide();
  const int margins[4] = {vp->marginTop(), vp->marginLeft(), vp->marginBottom(), vp->marginRight()};
  // Only boxes whose text differs from the document's margin are rewritten.
  for (size_t i = 0; i < 4; ++i)
    if (txtMargin[i]->text() != FormatInches(margins[i])) txtMargin[i]->setText(FormatInches(margins[i]));
  // A paper chosen in the list but not yet in force is applied before the document starts.
  if (cmbPaperSizes->currentIndex() >= 0 && cmbPaperSizes->currentData().toInt() != vp->paperSize())
    ignoringErrors([&] { vp->setPaperSize(cmbPaperSizes->currentData().toInt()); });
  const QString pw = FormatInches(vp->paperWidth()), ph = FormatInches(vp->paperHeight());
  if (txtPaperSize[0]->text() != pw) txtPaperSize[0]->setText(pw);
  if (txtPaperSize[1]->text() != ph) txtPaperSize[1]->setText(ph);
  QCoreApplication::processEvents();
  vp->startDoc();
  ++renders_;
  lastNewPages_ = 0;
  raiseProgress(kStatusRendering, 0);
  sb->setPrgbarPosition(0);
  sb->setCaptionSub(QString());
  sb->setCaptionMain(QStringLiteral("Rendering : ") + request.PicFileName);
  const RotationSettings &rot = printState().Rotation;
  // The angle combines a pending 90° turn with an accepted arbitrary rotation.
  RotationAngleCode = rotationAngleCode(Rotate90Pending, Rotate90Direction, rot.RotateAccepted,
                                        rot.RotateAngle, rot.RotateDirection);
  if (pages_.hasImage()) {
    const std::vector<PageCommand> commands =
        renderCommands(RotationAngleCode, MirrorPending, MirrorKind, InvertPending, rot.BackColor);
    if (!commands.empty()) {
      // The commands change every working copy, so their effect stays in later renders; runTool
      // clears each pending flag after the render, so each click applies once.
      pages_.applyToAll(commands);
      vp->invalidatePages();
    }
    // The preview takes the document up once it is ended, not after each recorded page.
    const QSignalBlocker quiet(vp);
    if (request.LoadMode == kLoadCurrentPage) {
      drawWorkingPage(0);
    } else if (request.LoadMode == kLoadAllPages) {
      const int total = pages_.pageCount();
      for (int j = 1; j <= total; ++j) {
        drawWorkingPage(j - 1);
        // A new page is started between pages, not after the last, so lastNewPages_ ends at total
        // - 1.
        if (j < total) {
          vp->newPage();
          ++lastNewPages_;
        }
        // With 3 pages the bar shows 33, 66 and 100.
        const int percent = int(double(j) / total * 100.0);
        if (percent != sb->PrgbarPosition()) {
          sb->setPrgbarPosition(percent);
          sb->setCaptionSub(QString::number(percent) + QLatin1Char('%'));
        }
        raiseProgress(kStatusRendering, renderedPageProgress(j, request.PicTotalPageNumber).percent);
      }
    }
  }
  updatePageCaptions();
  sb->setPrgbarPosition(0);
  sb->setCaptionSub(QString());
  sb->setCaptionMain(QStringLiteral("Preview : ") + request.PicFileName);
  // An empty status reports that rendering has ended.
  raiseProgress(QString(), 0);
  vp->endDoc();
  updatePageCaptions();
  setHourglass(false);
  rendering_ = false;
  // Before the pages have loaded only the busy flag is cleared, so the controls stay disabled
  // until tmrLoadPic enables them.
  if (loaded_)
    setBusy(false);
  else
    busy_ = false;
}

void frmPrintPreview::drawWorkingPage(int index) {
  // The picture's rectangle follows from the orientation, margins and paper size in force.
  const QRect r = pagePictureRect(vp->orientation(), vp->marginLeft(), vp->marginTop(), vp->marginRight(),
                                  vp->marginBottom(), vp->paperWidth(), vp->paperHeight());
  vp->drawPicture(index, QRectF(r), setup_.LayoutNumber);
}

void frmPrintPreview::applyResolution(int index, bool select) {
  // Only indices 0 to 3 are applied; any other is ignored.
  if (index < 0 || index > 3) return;
  if (select) {
    const QSignalBlocker block(cmbResolution);
    cmbResolution->setCurrentIndex(index);
  }
  vp->setPrintQuality(printQualityForResolutionIndex(index));
  setup_.Resolution = index;
  // The label shows the resolution the document reports after the quality change.
  lblResolution->setText(QString::number(vp->resolution()) + QStringLiteral(" dpi"));
}

void frmPrintPreview::cmbLayout_Click() {
  const int index = cmbLayout->currentIndex();
  // With no selection nothing changes.
  if (index < 0) return;
  setup_.LayoutNumber = int16_t(styleCodeForLayoutIndex(index));
  if (setup_.RenderOnChange) RenderPreview();
}

void frmPrintPreview::cmbPaperSizes_Click() {
  if (cmbPaperSizes->currentIndex() < 0) return;
  paperChosen_ = true;
  const int code = cmbPaperSizes->currentData().toInt();
  setup_.PaperSize = code;
  // Choosing the paper already in force neither discards nor renders.
  if (code == vp->paperSize()) return;
  // The document is discarded before the paper changes; a refused paper is shown as a Notice and
  // the preview renders either way.
  DiscardPreviewDocument();
  try {
    vp->setPaperSize(code);
  } catch (const ComponentError &e) {
    ui::messageBox(e.description(), ui::mbExclamation, QStringLiteral("Notice"), this);
  }
  RenderPreview();
}

void frmPrintPreview::cmbDevice_Click() {
  const QString name = cmbDevice->currentText();
  if (name == vp->device()) return;
  DiscardPreviewDocument();
  try {
    vp->setDevice(name);
    // The paper list follows the printer: the new one may not offer the sizes of the old one.
    rebuildPaperList();
  } catch (const ComponentError &e) {
    ui::messageBox(e.description(), ui::mbExclamation, QStringLiteral("Notice"), this);
  }
  RenderPreview();
  // The stored resolution index is applied again to the new device.
  applyResolution(setup_.Resolution, false);
}

void frmPrintPreview::opOrient_Click(int index) {
  // The same orientation does nothing, so tmrLoadPic's call for the orientation already in force
  // costs nothing.
  if (vp->orientation() == index) return;
  DiscardPreviewDocument();
  ignoringErrors([&] { vp->setOrientation(index); });
  setup_.Orientation = index;
  if (setup_.RenderOnChange) RenderPreview();
}

void frmPrintPreview::applyMarginBox(int index) {
  if (index < 0 || index > 3) return;
  int current = 0;
  switch (index) {
    case 0:
      current = vp->marginTop();
      break;
    case 1:
      current = vp->marginLeft();
      break;
    case 2:
      current = vp->marginBottom();
      break;
    default:
      current = vp->marginRight();
      break;
  }
  // No value means nothing is applied and nothing renders.
  const std::optional<int> v = appliedMargin(txtMargin[size_t(index)]->text(), current);
  if (!v) return;
  try {
    switch (index) {
      case 0:
        vp->setMarginTop(*v);
        break;
      case 1:
        vp->setMarginLeft(*v);
        break;
      case 2:
        vp->setMarginBottom(*v);
        break;
      default:
        vp->setMarginRight(*v);
        break;
    }
  } catch (const ComponentError &e) {
    // A margin that leaves no room on the paper is refused; the box shows the margin in force.
    if (!printState().Request.SilentRun)
      ui::messageBox(e.description(), ui::mbExclamation, QStringLiteral("Notice"), this);
    txtMargin[size_t(index)]->setText(FormatInches(current));
    return;
  }
  if (setup_.RenderOnChange) RenderPreview();
}

void frmPrintPreview::applyPaperSizeBox(int index) {
  if (index < 0 || index > 1) return;
  // The custom size is taken from the box's text, discarding the document first; a refused size is
  // shown as a Notice in an interactive run, and the preview renders either way.
  const int v = twipsFromBoxText(txtPaperSize[size_t(index)]->text());
  DiscardPreviewDocument();
  try {
    if (index == 0)
      vp->setCustomPaperWidth(v);
    else
      vp->setCustomPaperHeight(v);
  } catch (const ComponentError &e) {
    // A custom size the paper cannot have (0, or beyond what a page can describe) is refused.
    if (!printState().Request.SilentRun)
      ui::messageBox(e.description(), ui::mbExclamation, QStringLiteral("Notice"), this);
  }
  RenderPreview();
}

void frmPrintPreview::stepSpin(QScrollBar *spin, QLineEdit *box, int newPosition) {
  // Works out which spin button moved and which of its tags holds the last position.
  int *tag = nullptr;
  int index = -1;
  bool margin = false;
  for (size_t i = 0; i < 4; ++i)
    if (spin == scrlMargin[i]) tag = &marginTag_[i], index = int(i), margin = true;
  for (size_t i = 0; i < 2; ++i)
    if (spin == scrlPaperSize[i]) tag = &paperTag_[i], index = int(i);
  // A position equal to the last one does nothing.
  if (!tag || newPosition == *tag) return;
  // A position below the last one (the upper arrow of a vertical bar) is passed as true; the box's
  // text is stepped, the tag updated and the box applied.
  box->setText(spinStepText(box->text(), newPosition < *tag));
  *tag = newPosition;
  if (margin)
    applyMarginBox(index);
  else
    applyPaperSizeBox(index);
}

bool frmPrintPreview::eventFilter(QObject *watched, QEvent *event) {
  // Installed only on the margin and paper size boxes.
  auto *box = qobject_cast<QLineEdit *>(watched);
  if (box && (event->type() == QEvent::FocusOut || event->type() == QEvent::KeyPress ||
              event->type() == QEvent::FocusIn)) {
    if (event->type() == QEvent::FocusIn) {
      // Selecting all is queued so that it runs after the focus handling has placed the cursor.
      QTimer::singleShot(0, box, &QLineEdit::selectAll);
      return false;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      // Keys other than Return and Enter pass to the box.
      if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    }
    // Focus loss and Enter both apply the box's value.
    for (int i = 0; i < 4; ++i)
      if (box == txtMargin[size_t(i)]) applyMarginBox(i);
    for (int i = 0; i < 2; ++i)
      if (box == txtPaperSize[size_t(i)]) applyPaperSizeBox(i);
    // Enter is consumed so it never reaches the dialog; focus loss passes on.
    return event->type() == QEvent::KeyPress;  // Enter is swallowed
  }
  return QDialog::eventFilter(watched, event);
}

void frmPrintPreview::keyPressEvent(QKeyEvent *event) {
  // Escape closes like Close; Enter never closes the window.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

void frmPrintPreview::onToolClick(bands::Tool *tool) {
  runTool(tool->name());
}

void frmPrintPreview::runTool(const QString &name) {
  // Fixed zoom tools; actual size is 100%.
  static const QHash<QString, int> zooms = {
      {QStringLiteral("toolZoom25"), 25},   {QStringLiteral("toolZoom50"), 50},
      {QStringLiteral("toolZoom75"), 75},   {QStringLiteral("toolZoom100"), 100},
      {QStringLiteral("toolZoom150"), 150}, {QStringLiteral("toolZoom200"), 200},
      {QStringLiteral("toolZoom400"), 400}, {QStringLiteral("toolZoomActualSize"), 100}};
  using Mode = printdoc::PreviewWidget::ZoomMode;
  const int page = vpView->previewPage(), count = vpView->pageCount();
  if (zooms.contains(name)) {
    vpView->setZoom(zooms.value(name));
  } else if (name == QLatin1String("toolZoomIn")) {
    // Steps are 10 within the view's limits; a step past a limit is not taken at all, so 395% with
    // a 400% maximum stays at 395%.
    if (vpView->zoom() + 10 <= vpView->zoomMax()) vpView->setZoom(vpView->zoom() + 10);
  } else if (name == QLatin1String("toolZoomOut")) {
    if (vpView->zoom() - 10 >= vpView->zoomMin()) vpView->setZoom(vpView->zoom() - 10);
  } else if (name == QLatin1String("toolWholePage")) {
    vpView->setZoomMode(Mode::WholePage);
  } else if (name == QLatin1String("toolPageWidth")) {
    vpView->setZoomMode(Mode::PageWidth);
  } else if (name == QLatin1String("toolTwoPages")) {
    vpView->setZoomMode(Mode::TwoPages);
  } else if (name == QLatin1String("toolThumbnail")) {
    vpView->setZoomMode(Mode::Thumbnails);
  } else if (name == QLatin1String("toolFirstPage")) {
    if (page != 1) vpView->setPreviewPage(1);
  } else if (name == QLatin1String("toolPrevPage")) {
    if (page > 1) vpView->setPreviewPage(page - 1);
  } else if (name == QLatin1String("toolNextPage")) {
    if (page < count) vpView->setPreviewPage(page + 1);
  } else if (name == QLatin1String("toolLastPage")) {
    if (page != count) vpView->setPreviewPage(count);
  } else if (name == QLatin1String("toolGotoPage")) {
    const std::optional<QString> answer =
        ui::inputBox(QStringLiteral("Enter page number."), QStringLiteral("Go to Page"), QString(), this);
    // The answer must be numeric and is floored, so "2.7" goes to page 2; a page outside 1..count
    // is ignored.
    if (answer && isNumeric(*answer)) {
      const double n = std::floor(val(*answer));
      if (n >= 1 && n <= count) vpView->setPreviewPage(int(n));
    }
  } else if (name == QLatin1String("toolPrintCurrentPage") || name == QLatin1String("toolPrintAllPages") ||
             name == QLatin1String("toolPrintDialog")) {
    printCommand(name);
  } else if (name == QLatin1String("toolResetToOriginalImage")) {
    // Reset drops pending and accepted rotation and mirroring and restores the working copies
    // before rendering.
    MirrorPending = Rotate90Pending = false;
    printState().Rotation.RotateAccepted = false;
    pages_.resetWorkingCopies();
    vp->invalidatePages();
    RenderPreview();
  } else if (name == QLatin1String("toolMirrorHorizontal") || name == QLatin1String("toolMirrorVertical")) {
    // Each pending flag is on for one render only.
    MirrorPending = true;
    MirrorKind = name == QLatin1String("toolMirrorHorizontal") ? 1 : 0;
    RenderPreview();
    MirrorPending = false;
  } else if (name == QLatin1String("toolRotateCW") || name == QLatin1String("toolRotateCCW")) {
    Rotate90Pending = true;
    // A 90° turn clears any accepted arbitrary rotation.
    printState().Rotation.RotateAccepted = false;
    Rotate90Direction = name == QLatin1String("toolRotateCW") ? 1 : -1;
    RenderPreview();
    Rotate90Pending = false;
  } else if (name == QLatin1String("toolRotateArbitrary")) {
    Rotate90Pending = false;
    {
      // The dialog is destroyed before the render.
      frmRotateArbitrary dialog(this);
      dialog.exec();
    }
    if (printState().Rotation.RotateAccepted) RenderPreview();
    // Cleared after the render, since the working copies already carry the rotation.
    printState().Rotation.RotateAccepted = false;
  } else if (name == QLatin1String("toolInvertColor")) {
    InvertPending = true;
    RenderPreview();
    InvertPending = false;
  } else if (name == QLatin1String("toolHeaderAndFooter")) {
    printState().HeaderFooterAccepted = false;
    {
      frmHeaderAndFooter dialog(this);
      dialog.exec();
    }
    // The preview renders again only when the header dialog was confirmed with Ok.
    if (printState().HeaderFooterAccepted) RenderPreview();
  } else {
    // Unknown tool names return without refreshing the captions.
    return;
  }
  updatePageCaptions();
}

void frmPrintPreview::printCommand(const QString &toolName) {
  if (!pages_.hasImage()) {
    ui::messageBox(QStringLiteral("No image to print."), ui::mbExclamation, QStringLiteral("Notice"), this);
    return;
  }
  // The current-page tool is kind 0, print all pages kind 1, and any other name takes the print
  // dialog, kind 2.
  if (toolName == QLatin1String("toolPrintCurrentPage"))
    runPrint(0);
  else if (toolName == QLatin1String("toolPrintAllPages"))
    runPrint(1);
  else
    runPrint(2);
}

void frmPrintPreview::runPrint(int kind) {
  const bool silent = printState().Request.SilentRun;
  printedPages_ = 0;
  printError_.clear();
  try {
    // The PDF device with no output file asks for one, except for the dialog path; a silent run
    // raises instead.
    if (vp->device() == printdoc::pdfDeviceName() && vp->outputFileName().isEmpty() && kind != 2) {
      if (silent)
        throw ComponentError(printdoc::kErrPdfWrite, QStringLiteral("ztPrint"),
                             QStringLiteral("No file is named for \"Print to File (PDF)\"."));
      ui::FileDialogRequest request;
      request.title = QStringLiteral("Print to File");
      request.owner = this;
      request.defaultSuffix = QStringLiteral("pdf");
      request.fileName = QFileInfo(PicName).completeBaseName() + QStringLiteral(".pdf");
      const auto chosen = ui::saveFileDialog(request);
      // A cancelled file dialog prints nothing and leaves printedPages_ at 0.
      if (!chosen || chosen->files.isEmpty()) return;
      vp->setOutputFileName(chosen->files.first());
    }
    switch (kind) {
      case 0: {
        // The page shown, or 1 when there is none.
        const int page = vpView->previewPage() > 0 ? vpView->previewPage() : 1;
        vp->printPages(page, page);
        printedPages_ = 1;
        break;
      }
      case 1:
        vp->printPages(1, vp->pageCount());
        printedPages_ = vp->pageCount();
        break;
      // Kind 3 prints page 1 only.
      case 3:
        vp->printPages(1, 1);
        printedPages_ = 1;
        break;
      default:
        // The dialog's own range is not reported back: a confirmed dialog counts the document's pages.
        if (vp->printWithDialog(this)) printedPages_ = vp->pageCount();
        break;
    }
  } catch (const ComponentError &e) {
    printedPages_ = 0;
    printError_ = e.description();
    if (!silent) ui::messageBox(e.description(), ui::mbExclamation, QStringLiteral("Notice"), this);
  }
}

void frmPrintPreview::closeEvent(QCloseEvent *event) {
  if (rendering_) {
    // A render in progress finishes first; the window closes once it has.
    event->ignore();
    // The queued close is retried from the event loop until the render has ended.
    QTimer::singleShot(0, this, [this] { close(); });
    return;
  }
  if (!closed_) closing();
  QDialog::closeEvent(event);
  if (result() == 0) done(0);
}

void frmPrintPreview::closing() {
  // closed_ is set first, so timer handlers and RenderPreview see the window as closed.
  closed_ = true;
  tmrLoadPic.stop();
  tmrPrintSilent.stop();
  tmrToolbarLaunch.stop();
  // A load still running is cancelled, and the settings are then not saved.
  if (pages_.loading()) {
    pages_.cancelLoad();
    ClosedWhileLoading = true;
  }
  if (!printState().Request.SilentRun) {
    // Settings are saved only in an interactive run whose pages loaded fully.
    if (pages_.hasImage() && !ClosedWhileLoading) {
      // All of them in one transaction with one bounded wait, so a store another program holds
      // cannot keep the preview from closing.
      const win::WriteBatch batch;
      ignoringErrors([&] { SaveSettings(); });
    }
    SaveToolbarLayout();
    if (mobjResizeLimit) ignoringErrors([&] { mobjResizeLimit->UnHook(); });
  }
  // The page source is cleared before the document is aborted and the pages released, so the
  // document no longer reaches pages_.
  vp->setPageSource({});
  ignoringErrors([&] { vp->abortDoc(); });
  pages_.clear();
}

}  // namespace ombrix::print
