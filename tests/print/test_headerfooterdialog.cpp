// The header and footer dialog: filling, live samples, font and colour, Ok and Cancel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "platform/ui/dialogs.h"
#include "platform/win/window.h"
#include "print/frmheaderandfooter.h"
#include "print/printstate.h"
#include "printtestutil.h"

using namespace ombrix;
using namespace ombrix::print;

// Each test starts from a reset state and a request for page 2 of 5 in all-pages mode. The samples
// must therefore show "2" where the printed text would show "%d".
class HeaderFooterDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    printtest::resetState();
    PrintRequest &r = printState().Request;
    r.PicFileName = "/Pics/scan.tif";
    r.PicCurrentPageNumber = 2;
    r.PicTotalPageNumber = 5;
    r.LoadMode = kLoadAllPages;
  }
};

// HeaderFooterAccepted is set to true before the dialog is built. After show it reads false, so
// opening the dialog clears the flag.
TEST_F(HeaderFooterDialog, FillsTheControlsFromTheSettings) {
  printState().HeaderFooterAccepted = true;
  printState().HeaderSettings.CaptionType = 6;
  printState().HeaderSettings.AlignType = kAlignRight;
  printState().HeaderSettings.TopPosition = 4;
  printState().FooterSettings.CustomText = "Draft";
  frmHeaderAndFooter dialog;
  dialog.show();
  EXPECT_FALSE(printState().HeaderFooterAccepted);
  EXPECT_EQ(dialog.windowTitle(), "Header and Footer Setting");
  // There are 15 entries and their index equals the caption type, so currentIndex can be compared
  // with CaptionType.
  EXPECT_EQ(dialog.cmbHeaderCaptionType->count(), 15);
  EXPECT_EQ(dialog.cmbHeaderCaptionType->itemText(13),
            "13 [CustomText] + [FullPath] + [FileName] + [Page/TotalPage]");
  EXPECT_EQ(dialog.cmbHeaderCaptionType->currentIndex(), 6);
  // The footer was not touched and shows its default: type 1, centred.
  EXPECT_EQ(dialog.cmbFooterCaptionType->currentIndex(), 1);
  EXPECT_EQ(dialog.cmbHeaderAlignType->currentText(), "Right");
  EXPECT_EQ(dialog.cmbFooterAlignType->currentText(), "Center");
  EXPECT_EQ(dialog.txtHeaderTopPosition->text(), "4");
  EXPECT_EQ(dialog.txtFooterCustomText->text(), "Draft");
  // The samples show the current page even when all pages print.
  EXPECT_EQ(dialog.txtHeader->toPlainText(), "/Pics/scan.tif (2/5)");
  EXPECT_EQ(dialog.txtFooter->toPlainText(), "scan.tif");
  EXPECT_TRUE(dialog.txtHeader->isReadOnly());
  // Only the horizontal bits of the block alignment are compared: kAlignRight maps to
  // Qt::AlignRight.
  EXPECT_EQ(dialog.txtHeader->document()->firstBlock().blockFormat().alignment() &
                (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter),
            Qt::AlignRight);
}

