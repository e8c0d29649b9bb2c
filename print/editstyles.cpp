/*
 * Gives text boxes the ES_NUMBER, ES_UPPERCASE and ES_LOWERCASE behaviours by reading the box's
 * style word at each input event. setEditStyle writes the style word and attaches one
 * EditStyleFilter, a child of the box, which intercepts key presses, input-method commits, drags
 * and drops, middle-button selection pastes and the context menu. pasteIntoBox is the paste path
 * shared by the filter's paste shortcut and its menu Paste, so both get the same digit and case
 * checks. Because the filter re-reads the style each time, clearing the bits turns the behaviour
 * off without removing the filter.
 */
#include "editstyles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include "platform/win/window.h"

namespace ombrix::print {

namespace {

// Only the ASCII digits 0-9 count. An empty string passes, so an empty paste, drop or commit is
// never refused.
bool allDigits(const QString &text) {
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// Any C0 control character or DEL marks text from keys such as Backspace, Enter or Tab, which the
// key handling leaves to the box.
bool hasControl(const QString &text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  }
  return false;
}

// ES_UPPERCASE is tested first, so a style with both case bits gives upper case.
QString caseFor(int32_t style, const QString &text) {
  if (style & ES_UPPERCASE) return text.toUpper();
  if (style & ES_LOWERCASE) return text.toLower();
  return text;
}

// The text replaces any selection, as typing does. A widget of any other type is left untouched.
void insertAtCursor(QWidget *box, const QString &text) {
  if (auto *line = qobject_cast<QLineEdit *>(box)) {
    line->insert(text);
  } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
    plain->insertPlainText(text);
  }
}

// A missing clipboard gives an empty string, which allDigits accepts.
QString clipboardText(QClipboard::Mode mode) {
  const QClipboard *clip = QGuiApplication::clipboard();
  return clip ? clip->text(mode) : QString();
}

// The standard context menu's Paste: named "edit-paste" in a plain text edit's menu; the line
// edit's menu of Qt 6.4 names none, so its (translated) text identifies it there.
bool isPasteAction(const QAction *action) {
  if (action->objectName() == QLatin1String("edit-paste")) return true;
  // The shortcut part after a tab is dropped before comparing, so "&Paste\tCtrl+V" compares as
  // "&Paste".
  const QString text = action->text().section(u'\t', 0, 0);
  // Separators and other actions with no text are never taken for Paste.
  return !text.isEmpty() && text == QCoreApplication::translate("QLineEdit", "&Paste");
}

// Filter owned by the box (and watching its viewport for a plain text edit).
class EditStyleFilter : public QObject {
 public:
  // The object name is what ensureFilter looks for. A plain text edit gets its mouse and drop
  // events on its viewport, hence the second installation there.
  explicit EditStyleFilter(QWidget *box) : QObject(box), box_(box) {
    setObjectName(QStringLiteral("ombrixEditStyles"));
    box->installEventFilter(this);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) plain->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // box_ is a QPointer, so once the box is gone every event passes through unfiltered.
    if (!box_) return false;
    const int32_t style = GetWindowLong(windowHandle(box_), GWL_STYLE);
    // With none of the three bits set, every event passes, so clearing the style disables the
    // filter without removing it.
    if (!(style & (ES_NUMBER | ES_UPPERCASE | ES_LOWERCASE))) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        return keyPress(static_cast<QKeyEvent *>(event), style);
      case QEvent::InputMethod: {
        auto *im = static_cast<QInputMethodEvent *>(event);
        // An input-method commit holding any non-digit is refused as a whole. A commit with only
        // preedit text has an empty commit string and passes.
        if ((style & ES_NUMBER) && !allDigits(im->commitString())) return refuse();
        return false;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *mime = drop->mimeData();
        // Drags without mime data, or whose text holds a non-digit, are ignored at enter, move and
        // drop alike, so the drop is shown as refused and nothing lands in the box.
        if ((style & ES_NUMBER) && (!mime || !allDigits(mime->text()))) {
          drop->ignore();
          return true;
        }
        return false;
      }
      case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QClipboard *clip = QGuiApplication::clipboard();
        // The middle-button release is checked only where the clipboard supports a selection;
        // elsewhere it passes untouched.
        if (mouse->button() == Qt::MiddleButton && clip && clip->supportsSelection() && (style & ES_NUMBER) &&
            !allDigits(clipboardText(QClipboard::Selection))) {
          return refuse();
        }
        return false;
      }
      case QEvent::ContextMenu:
        // Only the box itself, or a plain text edit's viewport, gets the replacement menu.
        // Returning true keeps the widget's own menu from showing as well.
        if (watched == box_ || (qobject_cast<QPlainTextEdit *>(box_) &&
                                watched == static_cast<QPlainTextEdit *>(box_.data())->viewport())) {
          contextMenu(static_cast<QContextMenuEvent *>(event));
          return true;
        }
        return false;
      default:
        return false;
    }
  }

 private:
  // Beeps and consumes the event, so the box never sees it.
  static bool refuse() {
    QApplication::beep();
    return true;
  }

  bool keyPress(QKeyEvent *key, int32_t style) {
    // The paste shortcut is always consumed, even on a read-only box where nothing is pasted, so
    // the box's own paste never runs.
    if (key->matches(QKeySequence::Paste)) {
      bool readOnly = false;
      if (auto *line = qobject_cast<QLineEdit *>(box_)) readOnly = line->isReadOnly();
      if (auto *plain = qobject_cast<QPlainTextEdit *>(box_)) readOnly = plain->isReadOnly();
      if (!readOnly) pasteIntoBox(box_, clipboardText(QClipboard::Clipboard));
      return true;
    }
    const QString text = key->text();
    // Keys without text (arrows, function keys) and control characters are left to the box.
    if (text.isEmpty() || hasControl(text)) return false;
    // Ctrl and Meta shortcuts pass, so Ctrl+A or Ctrl+C still work in a digits-only box.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    if ((style & ES_NUMBER) && !allDigits(text)) return refuse();
    const QString converted = caseFor(style, text);
    // When the case rule changes nothing (a digit, or a letter already in that case) the box
    // handles the key itself. Otherwise, for example, "a" under ES_UPPERCASE inserts "A" and the
    // key is swallowed.
    if (converted == text) return false;
    insertAtCursor(box_, converted);
    return true;
  }

  void contextMenu(QContextMenuEvent *event) {
    QMenu *menu = nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(box_)) {
      menu = line->createStandardContextMenu();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box_)) {
      menu = plain->createStandardContextMenu(event->pos());
    }
    if (!menu) return;
    // The menu's Paste goes through the same check as a typed paste.
    for (QAction *action : menu->actions()) {
      if (!isPasteAction(action)) continue;
      // Dropping the action's existing connections removes its link to the box's own paste, so
      // only the checked paste connected below runs.
      action->disconnect();
      // The lambda keeps its own QPointer, so Paste does nothing if the box is deleted while the
      // menu is open.
      QPointer<QWidget> box = box_;
      connect(action, &QAction::triggered, this, [box] {
        if (box) pasteIntoBox(box, clipboardText(QClipboard::Clipboard));
      });
    }
    // popup returns at once, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  }

  QPointer<QWidget> box_;
};

