/*
 * Builds the header-and-footer dialog from two identical halves and keeps each half bound to its
 * own working HeaderFooterSettings copy. The constructor builds both halves, fills the combo
 * lists, copies the shared settings into mHeader and mFooter, and fills the controls while
 * FillingControls is true, so the change handlers ignore those programmatic updates. Each
 * control's handler then writes one field of its half's copy and, except for the top position,
 * redraws both samples. Ok copies both halves back into printState() and sets
 * HeaderFooterAccepted, which the constructor cleared.
 */
#include "frmheaderandfooter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/runtime/variant.h"
#include "platform/win/colors.h"
#include "platform/win/window.h"
#include "print/clsfontdialog.h"
#include "print/clstextbox.h"
#include "print/dialogcommand.h"
#include "print/printstate.h"

namespace ombrix::print {

namespace {

// A 16x12 icon filled with the colour (black when translateColor cannot use it) with a dark gray
// border; the rectangle is shrunk by one pixel so its right and bottom edges fall inside the
// pixmap.
QIcon swatch(uint32_t color) {
  QPixmap pm(16, 12);
  pm.fill(translateColor(color, Qt::black));
  QPainter p(&pm);
  p.setPen(Qt::darkGray);
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  return QIcon(pm);
}

// Blank text gives 0. Otherwise val's number is clamped to 0..kMaxTopPosition and truncated toward
// zero, so "-3" gives 0 and a fraction drops its decimals.
int32_t topPositionOf(const QString &text) {
  const QString t = trimSpaces(text);
  if (t.isEmpty()) return 0;
  return static_cast<int32_t>(std::clamp(val(t), 0.0, static_cast<double>(kMaxTopPosition)));
}

}  // namespace

frmHeaderAndFooter::frmHeaderAndFooter(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  // Set before any control exists, so every signal fired during construction is ignored by the
  // handlers.
  FillingControls = true;
  PrintState &state = printState();
  // Cleared here so that only the Ok handler can report acceptance.
  state.HeaderFooterAccepted = false;
  setWindowTitle(QStringLiteral("Header and Footer Setting"));
  setObjectName(QStringLiteral("frmHeaderAndFooter"));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(buildHalf(QStringLiteral("Header"), true));
  layout->addWidget(buildHalf(QStringLiteral("Footer"), false));
  auto *buttons = new QDialogButtonBox(this);
  cmdOk = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cmdOk->setDefault(true);
  layout->addWidget(buttons);
  // The dialog sizes itself to its contents and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The boxes must already exist, so binding follows the buildHalf calls. The top position boxes
  // then take only digits from the user; the clsTextBox objects are children of the dialog and go
  // with it.
  mobjHeaderTopPosition = new clsTextBox(this);
  mobjHeaderTopPosition->Init(txtHeaderTopPosition);
  mobjHeaderTopPosition->setAllowOnlyNumbers(true);
  mobjFooterTopPosition = new clsTextBox(this);
  mobjFooterTopPosition->Init(txtFooterTopPosition);
  mobjFooterTopPosition->setAllowOnlyNumbers(true);

  splitPicFileName(state.Request.PicFileName, mstrFileName, mstrFilePath);

  const QStringList captions = captionTypeEntries();
  const QStringList aligns = alignTypeEntries();
  // The lists are filled before fillHalf, so the stored indices have entries to select.
  for (QComboBox *c : {cmbHeaderCaptionType, cmbFooterCaptionType}) c->addItems(captions);
  for (QComboBox *c : {cmbHeaderAlignType, cmbFooterAlignType}) c->addItems(aligns);

  // Working copies: the controls edit these, and printState() changes only when Ok is clicked.
  mHeader = state.HeaderSettings;
  mFooter = state.FooterSettings;
  fillHalf(true);
  fillHalf(false);

  connect(cmdOk, &QPushButton::clicked, this, [this] {
    PrintState &st = printState();
    st.HeaderSettings = mHeader;
    st.FooterSettings = mFooter;
    st.HeaderFooterAccepted = true;
    accept();
  });
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Samples are drawn once here because the handlers were silenced while the controls were filled.
  UpdateSamples();
  FillingControls = false;
}

frmHeaderAndFooter::~frmHeaderAndFooter() = default;

QWidget *frmHeaderAndFooter::buildHalf(const QString &title, bool header) {
  // The lambdas below capture this reference to a member copy; it stays valid for as long as the
  // dialog and its controls exist.
  HeaderFooterSettings &working = header ? mHeader : mFooter;
  auto *box = new QGroupBox(title, this);
  auto *grid = new QGridLayout(box);

  auto *caption = new QComboBox(box);
  caption->setMinimumContentsLength(40);
  auto *custom = new QLineEdit(box);
  auto *align = new QComboBox(box);
  auto *top = new QLineEdit(box);
  top->setMaxLength(3);  // at most kMaxTopPosition line feeds
  // Wide enough for four zeros plus room for the frame.
  top->setFixedWidth(top->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
  auto *font = new QPushButton(QStringLiteral("Font Setting"), box);
  auto *color = new QPushButton(QStringLiteral("Font Color"), box);
  // The sample is read-only, takes no focus and does not wrap; a long line scrolls sideways.
  auto *sample = new QTextEdit(box);
  sample->setReadOnly(true);
  sample->setLineWrapMode(QTextEdit::NoWrap);
  sample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  sample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sample->setFixedHeight(64);
  sample->setFocusPolicy(Qt::NoFocus);

  grid->addWidget(new QLabel(QStringLiteral("Caption"), box), 0, 0);
  grid->addWidget(caption, 0, 1, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Custom Text"), box), 1, 0);
  grid->addWidget(custom, 1, 1, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Align"), box), 2, 0);
  grid->addWidget(align, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Top Position (lines)"), box), 2, 2, Qt::AlignRight);
  grid->addWidget(top, 2, 3);
  auto *fontButtons = new QHBoxLayout;
  fontButtons->addWidget(font);
  fontButtons->addWidget(color);
  fontButtons->addStretch();
  grid->addLayout(fontButtons, 3, 1, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Sample"), box), 4, 0, Qt::AlignTop);
  grid->addWidget(sample, 4, 1, 1, 4);
  grid->setColumnStretch(4, 1);

  (header ? cmbHeaderCaptionType : cmbFooterCaptionType) = caption;
  (header ? cmbHeaderAlignType : cmbFooterAlignType) = align;
  (header ? txtHeaderCustomText : txtFooterCustomText) = custom;
  (header ? txtHeaderTopPosition : txtFooterTopPosition) = top;
  (header ? cmdHeaderFontSetting : cmdFooterFontSetting) = font;
  (header ? cmdHeaderFontColor : cmdFooterFontColor) = color;
  (header ? txtHeader : txtFooter) = sample;

  // An index of -1 (no selection) is stored as it comes.
  connect(caption, &QComboBox::currentIndexChanged, this, [this, &working](int index) {
    if (FillingControls) return;
    working.CaptionType = index;
    UpdateSamples();
  });
  connect(align, &QComboBox::currentIndexChanged, this, [this, &working](int index) {
    if (FillingControls) return;
    working.AlignType = index;
    UpdateSamples();
  });
  connect(custom, &QLineEdit::textChanged, this, [this, &working](const QString &text) {
    if (FillingControls) return;
    // The setting keeps the trimmed text while the box keeps what was typed.
    working.CustomText = trimSpaces(text);
    UpdateSamples();
  });
  connect(top, &QLineEdit::textChanged, this, [this, &working](const QString &text) {
    if (FillingControls) return;
    // A top position change does not redraw the sample, which shows only text, font, colour and
    // alignment.
    working.TopPosition = topPositionOf(text);
  });
  // Through runDialogCommand a ComponentError or std::exception from the font or colour dialog is
  // shown as a Notice instead of leaving the click handler.
  connect(font, &QPushButton::clicked, this,
          [this, &working] { runDialogCommand(this, [&] { fontSetting(working); }); });
  connect(color, &QPushButton::clicked, this,
          [this, &working] { runDialogCommand(this, [&] { fontColor(working); }); });
  return box;
}

void frmHeaderAndFooter::fillHalf(bool header) {
  // Runs while FillingControls is true, so these setText and setCurrentIndex calls do not write
  // back into the copy.
  const HeaderFooterSettings &w = header ? mHeader : mFooter;
  // A record holding a type or alignment the lists do not have shows no selection.
  (header ? cmbHeaderCaptionType : cmbFooterCaptionType)
      ->setCurrentIndex(w.CaptionType >= 0 && w.CaptionType < kCaptionTypeCount ? w.CaptionType : -1);
  (header ? txtHeaderCustomText : txtFooterCustomText)->setText(w.CustomText);
  (header ? cmbHeaderAlignType : cmbFooterAlignType)
      ->setCurrentIndex(w.AlignType >= kAlignLeft && w.AlignType <= kAlignCenter ? w.AlignType : -1);
  (header ? txtHeaderTopPosition : txtFooterTopPosition)->setText(QString::number(w.TopPosition));
  (header ? cmdHeaderFontColor : cmdFooterFontColor)->setIcon(swatch(w.FontColor));
}

void frmHeaderAndFooter::fontSetting(HeaderFooterSettings &working) {
  // Refused while the controls are being filled.
  if (FillingControls) return;
  clsFontDialog dialog;
  // The working font is copied into a StdFont the dialog edits; the values come back only when
  // Show returns true.
  auto font = std::make_shared<StdFont>();
  dialog.Init(font, QStringLiteral("Change font settings"), ombrix::windowHandle(this),
              CF_SCREENFONTS | CF_APPLY);
  font->Bold = working.FontBold;
  font->Italic = working.FontItalic;
  font->Name = working.FontName;
  font->Size = working.FontSize;
  font->Strikethrough = working.FontStrikethrough;
  font->Underline = working.FontUnderline;
  font->Charset = working.FontCharset;
  font->Weight = working.FontWeight;
  // Colour 0 would leave colour, underline and strike-out out of the dialog: ask with 1 (as good as
  // black) and keep 0 when 1 comes back unchanged.
  const bool black = working.FontColor == 0;
  dialog.setColor(black ? 1 : working.FontColor);
  if (dialog.Show()) {
    working.FontBold = font->Bold;
    working.FontItalic = font->Italic;
    working.FontName = font->Name;
    working.FontSize = font->Size;
    working.FontStrikethrough = font->Strikethrough;
    working.FontUnderline = font->Underline;
    working.FontCharset = font->Charset;
    working.FontWeight = font->Weight;
    // For example, a FontColor of 0 is offered as 1; if 1 comes back it stays 0, any other colour
    // replaces it.
    working.FontColor = (black && dialog.Color() == 1) ? 0 : dialog.Color();
    (&working == &mHeader ? cmdHeaderFontColor : cmdFooterFontColor)->setIcon(swatch(working.FontColor));
  }
  // The samples are redrawn whether or not the dialog was confirmed.
  UpdateSamples();
}

void frmHeaderAndFooter::fontColor(HeaderFooterSettings &working) {
  if (FillingControls) return;
  clsColorDialog dialog;
  // A value above 0xFFFFFF is not a plain RGB colour and is passed as -1 instead.
  dialog.Init(working.FontColor <= 0xFFFFFF ? static_cast<int64_t>(working.FontColor) : -1,
              QStringLiteral("Select the text color"), ombrix::windowHandle(this), CC_FULLOPEN);
  if (dialog.Show()) {
    // On confirmation the chosen colour replaces the working one and the button's swatch follows
    // it.
    working.FontColor = static_cast<uint32_t>(dialog.SelectedColor());
    (&working == &mHeader ? cmdHeaderFontColor : cmdFooterFontColor)->setIcon(swatch(working.FontColor));
  }
  UpdateSamples();
}

void frmHeaderAndFooter::UpdateSamples() {
  // Both sample texts are built from the working copies and the current request and kept for
  // headerSampleText and footerSampleText.
  const PrintRequest &request = printState().Request;
  mstrHeaderSample = headerFooterSample(mHeader, request);
  mstrFooterSample = headerFooterSample(mFooter, request);
  showSample(txtHeader, mHeader, mstrHeaderSample);
  showSample(txtFooter, mFooter, mstrFooterSample);
}

void frmHeaderAndFooter::showSample(QTextEdit *box, const HeaderFooterSettings &working,
                                    const QString &text) {
  QPalette pal = box->palette();
  // The sample's background takes the palette's button colour, and its text the working colour, or
  // black when translateColor cannot use it.
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  pal.setColor(QPalette::Text, translateColor(working.FontColor, Qt::black));
  box->setPalette(pal);
  box->document()->setDefaultFont(working.font());
  box->setPlainText(text);
  // Any alignment but left or right, including -1, centres. AlignAbsolute keeps left and right
  // from being mirrored in a right-to-left layout.
  Qt::Alignment a = Qt::AlignHCenter;
  if (working.AlignType == kAlignLeft) a = Qt::AlignLeft;
  if (working.AlignType == kAlignRight) a = Qt::AlignRight;
  QTextCursor cursor(box->document());
  // The whole document is selected so that every block of the sample gets the alignment.
  cursor.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setAlignment(a | Qt::AlignAbsolute);
  cursor.mergeBlockFormat(format);
}

}  // namespace ombrix::print
