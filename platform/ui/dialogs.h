// Dialogs of the platform layer: message box, input box, font, colour, file open and save, folder
// picker, print dialog, and handing an address to the user's web browser.
//
// Every dialog of the program goes through one of the entry points below. Each entry point builds
// a DialogRequest describing what is asked; when an answerer is installed (tests), the request goes
// to it and its DialogAnswer is the result; otherwise the real Qt dialog is shown modally.
// ScriptedAnswerer records every request and answers from a script, so window code can be driven
// headless without ever blocking.
#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace ombrix::ui {

// Message box style: one button set + one icon + one default button, added together.
enum MsgBoxStyle : int32_t {
  mbOKOnly = 0,
  mbOKCancel = 1,
  mbAbortRetryIgnore = 2,
  mbYesNoCancel = 3,
  mbYesNo = 4,
  mbRetryCancel = 5,
  mbCritical = 16,
  mbQuestion = 32,
  mbExclamation = 48,
  mbInformation = 64,
  mbDefaultButton1 = 0,
  mbDefaultButton2 = 256,
  mbDefaultButton3 = 512,
};

// The button a message box was closed with.
enum MsgBoxResult : int32_t {
  idOK = 1,
  idCancel = 2,
  idAbort = 3,
  idRetry = 4,
  idIgnore = 5,
  idYes = 6,
  idNo = 7,
};

// Buttons a style offers, in their order on the box (idOK, idCancel, ...).
QList<int32_t> msgBoxButtons(int32_t style);
// The answer of a box that is closed without choosing (Escape or the close box): Cancel when the
// box has it, No for Yes/No, Abort for Abort/Retry/Ignore, OK for an OK-only box.
int32_t msgBoxEscapeResult(int32_t style);

// One file type of a file dialog: its display name and its wildcard patterns ("*.png").
struct FileFilter {
  QString name;
  QStringList patterns;
};

// Font as the font dialog shows and returns it; colour is 0x00BBGGRR.
struct FontChoice {
  QString name = QStringLiteral("Sans Serif");
  double size = 10.0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  int weight = 400;  // 100..900
  int charset = 0;
  uint32_t color = 0;

  QFont toQFont() const;
  static FontChoice fromQFont(const QFont &font, uint32_t color = 0);
  bool operator==(const FontChoice &) const = default;
};

// One file type of the image save dialog (imagesavedialog.h): its entry in the type list, the ending
// added to a name that has none, its format code and the choices it offers.
struct ImageSaveFormat {
  FileFilter filter;
  QString suffix;  // "jpg"
  int formatCode = 0;
  QList<int> bitsPerPixel;  // depths offered, in list order
  int defaultBits = 24;     // chosen when the proposed depth is not offered
  bool quality = false;     // a quality factor 1..100 is offered
};

enum class DialogKind {
  MessageBox,
  InputBox,
  Font,
  Color,
  OpenFile,
  SaveFile,
  Folder,
  Print,
  OpenUrl,
  ImageSave
};

// What a dialog asks. Only the fields of its kind are filled.
struct DialogRequest {
  DialogKind kind = DialogKind::MessageBox;
  QWidget *owner = nullptr;
  QString title;
  QString text;         // message text, input prompt, or the address to open
  int32_t style = 0;    // message box style (buttons + icon + default button)
  QString defaultText;  // input box default
  // File and folder dialogs.
  QList<FileFilter> filters;
  int filterIndex = 0;  // 0-based filter selected at opening
  QString folder;       // start folder
  QString fileName;     // proposed file name
  QString defaultSuffix;
  bool multiSelect = false;
  // Font dialog.
  FontChoice font;
  bool fontEffects = false;  // colour, underline and strike-out choices offered
  int minSize = 0;           // 0 = no limit
  int maxSize = 0;
  // Font and colour dialogs: centred on the screen rather than placed over the owner.
  bool center = false;
  // Colour dialog: initial colour 0x00BBGGRR, or -1 for none; the 16 custom colours.
  int64_t color = -1;
  QList<uint32_t> customColors;
  // Print dialog.
  int minPage = 1;
  int maxPage = 1;
  int fromPage = 0;  // 0 = all pages
  int toPage = 0;
  // Image save dialog: the file types (filterIndex is the proposed one) and the proposed depth,
  // quality and page (of pageCount pages of the source).
  QList<ImageSaveFormat> saveFormats;
  int bitsPerPixel = 0;
  int quality = 0;
  int pageCount = 1;

  int32_t buttonSet() const { return style & 0x0F; }
  int32_t icon() const { return style & 0xF0; }
  int32_t defaultButton() const { return style & 0xF00; }
};

// How a dialog was answered.
struct DialogAnswer {
  bool accepted = false;  // confirmed (OK / Open / Save / Print), or the address was opened
  int32_t button = 0;     // message box: the MsgBoxResult (0 = the box's escape result)
  QString text;           // input box text
  QStringList files;      // open: chosen files; save: the one file
  int filterIndex = -1;   // filter chosen (-1 = as requested)
  QString folder;         // folder picker
  FontChoice font;
  uint32_t color = 0;
  QList<uint32_t> customColors;  // empty = unchanged
  // Print dialog: the chosen range (0 = all pages), copies, printer and output file (empty =
  // unchanged).
  int fromPage = 0;
  int toPage = 0;
  int copies = 1;
  QString printerName;
  QString outputFileName;
  // Image save dialog (files and filterIndex give the name and the type): the depth, quality and
  // page chosen (0 = as proposed).
  int bitsPerPixel = 0;
  int quality = 0;
  int page = 0;

