// The font, colour and text box helpers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/runtime/componenterror.h"
#include "platform/ui/dialogs.h"
#include "platform/win/window.h"
#include "print/clsfontdialog.h"
#include "print/clstextbox.h"
#include "print/dialogcommand.h"
#include "print/editstyles.h"
#include "testutil.h"

using namespace ombrix;
using namespace ombrix::print;

namespace {

// Runs f and expects it to throw a ComponentError with the given number, source and description.
// If nothing is thrown, a failure is added; any other exception type goes out to the test.
template <typename F>
void expectError(F &&f, int32_t number, const QString &source, const QString &text) {
  try {
    f();
    ADD_FAILURE() << "no error, expected " << text.toStdString();
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.number(), number);
    EXPECT_EQ(e.source(), source);
    EXPECT_EQ(e.description(), text);
  }
}

}  // namespace

TEST(TitleCase, Texts) {
  // Each word's first letter is upper-cased and the other letters are left as they are. Spaces,
  // carriage returns and line feeds split words but tabs do not, so "tab\tword" becomes
  // "Tab\tword". "ß" has no one-letter capital and stays as it is.
  const std::pair<QString, QString> cases[] = {
      {"hELLO wORLD", "HELLO WORLD"},
      {"one  two", "One  Two"},
      {"a\r\nb", "A\r\nB"},
      {"a\nb c", "A\nB C"},  // this platform's boxes break lines with a line feed alone
      {"tab\tword", "Tab\tword"},
      {"ends with \r\n", "Ends With \r\n"},
      {"   ", "   "},
      {"", ""},
      {"éa ßb", "Éa ßb"},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(titleCased(in), out) << in.toStdString();
}

// Without a bound box, each member that works on the box throws NotInitialized. TextCase and
// setSelectAllOnFocus only touch the helper's own stored values, so they work without a box.
TEST(TextBox, UnboundAndInvalidBoxes) {
  clsTextBox helper;
  const QString source = "ztPrint.clsTextBox";
  const QString notInit = "Object not properly initialized";
  expectError([&] { helper.AllowOnlyNumbers(); }, eErrTextBox_NotInitialized, source, notInit);
  expectError([&] { helper.setTextCase(1); }, eErrTextBox_NotInitialized, source, notInit);
  expectError([&] { helper.LineCount(); }, eErrTextBox_NotInitialized, source, notInit);
  expectError([&] { helper.Paste(); }, eErrTextBox_NotInitialized, source, notInit);
  expectError([&] { helper.TitleCase(); }, eErrTextBox_NotInitialized, source, notInit);
  EXPECT_EQ(helper.TextCase(), 0);  // reading the stored case needs no box
  helper.setSelectAllOnFocus(true);
  EXPECT_EQ(helper.TextBox(), nullptr);

  // A null pointer and a widget that is not a text box are both refused with InvalidTextBox.
  expectError([&] { helper.Init(nullptr); }, eErrTextBox_InvalidTextBox, source, "Invalid TextBox object");
  QPushButton notABox;
  expectError([&] { helper.setTextBox(&notABox); }, eErrTextBox_InvalidTextBox, source,
              "Invalid TextBox object");

  // A box destroyed while bound counts as no box.
  auto *box = new QLineEdit;
  // A single-line box has one line. Once the box is deleted, the helper treats it as unbound.
  helper.Init(box);
  EXPECT_EQ(helper.LineCount(), 1);
  delete box;
  expectError([&] { helper.LineCount(); }, eErrTextBox_NotInitialized, source, notInit);
}

// The digits-only and case options are written into the box's edit style, so they last after the
// helper is gone.
TEST(TextBox, StylesStayWithTheBox) {
  QLineEdit box;
  {
    clsTextBox helper;
    helper.Init(&box);
    EXPECT_FALSE(helper.AllowOnlyNumbers());
    // Clearing a flag that is not set, or setting one twice, leaves the style as it was.
    helper.setAllowOnlyNumbers(false);  // no ES_NUMBER yet: nothing changes
    EXPECT_EQ(editStyle(&box) & ES_NUMBER, 0);
    helper.setAllowOnlyNumbers(true);
    helper.setAllowOnlyNumbers(true);
    EXPECT_TRUE(helper.AllowOnlyNumbers());
    helper.setTextCase(1);
    helper.setTextCase(1);
    EXPECT_EQ(editStyle(&box) & (ES_UPPERCASE | ES_LOWERCASE), ES_UPPERCASE);
    helper.setTextCase(2);
    EXPECT_EQ(editStyle(&box) & (ES_UPPERCASE | ES_LOWERCASE), ES_LOWERCASE);
    const int32_t before = editStyle(&box);
    // Case 5 is none of 0, 1 or 2: the style bits stay as they are, but TextCase reports the
    // stored 5.
    helper.setTextCase(5);
    EXPECT_EQ(editStyle(&box), before);
    EXPECT_EQ(helper.TextCase(), 5);
    EXPECT_TRUE(editStyle(&box) & ES_NUMBER) << "other bits unchanged";
  }
  // The helper is gone; the box keeps refusing letters.
  box.show();
  QTest::keyClicks(&box, "1a2");
  EXPECT_EQ(box.text(), "12");

  // A new helper on the same box turns off digits-only and turns on upper case. Case 0 stops the
  // forcing, so "d" stays lower case and the text already typed keeps its capitals.
  clsTextBox helper;
  helper.Init(&box);
  helper.setAllowOnlyNumbers(false);
  helper.setTextCase(1);
  box.clear();
  QTest::keyClicks(&box, "ab1 c");
  EXPECT_EQ(box.text(), "AB1 C");
  helper.setTextCase(0);
  QTest::keyClicks(&box, "d");
  EXPECT_EQ(box.text(), "AB1 Cd");
}

// Every way text gets into a digits-only box: keys, the paste key, the Paste member, the context
// menu's Paste, a drop, and a multi-line box; text the program sets is not filtered.
TEST(TextBox, DigitsOnlyRefusesLettersFromEveryWay) {
  QLineEdit box;
  box.show();
  clsTextBox helper;
  helper.Init(&box);
  helper.setAllowOnlyNumbers(true);
  QClipboard *clip = QGuiApplication::clipboard();

  // Pasting "12b" by Ctrl+V, by Paste and by Shift+Insert is refused as a whole, not filtered down
  // to its digits. "34" is pasted twice, giving "3434".
  clip->setText("12b");
  QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
  helper.Paste();
  QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(box.text(), "");
  clip->setText("34");
  helper.Paste();
  QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(box.text(), "3434");

  // The context menu's Paste.
  clip->setText("5x");
  // A keyboard context-menu event opens the box's standard menu. QTRY_VERIFY waits for the popup,
  // and its Paste action is found by its "&Paste" text, since the menu is built by the box.
  QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), box.mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(&box, &menuEvent);
  QMenu *menu = nullptr;
  QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
  ASSERT_NE(menu, nullptr);
  QAction *paste = nullptr;
  for (QAction *a : menu->actions()) {
    if (a->text().startsWith("&Paste")) paste = a;
  }
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  menu->close();
  EXPECT_EQ(box.text(), "3434");

  // A drop of letters.
  QMimeData mime;
  mime.setText("abc");
  // A drop of letters is not accepted and the text does not change.
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_EQ(box.text(), "3434");

  // Only input is filtered. After setText, Backspace removes "5", and of "x7" only the 7 is added.
  box.setText("45.5");  // the program may set anything
  EXPECT_EQ(box.text(), "45.5");
  QTest::keyClick(&box, Qt::Key_Backspace);
  QTest::keyClicks(&box, "x7");
  EXPECT_EQ(box.text(), "45.7");

  // A multi-line box keeps the digits of "1q2" and refuses the pasted "z".
  QPlainTextEdit multi;
  multi.show();
  clsTextBox multiHelper;
  multiHelper.Init(&multi);
  multiHelper.setAllowOnlyNumbers(true);
  QTest::keyClicks(&multi, "1q2");
  clip->setText("z");
  multiHelper.Paste();
  EXPECT_EQ(multi.toPlainText(), "12");
}

