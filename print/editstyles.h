// Edit box styles kept in a text box's style word (platform/win): ES_NUMBER lets only digits in,
// ES_UPPERCASE and ES_LOWERCASE turn typed letters to that case. The style belongs to the box, not to
// whoever set it: a filter the box owns reads the style word at each input, so the behaviour lasts
// as long as the style bit, whoever holds the box.
//
// Text boxes are QLineEdit and QPlainTextEdit. With ES_NUMBER, typing, pasting (keys, context menu,
// the middle button's selection paste), dropping and input-method text that contains anything but
// the digits 0-9 is refused as a whole (with a beep); text the program sets itself is not filtered,
// so a box can show "45.5" that a user could not type.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace ombrix::print {

inline constexpr int32_t ES_UPPERCASE = 0x8;
inline constexpr int32_t ES_LOWERCASE = 0x10;
inline constexpr int32_t ES_NUMBER = 0x2000;

// True for a QLineEdit or QPlainTextEdit.
bool isTextBox(const QWidget *widget);
bool isMultiLineBox(const QWidget *widget);

// The box's style word; setting it installs the box's filter (once).
int32_t editStyle(QWidget *box);
void setEditStyle(QWidget *box, int32_t style);

// Inserts text at the box's cursor as a user's paste would: refused (false) when ES_NUMBER is set
// and the text holds anything but digits; converted to upper or lower case by those styles.
bool pasteIntoBox(QWidget *box, const QString &text);

}  // namespace ombrix::print
