/*
 * Wraps the platform font and colour dialogs: each Show builds a ui request from the object's
 * fields, runs the dialog, and copies the choice back into the object only when the user confirms.
 * Before the dialog opens, a missing font object is replaced by the application's standard font,
 * and font sizes are rounded to tenths of a point on the way in and on the way out. Any
 * std::exception raised during a Show becomes a ComponentError carrying that dialog's
 * component-failure number. A ComponentError is passed on unchanged. The colour dialog edits its
 * sixteen custom colours in place, so they carry over from one Show to the next.
 */
#include "clsfontdialog.h"

#include <QApplication>
#include <cmath>
#include <exception>

#include "platform/runtime/componenterror.h"
#include "platform/ui/dialogs.h"

namespace ombrix::print {

namespace {

// Only the invalid-handle number gets its own text; every other number is reported as a generic
// component failure.
[[noreturn]] void raiseFont(int32_t number) {
  throw ComponentError(number, QStringLiteral("ztPrint.clsFontDialog"),
                       number == eErrFontDialog_InvalidWindowHandle
                           ? QStringLiteral("Invalid window handle")
                           : QStringLiteral("clsFontDialog component failure"));
}

[[noreturn]] void raiseColor(int32_t number) {
  throw ComponentError(number, QStringLiteral("ztPrint.clsColorDialog"),
                       number == eErrColorDialog_InvalidWindowHandle
                           ? QStringLiteral("Invalid window handle")
                           : QStringLiteral("clsColorDialog component failure"));
}

// Rethrowing ComponentError as is keeps a specific number, such as the invalid-handle one, from
// being replaced by the generic failure. Exceptions that do not derive from std::exception pass
// through untouched.
template <typename F>
auto guarded(F &&body, void (*raise)(int32_t), int32_t failure) -> decltype(body()) {
  try {
    return body();
  } catch (const ComponentError &) {
    throw;
  } catch (const std::exception &) {
    raise(failure);
    throw;  // not reached
  }
}

// The dialog works in tenths of a point.
double tenths(double size) {
  // For example, 10.25 becomes 102.5, which std::round takes away from zero to 103, giving 10.3;
  // 9.04 gives 9.0.
  return std::round(size * 10.0) / 10.0;
}

}  // namespace

std::shared_ptr<StdFont> newStandardFont() {
  auto font = std::make_shared<StdFont>();
  const QFont app = QApplication::font();
  font->Name = app.family();
  // pointSizeF is -1 for a font whose size was set in pixels, so 9 points is used in that case.
  font->Size = app.pointSizeF() > 0 ? app.pointSizeF() : 9.0;
  font->Weight = static_cast<int16_t>(app.weight());
  // Uses the same bold threshold of 600 that Show applies to the weight the dialog returns.
  font->Bold = font->Weight >= 600;
  font->Italic = app.italic();
  return font;
}

void clsFontDialog::setHWndOwner(WindowHandle value) {
  // 0 clears the owner. The check runs before the assignment, so a rejected handle leaves the
  // previous owner in place.
  if (value != 0 && !IsWindow(value)) raiseFont(eErrFontDialog_InvalidWindowHandle);
  mlngHWndOwner = value;
}

// The setters run in order, so an invalid owner raises after Font and DialogTitle are already
// stored, and Flags keeps its old value.
void clsFontDialog::Init(std::shared_ptr<StdFont> Font, const QString &DialogTitle, WindowHandle HWndOwner,
                         int32_t Flags) {
  setFont(std::move(Font));
  setDialogTitle(DialogTitle);
  setHWndOwner(HWndOwner);
  setFlags(Flags);
}

bool clsFontDialog::Show() {
  return guarded(
      [&] {
        if (!mobjFont) mobjFont = newStandardFont();
        int32_t flags = mlngFlags;
        // Screen fonts are assumed unless printer fonts were asked for; for example, Flags 0
        // becomes CF_SCREENFONTS.
        if (!(flags & CF_PRINTERFONTS)) flags |= CF_SCREENFONTS;
        // A nonzero colour turns effects on. With colour 0, effects depend only on the caller's
        // own CF_EFFECTS bit.
        if (mlngColor != 0) flags |= CF_EFFECTS;
        if (mlngMin != 0 || mlngMax != 0) flags |= CF_LIMITSIZE;
        // The caller's apply, template, hook and init bits are dropped. CF_INITTOLOGFONTSTRUCT is
        // then always set, because the request is always filled from the font object. The hook bit
        // comes back only for a title or centring, and centring is on by default.
        flags &= ~(CF_APPLY | CF_ENABLETEMPLATE | CF_ENABLEHOOK | CF_INITTOLOGFONTSTRUCT);
        flags |= CF_INITTOLOGFONTSTRUCT;
        const QString title = mstrDialogTitle.trimmed();
        if (!title.isEmpty() || mblnCenterDialog) flags |= CF_ENABLEHOOK;

        ui::FontDialogRequest request;
        request.font.name = mobjFont->Name;
        request.font.size = tenths(mobjFont->Size);
        request.font.bold = mobjFont->Bold;
        request.font.italic = mobjFont->Italic;
        request.font.underline = mobjFont->Underline;
        request.font.strikethrough = mobjFont->Strikethrough;
        request.font.weight = mobjFont->Weight;
        request.font.charset = mobjFont->Charset;
        request.font.color = mlngColor;
        request.title = title;
        request.effects = (flags & CF_EFFECTS) != 0;
        // Limits are sent only when Min or Max is nonzero; negative values become 0.
        if (flags & CF_LIMITSIZE) {
          request.minSize = std::max(0, mlngMin);
          request.maxSize = std::max(0, mlngMax);
        }
        request.owner = widgetFromHandle(mlngHWndOwner);
        request.center = mblnCenterDialog;

        const std::optional<ui::FontChoice> chosen = ui::fontDialog(request);
        // A cancel returns before anything is written, so Flags, Color and Font keep their values.
        if (!chosen) return false;
        // After a confirm, Flags reports the adjusted flags the dialog was opened with, not the
        // caller's original value.
        mlngFlags = flags;
        mlngColor = chosen->color;
        // The font object is changed in place, so every holder of the same shared_ptr sees the
        // choice. The weight is clamped to 0..1000 before it is narrowed to int16_t.
        mobjFont->Bold = chosen->bold || chosen->weight >= 600;
        mobjFont->Italic = chosen->italic;
        mobjFont->Strikethrough = chosen->strikethrough;
        mobjFont->Underline = chosen->underline;
        mobjFont->Weight = static_cast<int16_t>(std::clamp(chosen->weight, 0, 1000));
        mobjFont->Size = tenths(chosen->size);
        mobjFont->Name = chosen->name;
        return true;
      },
      raiseFont, eErrFontDialog_ComponentFailure);
}

void clsColorDialog::setHWndOwner(WindowHandle value) {
  if (value != 0 && !IsWindow(value)) raiseColor(eErrColorDialog_InvalidWindowHandle);
  mlngHWndOwner = value;
}

void clsColorDialog::Init(int64_t InitialColor, const QString &DialogTitle, WindowHandle HWndOwner,
                          int32_t Flags) {
  setInitialColor(InitialColor);
  setDialogTitle(DialogTitle);
  setHWndOwner(HWndOwner);
  setFlags(Flags);
}

bool clsColorDialog::Show() {
  return guarded(
      [&] {
        // The first Show, or any Show after the list has been emptied, starts from 16 white
        // entries. Later Shows reuse whatever the dialog left.
        if (mCustomColors.isEmpty()) mCustomColors = QList<uint32_t>(16, 0xFFFFFFu);
        int32_t flags = mlngFlags;
        // Any initial colour other than -1 sets CC_RGBINIT, even one that the next step does not
        // accept.
        if (mlngInitialColor != -1) flags |= CC_RGBINIT;
        const QString title = mstrDialogTitle.trimmed();
        if (!title.isEmpty() || mblnCenterDialog) flags |= CC_ENABLEHOOK;
        // Recorded before the dialog runs, so ShownFlags is set even after a cancel or a failure.
        mlngShownFlags = flags;

        // For example, 0x1000000 sets CC_RGBINIT but lies outside 0..0xFFFFFF, so the request gets
        // -1.
        ui::ColorDialogRequest request;
        // Only a plain RGB value can be preselected; anything else opens without a preselection.
        request.initialColor = (flags & CC_RGBINIT) && mlngInitialColor >= 0 && mlngInitialColor <= 0xFFFFFF
                                   ? mlngInitialColor
                                   : -1;
        request.title = title;
        request.customColors = &mCustomColors;
        request.owner = widgetFromHandle(mlngHWndOwner);
        request.center = mblnCenterDialog;
        const std::optional<uint32_t> chosen = ui::colorDialog(request);
        // The dialog edits the list through the pointer; padding with white or truncating keeps
        // CustomColors at exactly 16 entries.
        if (mCustomColors.size() != 16) mCustomColors.resize(16, 0xFFFFFFu);
        if (!chosen) {
          // A cancel overwrites the previous selection with -1.
          mlngSelectedColor = -1;
          return false;
        }
        mlngSelectedColor = *chosen;
        return true;
      },
      raiseColor, eErrColorDialog_ComponentFailure);
}

}  // namespace ombrix::print