// A single-line box always has one line, and GetLine returns its whole text whatever index is
// passed.
TEST(TextBox, LinesSelectionAndClipboardCommands) {
  QLineEdit single;
  clsTextBox one;
  one.Init(&single);
  EXPECT_EQ(one.LineCount(), 1);  // even when empty
  single.setText("whole text");
  EXPECT_EQ(one.GetLine(3), "whole text");

  QPlainTextEdit multi;
  clsTextBox lines;
  lines.Init(&multi);
  EXPECT_EQ(lines.LineCount(), 1);
  // In a multi-line box lines are counted from 1. The 2000-character line is cut to
  // kMaxLineLength, and indexes 0 and 4 are outside the range and return empty text.
  multi.setPlainText("first\nsecond\n" + QString(2000, u'x'));
  EXPECT_EQ(lines.LineCount(), 3);
  EXPECT_EQ(lines.GetLine(1), "first");
  EXPECT_EQ(lines.GetLine(2), "second");
  EXPECT_EQ(lines.GetLine(3).size(), kMaxLineLength);
  EXPECT_EQ(lines.GetLine(0), "");
  EXPECT_EQ(lines.GetLine(4), "");

  single.setText("abc def");
  one.SelectAll();
  EXPECT_EQ(single.selectedText(), "abc def");
  one.Copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc def");
  // Clear removes the selected "abc ", and Undo brings it back. Cut then moves "def" to the
  // clipboard, and Paste puts it back.
  single.setSelection(0, 4);
  one.Clear();
  EXPECT_EQ(single.text(), "def");
  EXPECT_TRUE(one.CanUndo());
  one.Undo();
  EXPECT_EQ(single.text(), "abc def");
  single.setSelection(4, 3);
  one.Cut();
  EXPECT_EQ(single.text(), "abc ");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "def");
  one.Paste();
  EXPECT_EQ(single.text(), "abc def");
}

