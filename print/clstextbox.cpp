/*
 * Operates on a bound QLineEdit or QPlainTextEdit. Init checks and binds the widget and installs
 * the object as its event filter. Every other member reaches the widget through bound(), which
 * raises NotInitialized when no box is bound, and then branches on the widget type. The
 * numbers-only and letter-case settings work through edit-style bits; the other members call the
 * widget's own operations. Each public member runs inside guarded, so a std::exception becomes a
 * ComponentError with the component-failure number.
 */
#include "clstextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <exception>

#include "platform/runtime/componenterror.h"
#include "print/editstyles.h"

namespace ombrix::print {

namespace {

const QString kSource = QStringLiteral("ztPrint.clsTextBox");

[[noreturn]] void raise(int32_t number) {
  QString text;
  switch (number) {
    case eErrTextBox_NotInitialized:
      text = QStringLiteral("Object not properly initialized");
      break;
    case eErrTextBox_InvalidTextBox:
      text = QStringLiteral("Invalid TextBox object");
      break;
    default:
      text = QStringLiteral("clsTextBox component failure");
      break;
  }
  throw ComponentError(number, kSource, text);
}

template <typename F>
auto guarded(F &&body) -> decltype(body()) {
  try {
    return body();
  } catch (const ComponentError &) {
    throw;
  } catch (const std::exception &) {
    raise(eErrTextBox_ComponentFailure);
  }
}

// A CRLF counts as one break at the CR, with after pointing past the LF; for "a\r\nb" at index 1,
// after is 3. A lone LF counts, but the LF of a CRLF does not, so a pair is never counted twice. A
// bare CR is not a break.
bool isLineBreakAt(const QString &t, qsizetype i, qsizetype &after) {
  if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
    after = i + 2;
    return true;
  }
  if (t[i] == u'\n' && (i == 0 || t[i - 1] != u'\r')) {
    after = i + 1;
    return true;
  }
  return false;
}

// Relies on Init having accepted only QLineEdit or QPlainTextEdit, so anything that is not a line
// edit is cast to a plain text edit.
QString boxText(QWidget *box) {
  if (auto *line = qobject_cast<QLineEdit *>(box)) return line->text();
  return static_cast<QPlainTextEdit *>(box)->toPlainText();
}

}  // namespace

// Blank or whitespace-only text is returned unchanged. Otherwise the first character, and the
// character after each space or line break, are uppercased, and nothing is lowercased: "ab
// cd\r\nef" becomes "Ab Cd\r\nEf". The loop stops one short of the end, so out[i + 1] always
// exists.
QString titleCased(const QString &text) {
  if (text.trimmed().isEmpty()) return text;
  QString out = text;
  out[0] = out[0].toUpper();
  for (qsizetype i = 0; i + 1 < out.size(); ++i) {
    qsizetype after = 0;
    if (isLineBreakAt(out, i, after)) {
      if (after < out.size()) out[after] = out[after].toUpper();
    } else if (out[i] == u' ') {
      out[i + 1] = out[i + 1].toUpper();
    }
  }
  return out;
}

clsTextBox::clsTextBox(QObject *parent) : QObject(parent) {}

clsTextBox::~clsTextBox() {
  unbind();
}

// The filter is removed before the box is forgotten, so a box that was unbound sends no more
// events to this object.
void clsTextBox::unbind() {
  if (m_TextBox) m_TextBox->removeEventFilter(this);
  m_TextBox = nullptr;
}

// Validation comes first, so a rejected widget raises while the previous binding stays intact.
// Rebinding removes the filter from the old box.
void clsTextBox::Init(QWidget *TextBox) {
  guarded([&] {
    if (!TextBox || !isTextBox(TextBox)) raise(eErrTextBox_InvalidTextBox);
    unbind();
    m_TextBox = TextBox;
    TextBox->installEventFilter(this);
  });
}

// bound() is not guarded itself; every caller calls it inside guarded, which passes its
// ComponentError on unchanged.
QWidget *clsTextBox::bound() const {
  // A box destroyed behind the object's back counts as no box.
  if (!m_TextBox) raise(eErrTextBox_NotInitialized);
  return m_TextBox;
}

bool clsTextBox::AllowOnlyNumbers() const {
  return guarded([&] { return (editStyle(bound()) & ES_NUMBER) != 0; });
}

void clsTextBox::setAllowOnlyNumbers(bool value) {
  guarded([&] {
    QWidget *box = bound();
    const int32_t style = editStyle(box);
    setEditStyle(box, value ? (style | ES_NUMBER) : (style & ~ES_NUMBER));
  });
}

// 0 clears both case bits, 1 sets uppercase and 2 sets lowercase. Any other value leaves the style
// alone but is still stored.
void clsTextBox::setTextCase(int32_t value) {
  guarded([&] {
    QWidget *box = bound();
    const int32_t style = editStyle(box);
    if (value == 0) {
      setEditStyle(box, style & ~(ES_UPPERCASE | ES_LOWERCASE));
    } else if (value == 1) {
      setEditStyle(box, (style | ES_UPPERCASE) & ~ES_LOWERCASE);
    } else if (value == 2) {
      setEditStyle(box, (style | ES_LOWERCASE) & ~ES_UPPERCASE);
    }
    mlngTextCase = value;
  });
}

