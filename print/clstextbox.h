// clsTextBox: behaviours added to one text box (QLineEdit, or QPlainTextEdit for a multi-line box):
// digits only, forced letter case, title case, select-all on focus, line access and the clipboard
// commands. The styles it sets stay with the box (editstyles.h); releasing the object unbinds it.
// Failures raise ombrix::ComponentError (source "ztPrint.clsTextBox").
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

class QWidget;

namespace ombrix::print {

enum EErrTextBox : int32_t {
  eErrTextBox_NotInitialized = static_cast<int32_t>(0x80044791u),
  eErrTextBox_InvalidTextBox = static_cast<int32_t>(0x80044792u),
  eErrTextBox_ComponentFailure = static_cast<int32_t>(0x80044793u),
};

// Longest line GetLine returns (characters).
inline constexpr int kMaxLineLength = 1028;

// The first letter of every word raised to upper case: the first character, every character after
// a space, and the first after a line break ("\r\n" or "\n"). No letter is lowered; tabs do not
// start words.
QString titleCased(const QString &text);

class clsTextBox : public QObject {
  Q_OBJECT
 public:
  explicit clsTextBox(QObject *parent = nullptr);
  ~clsTextBox() override;

  // Binds a QLineEdit or QPlainTextEdit; anything else raises "Invalid TextBox object".
  void Init(QWidget *TextBox);
  QWidget *TextBox() const { return m_TextBox; }
  void setTextBox(QWidget *TextBox) { Init(TextBox); }

  bool SelectAllOnFocus() const { return mblnSelectAllOnFocus; }
  void setSelectAllOnFocus(bool value) { mblnSelectAllOnFocus = value; }
  // Whether the box's style has ES_NUMBER; setting changes only that bit.
  bool AllowOnlyNumbers() const;
  void setAllowOnlyNumbers(bool value);
  // 0 no forced case, 1 upper, 2 lower; other values are kept without a style change.
  int32_t TextCase() const { return mlngTextCase; }
  void setTextCase(int32_t value);

  void TitleCase();
  // Line LineNumber (1-based) of a multi-line box, at most kMaxLineLength characters; empty for a
  // line that does not exist. A single-line box gives its whole text. Lines are the text's lines
  // between line breaks (soft wrapping at the box's width does not count).
  QString GetLine(int32_t LineNumber) const;
  int32_t LineCount() const;
  bool CanUndo() const;
  void Cut();
  void Copy();
  // Pastes the clipboard's text as a user would (refused in a digits-only box when it holds
  // anything else).
  void Paste();
  void Clear();  // removes the selected text
  void Undo();
  void SelectAll();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QWidget *bound() const;  // the box, or raises "Object not properly initialized"
  void unbind();

  QPointer<QWidget> m_TextBox;
  bool mblnSelectAllOnFocus = false;
  int32_t mlngTextCase = 0;
};

}  // namespace ombrix::print