TEST(TextBox, TitleCaseKeepsTheSelection) {
  QLineEdit box("hello big world");
  clsTextBox helper;
  helper.Init(&box);
  // Positions 6 to 9 select "big". The text is title-cased and the same span is selected again
  // afterwards.
  box.setSelection(6, 3);
  helper.TitleCase();
  EXPECT_EQ(box.text(), "Hello Big World");
  EXPECT_EQ(box.selectedText(), "Big");
  box.setSelection(0, 5);
  helper.TitleCase();  // already title case: nothing written, the selection stays
  EXPECT_EQ(box.selectedText(), "Hello");
  EXPECT_FALSE(box.isUndoAvailable() && box.text() != "Hello Big World");

  QPlainTextEdit multi;
  multi.setPlainText("first line\nsecond one");
  clsTextBox lines;
  lines.Init(&multi);
  // The selection is moved from 6 to 10, which covers "line", and it must survive the rewrite of
  // both lines.
  QTextCursor c = multi.textCursor();
  c.setPosition(6);
  c.setPosition(10, QTextCursor::KeepAnchor);
  multi.setTextCursor(c);
  lines.TitleCase();
  EXPECT_EQ(multi.toPlainText(), "First Line\nSecond One");
  EXPECT_EQ(multi.textCursor().selectedText(), "Line");
}

// Focus is moved away from the box and back, once with select-all-on-focus off and once with it
// on. QTRY_VERIFY waits because focus changes arrive through the event loop.
TEST(TextBox, SelectAllOnFocus) {
  QWidget window;
  auto *other = new QLineEdit(&window);
  auto *box = new QLineEdit("some text", &window);
  box->move(0, 40);
  window.show();
  window.activateWindow();
  other->setFocus();
  clsTextBox helper;
  helper.Init(box);
  box->setFocus(Qt::OtherFocusReason);
  QTRY_VERIFY(box->hasFocus());
  EXPECT_EQ(box->selectedText(), "");  // off by default
  other->setFocus();
  QTRY_VERIFY(other->hasFocus());
  helper.setSelectAllOnFocus(true);
  box->setFocus(Qt::OtherFocusReason);
  QTRY_VERIFY(box->hasFocus());
  EXPECT_EQ(box->selectedText(), "some text");
}