  static DialogAnswer cancel() { return {}; }
  static DialogAnswer withButton(int32_t button);
  static DialogAnswer withText(const QString &text);
  static DialogAnswer withFiles(const QStringList &files, int filterIndex = -1);
  static DialogAnswer withFolder(const QString &folder);
  static DialogAnswer withFont(const FontChoice &font);
  static DialogAnswer withColor(uint32_t color);
  static DialogAnswer opened();
};

using Answerer = std::function<DialogAnswer(const DialogRequest &)>;

// Installs an answerer in place of the real dialogs (an empty function restores them) and returns
// the previous one.
Answerer setAnswerer(Answerer answerer);
bool hasAnswerer();
// The installed answerer's answer to a request (a cancel when none is installed); for entry points
// that live in their own files.
DialogAnswer answerRequest(const DialogRequest &request);

// Records each request and answers from a script in order; installs itself for its lifetime and
// puts the previous answerer back at destruction. A request that finds the script empty is
// answered as a user closing the dialog would (cancel; a message box's escape result) and counted
// in unscripted().
class ScriptedAnswerer {
 public:
  ScriptedAnswerer();
  ~ScriptedAnswerer();
  ScriptedAnswerer(const ScriptedAnswerer &) = delete;
  ScriptedAnswerer &operator=(const ScriptedAnswerer &) = delete;

  ScriptedAnswerer &push(const DialogAnswer &answer);
  ScriptedAnswerer &pushButton(int32_t button) { return push(DialogAnswer::withButton(button)); }
  ScriptedAnswerer &pushText(const QString &text) { return push(DialogAnswer::withText(text)); }
  ScriptedAnswerer &pushCancel() { return push(DialogAnswer::cancel()); }

  const QList<DialogRequest> &requests() const { return requests_; }
  const DialogRequest &last() const { return requests_.back(); }
  int pending() const { return static_cast<int>(script_.size()); }
  int unscripted() const { return unscripted_; }
  void clear();

 private:
  DialogAnswer answer(const DialogRequest &request);

  QList<DialogAnswer> script_;
  QList<DialogRequest> requests_;
  int unscripted_ = 0;
  Answerer previous_;
};

// ----------------------------------------------------------------------------------------------
// Entry points

// Message box; returns the MsgBoxResult of the button chosen. An empty title shows the
// application's name.
int32_t messageBox(const QString &text, int32_t style = mbOKOnly, const QString &title = {},
                   QWidget *owner = nullptr);

// Input box; the text entered, or nullopt when cancelled.
std::optional<QString> inputBox(const QString &prompt, const QString &title = {},
                                const QString &defaultText = {}, QWidget *owner = nullptr);

struct FontDialogRequest {
  FontChoice font;
  QString title;  // empty: the dialog's own caption
  bool effects = false;  // offer colour, underline and strike-out; without, they come back unchanged
  int minSize = 0;
  int maxSize = 0;
  QWidget *owner = nullptr;
  bool center = false;  // centre on the screen
};
// Font dialog; the font chosen (size kept within minSize..maxSize when they are set), or nullopt.
// The real dialog shows the colour in its effects part, beside underline and strike-out.
std::optional<FontChoice> fontDialog(const FontDialogRequest &request);

struct ColorDialogRequest {
  int64_t initialColor = -1;  // 0x00BBGGRR or -1
  QString title;
  QList<uint32_t> *customColors = nullptr;  // the 16 custom colours, read and written back
  QWidget *owner = nullptr;
  bool center = false;  // centre on the screen
};
// Colour dialog; the colour chosen (0x00BBGGRR), or nullopt.
std::optional<uint32_t> colorDialog(const ColorDialogRequest &request);

struct FileDialogRequest {
  QString title;
  QString folder;
  QString fileName;
  QList<FileFilter> filters;
  int filterIndex = 0;
  QString defaultSuffix;    // save: added when the name has none
  bool multiSelect = false;  // open only
  QWidget *owner = nullptr;
};
struct FileDialogResult {
  QStringList files;     // open: one or more existing files; save: exactly one
  int filterIndex = 0;   // 0-based filter chosen
};
// Open dialog for existing files; nullopt when cancelled.
std::optional<FileDialogResult> openFileDialog(const FileDialogRequest &request);
// Save dialog; nullopt when cancelled.
std::optional<FileDialogResult> saveFileDialog(const FileDialogRequest &request);

// Folder picker starting at a folder; the folder chosen, or nullopt.
std::optional<QString> folderDialog(const QString &startFolder, const QString &title = {},
                                    QWidget *owner = nullptr);

struct PrintDialogRequest {
  int minPage = 1;
  int maxPage = 1;
  int fromPage = 0;  // 0 = all pages
  int toPage = 0;
  QWidget *owner = nullptr;
};
// Print dialog for a printer; true when confirmed, with the printer set up as chosen (device,
// range, copies).
bool printDialog(QPrinter &printer, const PrintDialogRequest &request);

// Hands an address to the user's web browser; true when it was handed over.
bool openUrl(const QString &address);

// Where a dialog of `size` goes: centred on its owner window's frame `owner` (an empty rectangle
// when there is no owner, or it is hidden, minimised or off every screen: centred on the work
// area), and moved inside the work area where it would stick out.
QPoint centredDialogPlace(const QSize &size, const QRect &owner, const QRect &workArea);
// Moves a dialog that is being shown to that place (its parent widget is the owner).
void placeDialog(QWidget &dialog);

// Qt name filter for a file type: the name with any trailing "(...)" replaced by the patterns,
// each in lower and upper case, so matching does not depend on the letter case of file endings.
QString qtNameFilter(const FileFilter &filter);

}  // namespace ombrix::ui