void ensureFilter(QWidget *box) {
  // Only direct children with the filter's object name are searched, so repeated setEditStyle
  // calls never add a second filter.
  if (!box->findChild<EditStyleFilter *>(QStringLiteral("ombrixEditStyles"), Qt::FindDirectChildrenOnly))
    new EditStyleFilter(box);
}

}  // namespace

bool isTextBox(const QWidget *widget) {
  return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
}

bool isMultiLineBox(const QWidget *widget) {
  return qobject_cast<const QPlainTextEdit *>(widget) != nullptr;
}

int32_t editStyle(QWidget *box) {
  return GetWindowLong(windowHandle(box), GWL_STYLE);
}

void setEditStyle(QWidget *box, int32_t style) {
  // A null box is ignored. The filter is installed before the style is written, so the new bits
  // take effect at the next input.
  if (!box) return;
  ensureFilter(box);
  SetWindowLong(windowHandle(box), GWL_STYLE, style);
}

bool pasteIntoBox(QWidget *box, const QString &text) {
  if (!box) return false;
  const int32_t style = editStyle(box);
  // The whole text is refused: "12a" beeps, inserts nothing and returns false.
  if ((style & ES_NUMBER) && !allDigits(text)) {
    QApplication::beep();
    return false;
  }
  QString insert = caseFor(style, text);
  // A one-line box takes the first line of what is pasted, as a typed paste does.
  if (qobject_cast<QLineEdit *>(box)) insert = insert.section(u'\n', 0, 0).remove(u'\r');
  insertAtCursor(box, insert);
  return true;
}

}  // namespace ombrix::print