TEST(FontDialog, FlagsFontAndColourInAndOut) {
  ui::ScriptedAnswerer answers;
  QWidget owner;
  clsFontDialog helper;
  auto font = std::make_shared<StdFont>();
  font->Name = "Serif";
  font->Size = 10.25;
  font->Charset = 2;
  // CF_APPLY is set here and is gone after Show. With colour 1 the effects are offered, so the
  // dialog adds CF_EFFECTS, CF_INITTOLOGFONTSTRUCT and CF_ENABLEHOOK.
  helper.Init(font, "Change font settings", windowHandle(&owner), CF_SCREENFONTS | CF_APPLY);
  helper.setColor(1);

  ui::FontChoice chosen;
  chosen.name = "Monospace";
  chosen.size = 12.34;
  chosen.bold = true;
  chosen.weight = 700;
  chosen.italic = true;
  chosen.underline = true;
  chosen.strikethrough = true;
  chosen.color = 0x0000FF;
  answers.push(ui::DialogAnswer::withFont(chosen));
  ASSERT_TRUE(helper.Show());
  const ui::DialogRequest &ask = answers.last();
  EXPECT_EQ(ask.kind, ui::DialogKind::Font);
  EXPECT_EQ(ask.title, "Change font settings");
  EXPECT_EQ(ask.owner, &owner);
  EXPECT_TRUE(ask.center);
  EXPECT_TRUE(ask.fontEffects);
  EXPECT_EQ(ask.font.name, "Serif");
  // Sizes go to and from the dialog in tenths of a point: 10.25 is offered as 10.3, and the chosen
  // 12.34 is stored as 12.3.
  EXPECT_DOUBLE_EQ(ask.font.size, 10.3);  // tenths of a point
  EXPECT_EQ(ask.font.color, 1u);
  EXPECT_EQ(helper.Flags(), CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK);
  EXPECT_EQ(helper.Color(), 0x0000FFu);
  EXPECT_EQ(font->Name, "Monospace");
  EXPECT_DOUBLE_EQ(font->Size, 12.3);
  EXPECT_TRUE(font->Bold && font->Italic && font->Underline && font->Strikethrough);
  EXPECT_EQ(font->Weight, 700);
  EXPECT_EQ(font->Charset, 2);  // not changed by the dialog

  // Cancel: font, flags and colour unchanged.
  helper.setFlags(CF_PRINTERFONTS);
  answers.pushCancel();
  // After a cancel, Show returns false and the flags, colour and font stay as they were set.
  EXPECT_FALSE(helper.Show());
  EXPECT_EQ(helper.Flags(), CF_PRINTERFONTS);
  EXPECT_EQ(helper.Color(), 0x0000FFu);
  EXPECT_EQ(font->Name, "Monospace");
}

// Colour 0 leaves the effects out: colour, underline and strike-out come back as they were.
TEST(FontDialog, ColourZeroHasNoEffectsAndSizesAreLimited) {
  ui::ScriptedAnswerer answers;
  clsFontDialog helper;
  // Centring is off, and the 8 to 20 size limit adds CF_LIMITSIZE. The chosen size 40 comes back
  // as 20.
  helper.setCenterDialog(false);
  helper.setMin(8);
  helper.setMax(20);
  ui::FontChoice chosen;
  chosen.size = 40;
  chosen.underline = true;
  chosen.color = 0x00FF00;
  answers.push(ui::DialogAnswer::withFont(chosen));
  ASSERT_TRUE(helper.Show());
  EXPECT_FALSE(answers.last().fontEffects);
  EXPECT_FALSE(answers.last().center);
  EXPECT_EQ(answers.last().title, "");
  EXPECT_EQ(answers.last().minSize, 8);
  EXPECT_EQ(answers.last().maxSize, 20);
  ASSERT_TRUE(helper.Font()) << "a standard font is made when none is set";
  EXPECT_FALSE(helper.Font()->Underline);
  EXPECT_EQ(helper.Color(), 0u);
  EXPECT_EQ(helper.Font()->Size, 20);
  EXPECT_EQ(helper.Flags(), CF_SCREENFONTS | CF_LIMITSIZE | CF_INITTOLOGFONTSTRUCT);
}