TEST_F(HeaderFooterDialog, SamplesFollowEveryChoice) {
  frmHeaderAndFooter dialog;
  dialog.show();
  dialog.cmbHeaderCaptionType->setCurrentIndex(3);
  EXPECT_EQ(dialog.txtHeader->toPlainText(), "scan.tif (2/5) My image");
  // The custom text is trimmed before it goes into the working record and the sample.
  dialog.txtHeaderCustomText->setText("  Proof copy  ");
  EXPECT_EQ(dialog.workingHeader().CustomText, "Proof copy");
  EXPECT_EQ(dialog.txtHeader->toPlainText(), "scan.tif (2/5) Proof copy");
  dialog.cmbHeaderAlignType->setCurrentIndex(kAlignLeft);
  EXPECT_EQ(dialog.workingHeader().AlignType, kAlignLeft);
  EXPECT_EQ(dialog.txtHeader->document()->firstBlock().blockFormat().alignment() &
                (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter),
            Qt::AlignLeft);
  // A footer change redraws only the footer sample; the header sample keeps its text.
  dialog.cmbFooterCaptionType->setCurrentIndex(14);
  EXPECT_EQ(dialog.txtFooter->toPlainText(), "(2/5) My image");
  EXPECT_EQ(dialog.txtHeader->toPlainText(), "scan.tif (2/5) Proof copy");

  // Top position: digits only, empty counts as 0; the samples do not show it.
  dialog.txtFooterTopPosition->clear();
  // An empty top position box counts as 0 in the working record.
  EXPECT_EQ(dialog.workingFooter().TopPosition, 0);
  // Typing "a1-2" keeps only the digits, so the box reads "12" and TopPosition is 12.
  QTest::keyClicks(dialog.txtFooterTopPosition, "a1-2");
  EXPECT_EQ(dialog.txtFooterTopPosition->text(), "12");
  EXPECT_EQ(dialog.workingFooter().TopPosition, 12);
  // The sample leaves out the line feeds, so changing the top position does not change it.
  EXPECT_EQ(dialog.txtFooter->toPlainText(), "(2/5) My image");
}

TEST_F(HeaderFooterDialog, FontSettingAndColour) {
  // The answerer answers each dialog request in the order the answers were pushed and records
  // every request, which lets the test check what the dialog asked for.
  ui::ScriptedAnswerer answers;
  frmHeaderAndFooter dialog;
  dialog.show();
  ui::FontChoice big;
  big.name = "Serif";
  big.size = 18;
  big.bold = true;
  big.weight = 700;
  big.italic = true;
  big.color = 1;  // the stand-in for black comes back unchanged: black stays 0
  answers.push(ui::DialogAnswer::withFont(big));
  QTest::mouseClick(dialog.cmdHeaderFontSetting, Qt::LeftButton);
  ASSERT_EQ(answers.requests().size(), 1);
  const ui::DialogRequest &ask = answers.last();
  EXPECT_EQ(ask.kind, ui::DialogKind::Font);
  EXPECT_EQ(ask.title, "Change font settings");
  EXPECT_EQ(ask.owner, &dialog);
  EXPECT_TRUE(ask.fontEffects) << "colour 0 is asked as 1 so the effects are offered";
  EXPECT_EQ(ask.font.color, 1u);
  // The font dialog opens with the default record's font: Arial at size 10.
  EXPECT_EQ(ask.font.name, "Arial");
  EXPECT_EQ(ask.font.size, 10);
  const HeaderFooterSettings &h = dialog.workingHeader();
  EXPECT_EQ(h.FontName, "Serif");
  EXPECT_EQ(h.FontSize, 18);
  EXPECT_TRUE(h.FontBold);
  EXPECT_TRUE(h.FontItalic);
  EXPECT_EQ(h.FontWeight, 700);
  EXPECT_EQ(h.FontColor, 0u);
  // The sample's document font follows the chosen font's size and style.
  EXPECT_EQ(dialog.txtHeader->document()->defaultFont().pointSizeF(), 18);
  EXPECT_TRUE(dialog.txtHeader->document()->defaultFont().italic());

  // A colour chosen in the font dialog.
  ui::FontChoice red = big;
  // Colours are stored with red in the low byte, so 0x0000FF shows as QColor(255, 0, 0) in the
  // sample's text colour.
  red.color = 0x0000FF;
  answers.push(ui::DialogAnswer::withFont(red));
  QTest::mouseClick(dialog.cmdFooterFontSetting, Qt::LeftButton);
  EXPECT_EQ(dialog.workingFooter().FontColor, 0x0000FFu);
  EXPECT_EQ(dialog.txtFooter->palette().color(QPalette::Text), QColor(255, 0, 0));

  // The colour button; a cancelled dialog changes nothing.
  answers.push(ui::DialogAnswer::withColor(0x00FF0000)).pushCancel().pushCancel();
  // The colour button takes 0x00FF0000, shown as blue. The header's next colour click and the
  // footer's next font click are both cancelled, and neither changes its record.
  QTest::mouseClick(dialog.cmdHeaderFontColor, Qt::LeftButton);
  EXPECT_EQ(dialog.workingHeader().FontColor, 0x00FF0000u);
  EXPECT_EQ(answers.last().title, "Select the text color");
  EXPECT_EQ(dialog.txtHeader->palette().color(QPalette::Text), QColor(0, 0, 255));
  QTest::mouseClick(dialog.cmdHeaderFontColor, Qt::LeftButton);
  EXPECT_EQ(dialog.workingHeader().FontColor, 0x00FF0000u);
  const HeaderFooterSettings before = dialog.workingFooter();
  QTest::mouseClick(dialog.cmdFooterFontSetting, Qt::LeftButton);
  EXPECT_TRUE(dialog.workingFooter().sameSettings(before));
}