void clsTextBox::TitleCase() {
  guarded([&] {
    QWidget *box = bound();
    const QString text = boxText(box);
    const QString cased = titleCased(text);
    // When nothing changes, the method returns early, leaving the text, the undo history and the
    // caret as they were.
    if (cased == text) return;
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
      // setText resets the selection and the caret, so both are saved first. Restoring them at the
      // same offsets works because title-casing never changes the length.
      const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
      const int length = static_cast<int>(line->selectedText().size());
      line->setText(cased);
      if (length > 0) {
        line->setSelection(start, length);
      } else {
        line->setCursorPosition(start);
      }
    } else {
      auto *plain = static_cast<QPlainTextEdit *>(box);
      // Anchor and position are restored separately, so a selection made backwards keeps its
      // direction.
      const QTextCursor before = plain->textCursor();
      const int anchor = before.anchor(), position = before.position();
      plain->setPlainText(cased);
      QTextCursor after = plain->textCursor();
      after.setPosition(anchor);
      after.setPosition(position, QTextCursor::KeepAnchor);
      plain->setTextCursor(after);
    }
  });
}

QString clsTextBox::GetLine(int32_t LineNumber) const {
  return guarded([&]() -> QString {
    QWidget *box = bound();
    auto *plain = qobject_cast<QPlainTextEdit *>(box);
    if (!plain) return boxText(box);
    // Line numbers start at 1, and an out-of-range number gives an empty string. A line edit
    // returns its whole text for any number.
    if (LineNumber < 1 || LineNumber > plain->document()->blockCount()) return {};
    return plain->document()->findBlockByNumber(LineNumber - 1).text().left(kMaxLineLength);
  });
}

int32_t clsTextBox::LineCount() const {
  return guarded([&]() -> int32_t {
    auto *plain = qobject_cast<QPlainTextEdit *>(bound());
    // A line edit always counts as one line.
    return plain ? plain->document()->blockCount() : 1;
  });
}

bool clsTextBox::CanUndo() const {
  return guarded([&] {
    QWidget *box = bound();
    if (auto *line = qobject_cast<QLineEdit *>(box)) return line->isUndoAvailable();
    return static_cast<QPlainTextEdit *>(box)->document()->isUndoAvailable();
  });
}

void clsTextBox::Cut() {
  guarded([&] {
    QWidget *box = bound();
    if (auto *line = qobject_cast<QLineEdit *>(box)) return line->cut();
    static_cast<QPlainTextEdit *>(box)->cut();
  });
}

void clsTextBox::Copy() {
  guarded([&] {
    QWidget *box = bound();
    if (auto *line = qobject_cast<QLineEdit *>(box)) return line->copy();
    static_cast<QPlainTextEdit *>(box)->copy();
  });
}

void clsTextBox::Paste() {
  guarded([&] {
    QWidget *box = bound();
    const QClipboard *clip = QGuiApplication::clipboard();
    // With no clipboard, an empty string is pasted.
    pasteIntoBox(box, clip ? clip->text() : QString());
  });
}

void clsTextBox::Clear() {
  guarded([&] {
    QWidget *box = bound();
    // Only the selection is deleted; with nothing selected, neither kind of box changes.
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
      if (line->hasSelectedText()) line->del();
      return;
    }
    auto *plain = static_cast<QPlainTextEdit *>(box);
    QTextCursor c = plain->textCursor();
    c.removeSelectedText();
    plain->setTextCursor(c);
  });
}

void clsTextBox::Undo() {
  guarded([&] {
    QWidget *box = bound();
    if (auto *line = qobject_cast<QLineEdit *>(box)) return line->undo();
    static_cast<QPlainTextEdit *>(box)->undo();
  });
}

void clsTextBox::SelectAll() {
  guarded([&] {
    QWidget *box = bound();
    if (auto *line = qobject_cast<QLineEdit *>(box)) return line->selectAll();
    static_cast<QPlainTextEdit *>(box)->selectAll();
  });
}

bool clsTextBox::eventFilter(QObject *watched, QEvent *event) {
  // The filter always returns false, so the box still receives its focus event.
  if (watched == m_TextBox && event->type() == QEvent::FocusIn && mblnSelectAllOnFocus) {
    SelectAll();
    // A click that gave the focus places the caret after this; select again once it has.
    if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason) {
      // The deferred call checks that the object and its box still exist and are bound before
      // selecting again.
      QPointer<clsTextBox> self = this;
      QTimer::singleShot(0, this, [self] {
        if (self && self->m_TextBox) self->SelectAll();
      });
    }
  }
  return false;
}

}  // namespace ombrix::print
