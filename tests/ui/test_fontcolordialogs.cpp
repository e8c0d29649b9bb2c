// The real font and colour dialogs (no answerer): the colour in the font dialog's effects, the
// effects left out, and centring on the screen. Each dialog is driven from a timer while it runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "platform/ui/dialogs.h"

using namespace ombrix::ui;

namespace {

// Calls `act` with the first modal dialog of type T that appears (within 5 s; else fails and the
// check gets nullptr).
template <typename T>
void whenModal(std::function<void(T *)> act) {
  auto *timer = new QTimer;
  auto *clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
    T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!dialog && clock->elapsed() < 5000) return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (!dialog) ADD_FAILURE() << "no dialog appeared";
    act(dialog);
  });
  timer->start(20);
}

QGroupBox *effectsBox(QFontDialog *dialog) {
  for (QGroupBox *box : dialog->findChildren<QGroupBox *>()) {
    if (box->title().contains("Effects")) return box;
  }
  return nullptr;
}

}  // namespace

TEST(RealFontDialog, ColourIsChosenInTheEffects) {
  Answerer none = setAnswerer({});
  FontDialogRequest request;
  request.font.name = "Serif";
  request.font.color = 0x00000001;
  request.effects = true;
  request.title = "Change font settings";
  request.center = true;
  bool looked = false;
  whenModal<QFontDialog>([&](QFontDialog *dialog) {
    if (!dialog) return;
    looked = true;
    // The checks run in their own function so that the dialog is closed whatever they find.
    [&] {
      EXPECT_EQ(dialog->windowTitle(), "Change font settings");
      const QRect screen = dialog->screen()->geometry();
      EXPECT_LE(std::abs(dialog->geometry().center().x() - screen.center().x()), 2);
      QGroupBox *effects = effectsBox(dialog);
      ASSERT_NE(effects, nullptr);
      EXPECT_FALSE(effects->isHidden());
      QPushButton *color = nullptr;
      for (QPushButton *b : effects->findChildren<QPushButton *>()) {
        if (b->text() == "Color...") color = b;
      }
      ASSERT_NE(color, nullptr);
      whenModal<QColorDialog>([](QColorDialog *colors) {
        if (!colors) return;
        colors->setCurrentColor(QColor(255, 0, 0));
        colors->accept();
      });
      color->click();
    }();
    dialog->accept();
  });
  const std::optional<FontChoice> chosen = fontDialog(request);
  setAnswerer(none);
  EXPECT_TRUE(looked);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->color, 0x000000FFu);
}

TEST(RealFontDialog, WithoutEffectsTheyAreHiddenAndKept) {
  Answerer none = setAnswerer({});
  FontDialogRequest request;
  request.font.underline = true;
  request.font.color = 0x00123456;
  bool looked = false;
  whenModal<QFontDialog>([&](QFontDialog *dialog) {
    if (!dialog) return;
    looked = true;
    QGroupBox *effects = effectsBox(dialog);
    EXPECT_TRUE(effects && effects->isHidden());
    dialog->accept();
  });
  const std::optional<FontChoice> chosen = fontDialog(request);
  setAnswerer(none);
  EXPECT_TRUE(looked);
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->underline);
  EXPECT_EQ(chosen->color, 0x00123456u);
}

TEST(RealColorDialog, TitleCentringAndCancel) {
  Answerer none = setAnswerer({});
  ColorDialogRequest request;
  request.initialColor = 0x00FF0000;
  request.title = "Select the background fill color";
  request.center = true;
  whenModal<QColorDialog>([](QColorDialog *dialog) {
    if (!dialog) return;
    EXPECT_EQ(dialog->windowTitle(), "Select the background fill color");
    EXPECT_EQ(dialog->currentColor(), QColor(0, 0, 255));
    const QRect screen = dialog->screen()->geometry();
    EXPECT_LE(std::abs(dialog->geometry().center().y() - screen.center().y()), 2);
    dialog->reject();
  });
  EXPECT_FALSE(colorDialog(request));
  setAnswerer(none);
}