// Ok copies both working records into printState. The header is type 9 (custom text only) and
// keeps its centred form with two line feeds. The footer is right-aligned with 0 line feeds,
// giving "||scan.tif".
TEST_F(HeaderFooterDialog, OkCopiesBothRecords) {
  frmHeaderAndFooter dialog;
  dialog.show();
  dialog.cmbHeaderCaptionType->setCurrentIndex(9);
  dialog.txtHeaderCustomText->setText("Top");
  dialog.cmbFooterAlignType->setCurrentIndex(kAlignRight);
  dialog.txtFooterTopPosition->setText("0");
  QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(printState().HeaderFooterAccepted);
  EXPECT_EQ(BuildHeaderText(), "|\n\nTop|");
  EXPECT_EQ(BuildFooterText(), "||scan.tif");
}

// "Cancel" after changing every field leaves the next render's texts as they were.
TEST_F(HeaderFooterDialog, CancelChangesNothing) {
  // The texts and records are captured before any dialog opens. Every field is changed, both font
  // dialogs are answered, and then the dialog is closed once with the Cancel button and once with
  // Escape.
  ui::ScriptedAnswerer answers;
  const QString header = BuildHeaderText(), footer = BuildFooterText();
  const HeaderFooterSettings h = printState().HeaderSettings, f = printState().FooterSettings;
  for (bool escape : {false, true}) {
    frmHeaderAndFooter dialog;
    dialog.show();
    ui::FontChoice font;
    font.name = "Serif";
    font.color = 0x00FF00;
    // Two font answers are pushed, one each for the header and footer font buttons clicked below.
    answers.push(ui::DialogAnswer::withFont(font)).push(ui::DialogAnswer::withFont(font));
    for (QComboBox *c : {dialog.cmbHeaderCaptionType, dialog.cmbFooterCaptionType}) c->setCurrentIndex(12);
    for (QComboBox *c : {dialog.cmbHeaderAlignType, dialog.cmbFooterAlignType}) c->setCurrentIndex(0);
    for (QLineEdit *t : {dialog.txtHeaderCustomText, dialog.txtFooterCustomText}) t->setText("changed");
    for (QLineEdit *t : {dialog.txtHeaderTopPosition, dialog.txtFooterTopPosition}) t->setText("9");
    QTest::mouseClick(dialog.cmdHeaderFontSetting, Qt::LeftButton);
    QTest::mouseClick(dialog.cmdFooterFontSetting, Qt::LeftButton);
    if (escape) {
      QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
      QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    }
    // Either way of cancelling gives Rejected, leaves the accepted flag false and leaves both
    // records and both built texts unchanged.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(printState().HeaderFooterAccepted);
    EXPECT_TRUE(printState().HeaderSettings.sameSettings(h));
    EXPECT_TRUE(printState().FooterSettings.sameSettings(f));
    EXPECT_EQ(BuildHeaderText(), header);
    EXPECT_EQ(BuildFooterText(), footer);
  }
}
