/*
 * Shows the program's message, input, font, colour, file, folder and print dialogs and opens web
 * addresses. It uses either Qt's widgets or, when an answerer is installed, hands a DialogRequest
 * to that function and shows nothing. Each dialog function checks hasAnswerer before showing
 * anything. ScriptedAnswerer installs itself as that answerer, replays queued answers and records
 * each request. On the Qt path dialogs are placed on the owner's screen through
 * centredDialogPlace, and colours cross as 0x00BBGGRR values. File and folder choices pass through
 * qtDialogFolder, qtDialogSelection, FileChooser::accept and namesOnDisk, so that paths for which
 * hasRawBytes holds map back to the files on disk.
 */
#include "platform/ui/dialogs.h"
#include "platform/ui/placed.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QCheckBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>

#include "platform/runtime/filenames.h"

namespace ombrix::ui {

namespace {

// One answerer for the process, kept in a function-local static; while it holds no function, every
// dialog is shown for real.
Answerer &currentAnswerer() {
  static Answerer answerer;
  return answerer;
}

// Colours are 0x00BBGGRR with red in the low byte, so 0x0000FF is pure red and 0xFF0000 pure blue;
// the top byte is ignored.
QColor toQColor(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
// Inverse of toQColor; alpha is dropped.
uint32_t fromQColor(const QColor &c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

QString shownTitle(const QString &title) {
  return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

QStringList qtFilters(const QList<FileFilter> &filters) {
  QStringList out;
  for (const FileFilter &f : filters) out << qtNameFilter(f);
  return out;
}

// Maps the id* result codes to Qt buttons; an unknown code gives NoButton.
QMessageBox::StandardButton standardButton(int32_t result) {
  switch (result) {
    case idOK: return QMessageBox::Ok;
    case idCancel: return QMessageBox::Cancel;
    case idAbort: return QMessageBox::Abort;
    case idRetry: return QMessageBox::Retry;
    case idIgnore: return QMessageBox::Ignore;
    case idYes: return QMessageBox::Yes;
    case idNo: return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

// Callers check hasAnswerer first, since calling an empty std::function throws
// std::bad_function_call.
DialogAnswer ask(const DialogRequest &request) { return currentAnswerer()(request); }

// The owner's window when it is on a screen for the user to see, else nullptr.
QWidget *shownOwner(QWidget *owner) {
  // A hidden or minimized window, or one whose frame centre is on no screen, does not count as an
  // owner, so dialogs are not placed relative to it.
  QWidget *window = owner ? owner->window() : nullptr;
  if (!window || !window->isVisible() || window->isMinimized()) return nullptr;
  return QGuiApplication::screenAt(window->frameGeometry().center()) ? window : nullptr;
}

QRect workAreaFor(QWidget *owner) {
  QScreen *screen = owner ? QGuiApplication::screenAt(owner->frameGeometry().center()) : nullptr;
  // Falls back to the primary screen, and to an empty rect when there is no screen at all, which
  // callers take as leaving the dialog where it is.
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// Places a dialog in the middle of its screen's work area (the owner's, else the primary one).
void centerOnScreen(QDialog &dialog, QWidget *owner) {
  // adjustSize comes first so centring uses the laid-out size; the empty owner rect makes
  // centredDialogPlace centre on the work area.
  dialog.adjustSize();
  const QRect area = workAreaFor(shownOwner(owner));
  if (!area.isEmpty()) dialog.move(centredDialogPlace(dialog.size(), QRect(), area));
}

QIcon colorSwatch(const QColor &color) {
  QPixmap pm(24, 14);
  pm.fill(color);
  QPainter p(&pm);
  p.setPen(Qt::black);
  // The border is drawn one pixel in from the right and bottom, because a rect drawn with a
  // 1-pixel pen covers width + 1 pixels.
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  return QIcon(pm);
}

}  // namespace

QList<int32_t> msgBoxButtons(int32_t style) {
  // The low four bits pick the button set; any value not listed gives OK alone.
  switch (style & 0x0F) {
    case mbOKCancel: return {idOK, idCancel};
    case mbAbortRetryIgnore: return {idAbort, idRetry, idIgnore};
    case mbYesNoCancel: return {idYes, idNo, idCancel};
    case mbYesNo: return {idYes, idNo};
    case mbRetryCancel: return {idRetry, idCancel};
    default: return {idOK};
  }
}

int32_t msgBoxEscapeResult(int32_t style) {
  const QList<int32_t> buttons = msgBoxButtons(style);
  // Cancel wins over No, so Yes/No/Cancel escapes to Cancel and Yes/No to No.
  if (buttons.contains(idCancel)) return idCancel;
  if (buttons.contains(idNo)) return idNo;
  return buttons.front();  // Abort for Abort/Retry/Ignore, OK for OK only
}

QFont FontChoice::toQFont() const {
  QFont f(name);
  // A size of 0 or less gives 10 points. bold raises a weight below 600 to 700, while a weight of
  // 600 or more is kept even when bold is false.
  f.setPointSizeF(size > 0 ? size : 10.0);
  f.setWeight(static_cast<QFont::Weight>(bold && weight < 600 ? 700 : weight));
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setStrikeOut(strikethrough);
  return f;
}

FontChoice FontChoice::fromQFont(const QFont &font, uint32_t color) {
  FontChoice c;
  c.name = font.family();
  // A pixel-sized font reports no point size, so one is derived at 0.75 points per pixel: 16 px
  // gives 12 points.
  c.size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
  c.weight = static_cast<int>(font.weight());
  // bold is derived from the weight alone, with the same 600 threshold toQFont uses.
  c.bold = c.weight >= 600;
  c.italic = font.italic();
  c.underline = font.underline();
  c.strikethrough = font.strikeOut();
  c.color = color;
  return c;
}

// Each with* answer marks the dialog as accepted and fills in only the one field that its dialog
// kind reads.
DialogAnswer DialogAnswer::withButton(int32_t button) {
  DialogAnswer a;
  a.accepted = true;
  a.button = button;
  return a;
}
DialogAnswer DialogAnswer::withText(const QString &text) {
  DialogAnswer a;
  a.accepted = true;
  a.text = text;
  return a;
}
DialogAnswer DialogAnswer::withFiles(const QStringList &files, int filterIndex) {
  DialogAnswer a;
  a.accepted = true;
  a.files = files;
  a.filterIndex = filterIndex;
  return a;
}
DialogAnswer DialogAnswer::withFolder(const QString &folder) {
  DialogAnswer a;
  a.accepted = true;
  a.folder = folder;
  return a;
}
DialogAnswer DialogAnswer::withFont(const FontChoice &font) {
  DialogAnswer a;
  a.accepted = true;
  a.font = font;
  return a;
}
DialogAnswer DialogAnswer::withColor(uint32_t color) {
  DialogAnswer a;
  a.accepted = true;
  a.color = color;
  return a;
}
DialogAnswer DialogAnswer::opened() {
  DialogAnswer a;
  a.accepted = true;
  return a;
}

Answerer setAnswerer(Answerer answerer) {
  // The current function is moved out and returned so the caller can put it back later, as
  // ScriptedAnswerer's destructor does.
  Answerer previous = std::move(currentAnswerer());
  currentAnswerer() = std::move(answerer);
  return previous;
}

bool hasAnswerer() { return static_cast<bool>(currentAnswerer()); }

DialogAnswer answerRequest(const DialogRequest &request) {
  // With no answerer this shows nothing and gives the cancel answer.
  return hasAnswerer() ? ask(request) : DialogAnswer::cancel();
}

ScriptedAnswerer::ScriptedAnswerer() {
  // The installed function captures this, so the object must stay at its address while installed.
  // Nested ScriptedAnswerers must be destroyed in reverse order so that each destructor restores
  // the one it replaced.
  previous_ = setAnswerer([this](const DialogRequest &r) { return answer(r); });
}

ScriptedAnswerer::~ScriptedAnswerer() { setAnswerer(std::move(previous_)); }

ScriptedAnswerer &ScriptedAnswerer::push(const DialogAnswer &answer) {
  script_.append(answer);
  return *this;
}

void ScriptedAnswerer::clear() {
  // Resets the queue, the recorded requests and the count of unscripted requests; the answerer
  // stays installed.
  script_.clear();
  requests_.clear();
  unscripted_ = 0;
}

DialogAnswer ScriptedAnswerer::answer(const DialogRequest &request) {
  // Every request is recorded, scripted or not. Once the queue is empty, each further request is
  // cancelled and counted in unscripted_.
  requests_.append(request);
  if (script_.isEmpty()) {
    ++unscripted_;
    return DialogAnswer::cancel();
  }
  return script_.takeFirst();
}

QPoint centredDialogPlace(const QSize &size, const QRect &owner, const QRect &workArea) {
  // QRect::center rounds the inclusive middle down, and subtracting (size - 1) / 2 leaves equal
  // margins. In a 1920-wide area (0..1919) the centre is 959, so a 400-wide dialog runs from 760
  // to 1159, 760 pixels from either edge.
  const QRect around = owner.isEmpty() ? workArea : owner;
  const QPoint centre = around.center();
  int x = centre.x() - (size.width() - 1) / 2;
  int y = centre.y() - (size.height() - 1) / 2;
  if (!workArea.isEmpty()) {
    // Clamping keeps the whole dialog inside the work area. When the dialog is wider or taller
    // than the area, the max puts its left or top edge on the area's edge.
    x = std::max(workArea.left(), std::min(x, workArea.right() + 1 - size.width()));
    y = std::max(workArea.top(), std::min(y, workArea.bottom() + 1 - size.height()));
  }
  return QPoint(x, y);
}

void readableFileColumns(QFileDialog &dialog) {
  // Only Qt's own file dialog has this child; a native dialog is left unchanged.
  auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
  if (!tree) return;
  const QFontMetrics fm(tree->font());
  // The cell's padding on both sides, the way the view's style draws an item.
  QStyleOptionViewItem option;
  option.initFrom(tree);
  // Padding covers the focus margin plus one pixel on each side, and two average characters of
  // slack.
  const int padding = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, tree) + 1) + fm.averageCharWidth() * 2;
  // The date column is sized for the locale's short form of a date and time whose fields all have
  // two digits.
  const QString dateSample = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(22, 58, 59)), QLocale::ShortFormat);
  const QStringList samples{QString(), QStringLiteral("1023.99 MiB"), QStringLiteral("Portable Network Graphics"), dateSample};
  QHeaderView *header = tree->header();
  // Columns start at 1 because the name column's sample is empty; that column is sized below to at
  // least 28 'w' glyphs instead.
  for (int column = 1; column < samples.size() && column < header->count(); ++column)
    header->resizeSection(column, std::max(header->sectionSize(column), fm.horizontalAdvance(samples[column]) + padding));
  header->resizeSection(0, std::max(header->sectionSize(0), fm.horizontalAdvance(QString(28, QLatin1Char('w')))));
  int wanted = 0;
  for (int column = 0; column < header->count(); ++column)
    if (!header->isSectionHidden(column)) wanted += header->sectionSize(column);
  // The list's width besides the columns: the side bar, frames, the scroll bar.
  const int around = dialog.sizeHint().width() - tree->sizeHint().width() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
  const int width = std::max(dialog.width(), wanted + std::max(0, around));
  // The dialog only grows, and its height is at least three fifths of its width: 1000 px wide
  // gives at least 600 px.
  dialog.resize(width, std::max({dialog.height(), dialog.sizeHint().height(), width * 3 / 5}));
}

QString qtDialogFolder(const QString &folder) {
  QString f = folder;
  // Path components are dropped from the end until hasRawBytes no longer holds. "/a/b/c" with the
  // flagged part in b ends at "/a", a path with a leading slash bottoms out at "/", and one with
  // no slash gives an empty string.
  while (hasRawBytes(f)) {
    const qsizetype slash = f.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    f = slash == 0 ? QStringLiteral("/") : f.left(slash);
  }
  return f;
}

QString proposedPath(const QString &folder, const QString &fileName) {
  // The name is used alone when it is empty, already absolute, or there is no folder. Otherwise
  // exactly one slash joins them, so "/tmp/" and "/tmp" both give "/tmp/x.png".
  if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('/')) || folder.isEmpty()) return fileName;
  return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

QString qtDialogSelection(const QString &folder, const QString &fileName) {
  const QString path = proposedPath(folder, fileName);
  // Only a path for which hasRawBytes holds is handed to Qt in its lossy full form; otherwise the
  // bare name is selected in the folder the dialog already shows.
  return hasRawBytes(path) ? lossyFileName(path) : fileName;
}

std::optional<QStringList> namesOnDisk(const QStringList &chosen, QWidget *owner, bool confirmReplace,
                                       const QString &proposed) {
  QStringList out;
  for (const QString &path : chosen) {
    // The proposed path is taken directly when the choice equals its lossy form, without
    // resolving; any other path goes through resolveLossyPath.
    const std::optional<QString> onDisk =
        hasRawBytes(proposed) && path == lossyFileName(proposed) ? std::optional<QString>(proposed)
                                                                 : resolveLossyPath(path);
    // A path with no single file behind it refuses the whole choice after telling the user, not
    // only that one entry.
    if (!onDisk) {
      messageBox(QStringLiteral("%1 stands for several files whose names hold bytes that are not text; the one "
                                "chosen cannot be told. Rename them, or open the file from the program's own list.")
                     .arg(path),
                 mbExclamation, QStringLiteral("Notice"), owner);
      return std::nullopt;
    }
    // The replace question is asked here only when the name on disk differs from the path the
    // dialog returned, and a No refuses the whole choice.
    if (confirmReplace && *onDisk != path && fileExists(*onDisk) &&
        messageBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(displayFileName(*onDisk)),
                   mbYesNo + mbExclamation, QStringLiteral("Notice"), owner) != idYes)
      return std::nullopt;
    out << *onDisk;
  }
  return out;
}

void FileChooser::accept() {
  // In AnyFile (save) mode Qt's own handling is always used.
  if (fileMode() != QFileDialog::AnyFile) {
    // A choice Qt cannot find under its shown name but that stands for files on disk is taken (one
    // that stands for several is taken too, and told apart or refused by namesOnDisk).
    bool takeFromDisk = false;
    // Paths Qt can see are skipped. As soon as a missing path resolves to a name that does not
    // exist either, Qt's handling is used; otherwise any missing path sets takeFromDisk.
    for (const QString &path : selectedFiles()) {
      if (fileExists(path)) continue;
      const std::optional<QString> onDisk = resolveLossyPath(path);
      if (onDisk && !fileExists(*onDisk)) {
        takeFromDisk = false;
        break;
      }
      takeFromDisk = true;
    }
    if (takeFromDisk) {
      // QDialog::accept closes the dialog as accepted and skips QFileDialog::accept and its
      // handling of the chosen names.
      QDialog::accept();
      return;
    }
  }
  QFileDialog::accept();
}

void placeDialog(QWidget &dialog) {
  // The dialog is centred over the owner when the owner is shown. Otherwise it goes to the work
  // area of the parent's screen or the primary one, and with no screen it stays where it is.
  QWidget *owner = shownOwner(dialog.parentWidget());
  const QRect area = workAreaFor(owner ? owner : dialog.parentWidget());
  if (area.isEmpty()) return;
  dialog.move(centredDialogPlace(dialog.size(), owner ? owner->frameGeometry() : QRect(), area));
}

QString qtNameFilter(const FileFilter &filter) {
  // A trailing "(...)" in the name is dropped because the patterns are put there. E.g. "Pictures
  // (*.png)" with *.png and *.JPG gives "Pictures (*.png *.PNG *.jpg *.JPG)", each pattern in both
  // cases without duplicates; no patterns gives "*".
  QString name = filter.name.trimmed();
  if (name.endsWith(u')')) {
    const qsizetype open = name.lastIndexOf(u'(');
    if (open >= 0) name = name.left(open).trimmed();
  }
  QStringList patterns;
  for (const QString &p : filter.patterns) {
    for (const QString &v : {p.toLower(), p.toUpper()}) {
      if (!patterns.contains(v)) patterns << v;
    }
  }
  if (patterns.isEmpty()) patterns << QStringLiteral("*");
  return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// ----------------------------------------------------------------------------------------------

int32_t messageBox(const QString &text, int32_t style, const QString &title, QWidget *owner) {
  // style packs three fields: the low four bits choose the buttons, 0xF0 the icon, and 0xF00 the
  // index of the default button (0x100 is the second button).
  const QList<int32_t> buttons = msgBoxButtons(style);
  if (hasAnswerer()) {
    DialogRequest r;
    r.kind = DialogKind::MessageBox;
    r.owner = owner;
    r.title = title;
    r.text = text;
    r.style = style;
    const DialogAnswer a = ask(r);
    // A cancelled answer, or one without a button, counts as pressing Escape.
    if (!a.accepted || a.button == 0) return msgBoxEscapeResult(style);
    return a.button;
  }
  Placed<QMessageBox> box(owner);
  box.setWindowTitle(shownTitle(title));
  box.setText(text);
  switch (style & 0xF0) {
    case mbCritical: box.setIcon(QMessageBox::Critical); break;
    case mbQuestion: box.setIcon(QMessageBox::Question); break;
    case mbExclamation: box.setIcon(QMessageBox::Warning); break;
    case mbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  QList<QAbstractButton *> made;
  for (int32_t b : buttons) made << box.addButton(standardButton(b));
  const int defaultIndex = (style & 0xF00) >> 8;
  // A default index past the last button is ignored, e.g. 0x200 with Yes/No.
  if (defaultIndex < made.size()) box.setDefaultButton(qobject_cast<QPushButton *>(made[defaultIndex]));
  // The escape result is always taken from the button list, so the index found here is valid.
  box.setEscapeButton(made[buttons.indexOf(msgBoxEscapeResult(style))]);
  box.exec();
  const int index = made.indexOf(box.clickedButton());
  // Closing the box without pressing a listed button gives the escape result.
  return index >= 0 ? buttons[index] : msgBoxEscapeResult(style);
}

std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                                QWidget *owner) {
  if (hasAnswerer()) {
    DialogRequest r;
    r.kind = DialogKind::InputBox;
    r.owner = owner;
    r.title = title;
    r.text = prompt;
    r.defaultText = defaultText;
    const DialogAnswer a = ask(r);
    // nullopt means cancelled; an accepted empty entry comes back as an empty string.
    if (!a.accepted) return std::nullopt;
    return a.text;
  }
  Placed<QInputDialog> dialog(owner);
  dialog.setWindowTitle(shownTitle(title));
  dialog.setLabelText(prompt);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(defaultText);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

std::optional<FontChoice> fontDialog(const FontDialogRequest &request) {
  FontChoice chosen;
  if (hasAnswerer()) {
    DialogRequest r;
    r.kind = DialogKind::Font;
    r.owner = request.owner;
    r.title = request.title;
    r.font = request.font;
    r.fontEffects = request.effects;
    r.minSize = request.minSize;
    r.maxSize = request.maxSize;
    r.center = request.center;
    const DialogAnswer a = ask(r);
    if (!a.accepted) return std::nullopt;
    chosen = a.font;
  } else {
    Placed<QFontDialog> dialog(request.font.toQFont(), request.owner);
    // Qt's own widget dialog is forced so that its check boxes and group box can be found below.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
    // Qt's font dialog keeps underline and strike-out in an "Effects" box and has no colour: the
    // colour is added to that box, or the whole box is hidden when effects are not offered.
    QGroupBox *effectsBox = nullptr;
    // The effects box is taken to be the parent of the first check box found. When there is no
    // check box, or that parent is not a QGroupBox, the dialog is left as it is.
    if (auto *check = dialog.findChild<QCheckBox *>()) effectsBox = qobject_cast<QGroupBox *>(check->parentWidget());
    uint32_t color = request.font.color;
    if (effectsBox && !request.effects) effectsBox->hide();
    if (effectsBox && request.effects && effectsBox->layout()) {
      auto *button = new QPushButton(QStringLiteral("Color..."), effectsBox);
      button->setIcon(colorSwatch(toQColor(color)));
      // color lives in this stack frame. Capturing it by reference holds because the button and
      // the dialog are both destroyed before the function returns.
      QObject::connect(button, &QPushButton::clicked, &dialog, [&color, button, &dialog] {
        const QColor c = QColorDialog::getColor(toQColor(color), &dialog);
        if (!c.isValid()) return;
        color = fromQColor(c);
        button->setIcon(colorSwatch(c));
      });
      effectsBox->layout()->addWidget(button);
    }
    if (request.center) centerOnScreen(dialog, request.owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    chosen = FontChoice::fromQFont(dialog.selectedFont(), color);
    // Qt's dialog has no character set, so the request's is kept.
    chosen.charset = request.font.charset;
  }
  // The size bounds apply on both paths, and 0 means no bound: minSize 8 turns a chosen 6 into 8.
  if (request.minSize > 0 && chosen.size < request.minSize) chosen.size = request.minSize;
  if (request.maxSize > 0 && chosen.size > request.maxSize) chosen.size = request.maxSize;
  // Without effects, the colour, underline and strike-out come back as they were requested.
  if (!request.effects) {
    chosen.color = request.font.color;
    chosen.underline = request.font.underline;
    chosen.strikethrough = request.font.strikethrough;
  }
  return chosen;
}

std::optional<uint32_t> colorDialog(const ColorDialogRequest &request) {
  if (hasAnswerer()) {
    DialogRequest r;
    r.kind = DialogKind::Color;
    r.owner = request.owner;
    r.title = request.title;
    r.color = request.initialColor;
    r.center = request.center;
    if (request.customColors) r.customColors = *request.customColors;
    const DialogAnswer a = ask(r);
    // Custom colours are copied back even when the answer is a cancel, but only if the answer
    // carries some.
    if (request.customColors && !a.customColors.isEmpty()) *request.customColors = a.customColors;
    if (!a.accepted) return std::nullopt;
    // Only the low 24 bits (0x00BBGGRR) are returned.
    return a.color & 0xFFFFFFu;
  }
  if (request.customColors) {
    // Qt's custom colour slots are process-wide; at most customCount entries are copied in.
    for (int i = 0; i < request.customColors->size() && i < QColorDialog::customCount(); ++i)
      QColorDialog::setCustomColor(i, toQColor((*request.customColors)[i]));
  }
  // A negative initial colour means none, and white is shown.
  const QColor initial = request.initialColor >= 0 ? toQColor(static_cast<uint32_t>(request.initialColor))
                                                   : QColor(Qt::white);
  Placed<QColorDialog> dialog(initial, request.owner);
  if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
  if (request.center) centerOnScreen(dialog, request.owner);
  const QColor c = dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
  // The custom colours are read back after every run, cancelled or not, and the list is replaced
  // by exactly customCount entries.
  if (request.customColors) {
    request.customColors->clear();
    for (int i = 0; i < QColorDialog::customCount(); ++i)
      request.customColors->append(fromQColor(QColorDialog::customColor(i)));
  }
  if (!c.isValid()) return std::nullopt;
  return fromQColor(c);
}

namespace {

std::optional<FileDialogResult> fileDialog(const FileDialogRequest &request, bool save) {
  if (hasAnswerer()) {
    DialogRequest r;
    r.kind = save ? DialogKind::SaveFile : DialogKind::OpenFile;
    r.owner = request.owner;
    r.title = request.title;
    r.folder = request.folder;
    r.fileName = request.fileName;
    r.filters = request.filters;
    r.filterIndex = request.filterIndex;
    r.defaultSuffix = request.defaultSuffix;
    // Multiple selection is never offered when saving, and a save answer keeps only its first
    // file.
    r.multiSelect = request.multiSelect && !save;
    const DialogAnswer a = ask(r);
    if (!a.accepted || a.files.isEmpty()) return std::nullopt;
    FileDialogResult out;
    out.files = save ? QStringList{a.files.front()} : a.files;
    // An answer with a negative filter index keeps the request's.
    out.filterIndex = a.filterIndex >= 0 ? a.filterIndex : request.filterIndex;
    return out;
  }
  // The start folder is trimmed by qtDialogFolder before the dialog is built.
  FileChooser dialog(request.owner, shownTitle(request.title), qtDialogFolder(request.folder));
  readableFileColumns(dialog);  // when it is Qt's own dialog
  const QStringList filters = qtFilters(request.filters);
  dialog.setNameFilters(filters);
  // An out-of-range filter index leaves Qt's default filter selected.
  if (request.filterIndex >= 0 && request.filterIndex < filters.size())
    dialog.selectNameFilter(filters[request.filterIndex]);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!request.fileName.isEmpty()) dialog.selectFile(qtDialogSelection(request.folder, request.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QStringList chosen = save ? QStringList{dialog.selectedFiles().front()} : dialog.selectedFiles();
  const std::optional<QStringList> files =
      namesOnDisk(chosen, request.owner, save, proposedPath(request.folder, request.fileName));
  if (!files) return std::nullopt;
  FileDialogResult out;
  out.files = *files;
  // A selected filter not found in the list gives index 0.
  out.filterIndex = std::max<int>(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
  return out;
}

}  // namespace

std::optional<FileDialogResult> openFileDialog(const FileDialogRequest &request) {
  return fileDialog(request, false);
}

std::optional<FileDialogResult> saveFileDialog(const FileDialogRequest &request) {
  return fileDialog(request, true);
}

std::optional<QString> folderDialog(const QString &startFolder, const QString &title, QWidget *owner) {
  if (hasAnswerer()) {
    DialogRequest r;
    r.kind = DialogKind::Folder;
    r.owner = owner;
    r.title = title;
    r.folder = startFolder;
    const DialogAnswer a = ask(r);
    if (!a.accepted || a.folder.isEmpty()) return std::nullopt;
    return a.folder;
  }
  FileChooser dialog(owner, shownTitle(title), qtDialogFolder(startFolder));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // A folder gets no replace question; only the first selected entry is mapped back to disk.
  const std::optional<QStringList> folder = namesOnDisk({dialog.selectedFiles().front()}, owner);
  if (!folder) return std::nullopt;
  return folder->front();
}

bool printDialog(QPrinter &printer, const PrintDialogRequest &request) {
  // The page bounds are normalised first: minPage 0 and maxPage 0 become 1 and 1.
  const int minPage = std::max(1, request.minPage);
  const int maxPage = std::max(minPage, request.maxPage);
  if (hasAnswerer()) {
    DialogRequest r;
    r.kind = DialogKind::Print;
    r.owner = request.owner;
    r.minPage = minPage;
    r.maxPage = maxPage;
    r.fromPage = request.fromPage;
    r.toPage = request.toPage;
    const DialogAnswer a = ask(r);
    if (!a.accepted) return false;
    if (!a.printerName.isEmpty()) printer.setPrinterName(a.printerName);
    if (!a.outputFileName.isEmpty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(a.outputFileName);
    }
    // The answered range is clamped to 0..maxPage, not to minPage. A from of 0, or a to before
    // from, prints all pages, and copies are at least 1.
    const int from = std::clamp(a.fromPage, 0, maxPage);
    const int to = std::clamp(a.toPage, 0, maxPage);
    if (from > 0 && to >= from) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(from, to);
    } else {
      printer.setPrintRange(QPrinter::AllPages);
      printer.setFromTo(0, 0);
    }
    printer.setCopyCount(std::max(1, a.copies));
    return true;
  }
  // The requested range is set on the printer before the dialog opens so that the dialog shows it;
  // otherwise from and to are reset to 0.
  const bool range = request.fromPage > 0 && request.toPage >= request.fromPage;
  printer.setFromTo(range ? request.fromPage : 0, range ? request.toPage : 0);
  Placed<QPrintDialog> dialog(&printer, request.owner);
  dialog.setMinMax(minPage, maxPage);
  if (range) dialog.setPrintRange(QAbstractPrintDialog::PageRange);
  return dialog.exec() == QDialog::Accepted;
}

bool openUrl(const QString &address) {
  // fromUserInput turns a bare host name into an http URL. Empty or invalid input fails without
  // asking anyone.
  const QUrl url = QUrl::fromUserInput(address.trimmed());
  if (address.trimmed().isEmpty() || !url.isValid()) return false;
  if (hasAnswerer()) {
    DialogRequest r;
    r.kind = DialogKind::OpenUrl;
    // The answerer sees the normalised URL text and no owner, and its acceptance is the result.
    r.text = url.toString();
    return ask(r).accepted;
  }
  return QDesktopServices::openUrl(url);
}

}  // namespace ombrix::ui