TEST(HelperDialogs, OwnerHandleCheck) {
  QWidget owner;
  const WindowHandle real = windowHandle(&owner);
  // Starts at 12345 and counts up to the first value that is not a live window, so the handle is
  // surely invalid.
  WindowHandle unused = 12345;
  while (IsWindow(unused)) ++unused;
  clsFontDialog font;
  expectError([&] { font.setHWndOwner(unused); }, eErrFontDialog_InvalidWindowHandle, "ztPrint.clsFontDialog",
              "Invalid window handle");
  expectError([&] { font.Init(nullptr, "t", unused, 0); }, eErrFontDialog_InvalidWindowHandle,
              "ztPrint.clsFontDialog", "Invalid window handle");
  clsColorDialog color;
  expectError([&] { color.Init(0, "t", unused, 0); }, eErrColorDialog_InvalidWindowHandle,
              "ztPrint.clsColorDialog", "Invalid window handle");
  // Handles here are positive: a negative one is never a window.
  expectError([&] { font.setHWndOwner(-7); }, eErrFontDialog_InvalidWindowHandle, "ztPrint.clsFontDialog",
              "Invalid window handle");
  expectError([&] { color.setHWndOwner(-7); }, eErrColorDialog_InvalidWindowHandle, "ztPrint.clsColorDialog",
              "Invalid window handle");
  // Both 0 (no owner) and a real window's handle are accepted and read back unchanged.
  for (WindowHandle ok : {WindowHandle(0), real}) {
    font.setHWndOwner(ok);
    color.setHWndOwner(ok);
    EXPECT_EQ(font.HWndOwner(), ok);
    EXPECT_EQ(color.HWndOwner(), ok);
  }
}

TEST(ColorDialog, InitialColourCancelAndCustomColours) {
  ui::ScriptedAnswerer answers;
  clsColorDialog helper;
  // A new colour dialog has the title "Color", centres itself, and reports -1 until a colour is
  // chosen.
  EXPECT_EQ(helper.DialogTitle(), "Color");
  EXPECT_TRUE(helper.CenterDialog());
  EXPECT_EQ(helper.SelectedColor(), -1);
  helper.Init(-1, "Pick", 0, CC_FULLOPEN);

  // The first answer returns 16 custom colours. The second Show offers them again, while the first
  // Show offers 16 whites.
  QList<uint32_t> custom(16, 0x00ABCDEF);
  ui::DialogAnswer green = ui::DialogAnswer::withColor(0x0000FF00);
  green.customColors = custom;
  answers.push(green).pushCancel();
  ASSERT_TRUE(helper.Show());
  EXPECT_EQ(answers.last().color, -1);                                     // no preselection
  EXPECT_EQ(answers.last().customColors, QList<uint32_t>(16, 0xFFFFFFu));  // white at the first Show
  EXPECT_EQ(answers.last().title, "Pick");
  EXPECT_EQ(helper.SelectedColor(), 0x0000FF00);
  EXPECT_EQ(helper.ShownFlags(), CC_FULLOPEN | CC_ENABLEHOOK);

  // With an initial colour set, the shown flags add CC_RGBINIT, while Flags keeps only what the
  // caller set. After a cancel, SelectedColor goes back to -1.
  helper.setInitialColor(0x123456);
  EXPECT_FALSE(helper.Show());
  EXPECT_EQ(helper.SelectedColor(), -1);
  EXPECT_EQ(answers.last().color, 0x123456);
  EXPECT_EQ(answers.last().customColors, custom);  // carried from the last Show
  EXPECT_EQ(helper.ShownFlags(), CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK);
  EXPECT_EQ(helper.Flags(), CC_FULLOPEN);

  // Title and centring belong to each object.
  clsColorDialog other;
  // Changing another object's title and centring leaves this helper's values as they were.
  other.setDialogTitle("Other");
  other.setCenterDialog(false);
  EXPECT_EQ(helper.DialogTitle(), "Pick");
  EXPECT_TRUE(helper.CenterDialog());
}

// A failing command of a print dialog is reported, not thrown into the event loop.
TEST(HelperDialogs, FailingCommandIsReportedAsANotice) {
  ui::ScriptedAnswerer answers;
  QWidget owner;
  bool after = false;
  // Each command runs inside runDialogCommand. A ComponentError or a std::exception is shown as an
  // exclamation "Notice" owned by the given window with the error's text. Later commands still
  // run.
  runDialogCommand(&owner, [] { clsColorDialog().setHWndOwner(-1); });
  runDialogCommand(&owner, [] { throw std::runtime_error("disk full"); });
  runDialogCommand(&owner, [&] { after = true; });
  ASSERT_EQ(answers.requests().size(), 2);
  EXPECT_EQ(answers.requests()[0].text, "Invalid window handle");
  EXPECT_EQ(answers.requests()[0].title, "Notice");
  EXPECT_EQ(answers.requests()[0].icon(), ui::mbExclamation);
  EXPECT_EQ(answers.requests()[0].owner, &owner);
  EXPECT_EQ(answers.requests()[1].text, "disk full");
  EXPECT_TRUE(after);
}
