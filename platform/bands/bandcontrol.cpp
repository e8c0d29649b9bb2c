/*
 * Builds Qt menu bars, toolbars and popup menus from a BandTable and exposes each entry as a Tool
 * whose caption, tooltip, state and combo contents can be changed at run time. BandControl owns
 * the bands and stacks the menu bars and toolbars above an optional client area. It keeps one
 * shared ComboState per combo name, so every instance of a combo shows the same list and text, and
 * syncCombo copies that state into the widgets. loadTable must run before bands or tools are
 * looked up. User edits arrive through userOpensList, userChoseItem and userTyped and go out as
 * signals. Each toolbar's arrangement, meaning its hidden tools and text labels, can be saved to
 * and read from JSON.
 */
#include "platform/bands/bandcontrol.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <functional>
#include <optional>

#include "platform/win/metrics.h"

namespace ombrix::bands {

// Shared by every Tool instance of one combo name; index is -1 whenever text matches no item, and
// text is kept even then.
struct ComboState {
  QStringList items;
  int index = -1;
  QString text;
  bool editable = false;
  bool listOpened = false;  // ComboListOpen raised since the last user change
};

namespace {

// The value loadLayout requires under the "format" key.
constexpr const char *kLayoutFormat = "ombrix-bands-layout";

// Callers rely on this never returning, e.g. Tool::combo dereferences only after the check.
[[noreturn]] void fail(int32_t number, const QString &description) {
  throw ComponentError(number, QString::fromLatin1(kBandsErrorSource), description);
}

bool isMenuKind(BandKind kind) {
  return kind == BandKind::Menu || kind == BandKind::SubMenu || kind == BandKind::Popup;
}

QString plainCaption(QString caption) {
  // "&&" stands for a literal ampersand; a single "&" marks the access key.
  caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  // The placeholder keeps literal ampersands out of the removal; e.g. "&Save && Quit" becomes
  // "Save  Quit" with a placeholder in the middle, and then "Save & Quit".
  caption.remove(u'&');
  caption.replace(u'\x01', u'&');
  return caption;
}

QRect toTwips(const QRect &pixels) {
  // An empty rectangle maps to a null one, so callers can keep testing isEmpty; each coordinate is
  // scaled and rounded on its own.
  if (pixels.isEmpty()) return {};
  const double tx = twipsPerPixelX();
  const double ty = twipsPerPixelY();
  return QRect(qRound(pixels.x() * tx), qRound(pixels.y() * ty), qRound(pixels.width() * tx),
               qRound(pixels.height() * ty));
}

// A tool's icon: the desktop theme's icon of that name, else the bundled one. Which one, and its
// pixels, are looked up when the icon is first drawn or measured, so building a window's menus
// and toolbars reads no icon file and only the tools on screen ever look theirs up.
class ToolIconEngine final : public QIconEngine {
 public:
  explicit ToolIconEngine(const QString &name) : name_(name) {}
  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  // `size` is in device pixels here.
  QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // Dividing by the scale gives the logical size; e.g. 64x64 device pixels at scale 2 asks for a
    // 32x32 pixmap at scale 2.
    return icon().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QString iconName() override { return name_; }
  QString key() const override { return QStringLiteral("ombrix-tool"); }
  bool isNull() override {
    // A bundled icon is there whatever the theme holds; only a name without one needs the theme.
    return !QFile::exists(QStringLiteral(":/ombrix/bands/png/%1-%2.png").arg(name_).arg(kBundledIconSizes[0])) &&
           icon().isNull();
  }
  // The copy carries resolved_, so a clone made after the first lookup does not look up again.
  QIconEngine *clone() const override { return new ToolIconEngine(*this); }

 private:
  // Every override goes through here; the first call picks the icon and caches it in resolved_.
  const QIcon &icon() {
    if (resolved_) return *resolved_;
    // Without a desktop icon theme Qt falls back to hicolor, which holds programs' own icons, not
    // tool icons: the bundled ones are taken outright, without reading that theme's large index
    // (some 15 ms of the first toolbar's paint).
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
      resolved_ = bundledIcon(name_);
    else
      resolved_ = QIcon::fromTheme(name_, bundledIcon(name_));
    return *resolved_;
  }
  QString name_;
  std::optional<QIcon> resolved_;
};

QIcon toolIcon(const QString &name) {
  // An empty name gives a null icon, which rebuildToolbarStyle shows as text only.
  if (name.isEmpty()) return {};
  ensureBundledIcons();
  return QIcon(new ToolIconEngine(name));
}

// Qt's own styles (Fusion, Windows) give the toolbar's extension arrow from PNG resources read
// through a reader that first loads every image plugin there is (Qt Svg, MNG, WebP ...) to find
// their format: several milliseconds of every start, spent when the first toolbar is made. This
// proxy gives the same arrows from the same files, read as PNG outright; everything else is the
// style's own.
class BandStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override {
    // The option's direction wins; without an option, the application's layout direction picks the
    // right-to-left arrow.
    const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    QStringList names;
    if (which == SP_ToolBarHorizontalExtensionButton)
      for (const char *size : {"8", "16", "32"})
        names << (rtl ? QStringLiteral("toolbar-ext-h-rtl-") : QStringLiteral("toolbar-ext-h-")) + QLatin1String(size);
    else if (which == SP_ToolBarVerticalExtensionButton)
      names = {QStringLiteral("toolbar-ext-v-5"), QStringLiteral("toolbar-ext-v-10"), QStringLiteral("toolbar-ext-v-20")};
    QIcon icon;
    for (const QString &name : names) {
      const QPixmap pixmap = readBundledPng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1.png").arg(name));
      if (!pixmap.isNull()) icon.addPixmap(pixmap);
    }
    // Other pixmap kinds leave names empty, and unreadable files leave the icon null; both fall
    // back to the base style.
    return icon.isNull() ? QProxyStyle::standardIcon(which, option, widget) : icon;
  }
};

// Puts BandStyle around the application's style when that is one of Qt's own (other styles draw
// their own arrows), once, before the first toolbar is made.
void installBandStyle() {
  static bool done = false;
  // Without a QApplication, the call returns before done is set, so a later call can still install
  // the style.
  if (done || !qobject_cast<QApplication *>(QCoreApplication::instance())) return;
  done = true;
  const QStyle *current = QApplication::style();
  if (!current) return;
  const QString key = current->name();
  if (key.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0 &&
      key.compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0)
    return;
  // The key recreates the same style inside the proxy; QApplication takes ownership of it.
  QApplication::setStyle(new BandStyle(key));
}

// A combo box that tells when the user opens its list.
class ToolCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onOpen;
  void showPopup() override {
    // Runs before the list appears, so ComboListOpen handlers see the combo before the user does.
    if (onOpen) onOpen();
    QComboBox::showPopup();
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tool

Tool::Tool(Band *band, const ToolDef &def, const ToolOverride *override)
    : QObject(band), band_(band), def_(def), caption_(def.caption), tooltip_(def.tooltip) {
  // An override's empty caption or tooltip keeps the definition's text.
  setObjectName(def.name);
  if (override) {
    if (!override->caption.isEmpty()) caption_ = override->caption;
    if (!override->tooltip.isEmpty()) tooltip_ = override->tooltip;
  }
}

BandControl *Tool::control() const { return band_->control(); }

// An unknown sub-band name throws through BandControl::band.
Band *Tool::subBand() const {
  return def_.subBand.isEmpty() ? nullptr : control()->band(def_.subBand);
}

void Tool::setCaption(const QString &caption) {
  caption_ = caption;
  apply();
}
void Tool::setTooltip(const QString &tooltip) {
  tooltip_ = tooltip;
  apply();
}
void Tool::setEnabled(bool enabled) {
  enabled_ = enabled;
  apply();
}
void Tool::setChecked(bool checked) {
  checked_ = checked;
  apply();
}
void Tool::setVisible(bool visible) {
  visible_ = visible;
  apply();
}
void Tool::setHiddenByUser(bool hidden) {
  userHidden_ = hidden;
  apply();
}

// Setters call this at any time; before build sets action_, it does nothing, and build calls it
// once the action exists.
void Tool::apply() {
  if (!action_) return;
  // An empty tooltip falls back to the caption, and access-key marks are stripped from either.
  const QString tip = plainCaption(tooltip_.isEmpty() ? caption_ : tooltip_);
  if (!action_->isSeparator()) {
    action_->setText(caption_);
    action_->setToolTip(tip);
    action_->setEnabled(enabled_);
  }
  if (def_.kind == ToolKind::Button) {
    // A button is checkable only while checked, so a click never sets a check mark itself. A click
    // that unchecks is undone by the apply() in the triggered handler.
    action_->setCheckable(checked_);
    action_->setChecked(checked_);
  }
  // Shown only when both the program and the user allow it.
  action_->setVisible(visible_ && !userHidden_);
  if (comboWidget_) {
    comboWidget_->setEnabled(enabled_);
    comboWidget_->setToolTip(tip);
  }
  if (labelWidget_) {
    // labelWidget_ is always a QLabel, both in toolbars and in combo rows inside menus.
    static_cast<QLabel *>(labelWidget_.data())->setText(plainCaption(caption_));
    labelWidget_->setEnabled(enabled_);
    labelWidget_->setToolTip(tip);
  }
}

ComboState &Tool::combo() const {
  if (def_.kind != ToolKind::Combo)
    fail(kErrNotACombo, QStringLiteral("Tool \"%1\" is not a combo").arg(def_.name));
  // loadTable creates a state for every Combo definition, so the looked-up state exists for any
  // combo tool.
  return *control()->combos_.value(def_.name);
}

int Tool::listCount() const { return static_cast<int>(combo().items.size()); }
QString Tool::listItem(int index) const { return combo().items.value(index); }
QStringList Tool::list() const { return combo().items; }

void Tool::setList(const QStringList &items) {
  ComboState &c = combo();
  c.items = items;
  // The text survives a new list; e.g. text "B" with list {"A","B"} gives index 1, and with {"A"}
  // it gives -1.
  c.index = static_cast<int>(items.indexOf(c.text));
  control()->syncCombo(def_.name);
}

// Duplicates are allowed; indexOf then reports the first match.
void Tool::addItem(const QString &item) { setList(combo().items + QStringList{item}); }
void Tool::clearList() { setList({}); }
int Tool::listIndex() const { return combo().index; }

void Tool::setListIndex(int index) {
  ComboState &c = combo();
  if (index >= 0 && index < c.items.size()) {
    c.index = index;
    c.text = c.items[index];
  } else {
    // An out-of-range index clears the selection but keeps the last text.
    c.index = -1;
  }
  control()->syncCombo(def_.name);
}

QString Tool::text() const { return combo().text; }

void Tool::setText(const QString &text) {
  ComboState &c = combo();
  c.text = text;
  c.index = static_cast<int>(c.items.indexOf(text));
  control()->syncCombo(def_.name);
}

QWidget *Tool::widget() const {
  if (comboWidget_) return comboWidget_;
  if (band_->toolBar_ && action_) return band_->toolBar_->widgetForAction(action_);
  return nullptr;
}

// Coordinates are relative to the BandControl, and the result is empty for a tool that is not on
// screen. Menus map through global coordinates because a shown QMenu is its own top-level window.
QRect Tool::rectPixels() const {
  if (!action_ || !action_->isVisible()) return {};
  BandControl *c = control();
  switch (band_->kind()) {
    case BandKind::Toolbar: {
      QWidget *w = band_->toolBar_->widgetForAction(action_);
      if (!w || !w->isVisible()) return {};
      return QRect(w->mapTo(c, QPoint(0, 0)), w->size());
    }
    case BandKind::MenuBar: {
      QMenuBar *bar = band_->menuBar_;
      if (!bar->isVisible()) return {};
      const QRect r = bar->actionGeometry(action_);
      if (r.isEmpty()) return {};
      return r.translated(bar->mapTo(c, QPoint(0, 0)));
    }
    default: {
      QMenu *menu = band_->menu_;
      if (!menu->isVisible()) return {};
      const QRect r = menu->actionGeometry(action_);
      if (r.isEmpty()) return {};
      return QRect(c->mapFromGlobal(menu->mapToGlobal(r.topLeft())), r.size());
    }
  }
}

QRect Tool::rectTwips() const { return toTwips(rectPixels()); }

QRect Tool::screenRectTwips() const {
  const QRect r = rectPixels();
  if (r.isEmpty()) return {};
  return toTwips(QRect(control()->mapToGlobal(r.topLeft()), r.size()));
}

// ---------------------------------------------------------------------------------------------
// Band

Band::Band(BandControl *control, const BandDef &def)
    : QObject(control), control_(control), def_(def), caption_(def.caption) {
  // Each band makes exactly one widget for its kind, parented to the control. Every kind other
  // than MenuBar and Toolbar becomes a QMenu, which is not placed in the layout.
  setObjectName(def.name);
  switch (def.kind) {
    case BandKind::MenuBar:
      menuBar_ = new QMenuBar(control);
      // Keeps the menu bar inside the control instead of handing it to the platform's global menu
      // bar.
      menuBar_->setNativeMenuBar(false);
      menuBar_->setObjectName(def.name);
      menuBar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      break;
    case BandKind::Toolbar:
      toolBar_ = new QToolBar(def.caption, control);
      toolBar_->setObjectName(def.name);
      toolBar_->setMovable(false);
      toolBar_->setFloatable(false);
      toolBar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      toolBar_->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(toolBar_, &QWidget::customContextMenuRequested, this,
              [this](const QPoint &p) { showArrangementMenu(toolBar_->mapToGlobal(p)); });
      break;
    default:
      menu_ = new QMenu(def.caption, control);
      menu_->setObjectName(def.name);
      connect(menu_, &QMenu::aboutToShow, this, [this] { Q_EMIT control_->BandOpen(this); });
      break;
  }
}

QWidget *Band::widget() const {
  if (menuBar_) return menuBar_;
  if (toolBar_) return toolBar_;
  return menu_;
}

void Band::build() {
  const QList<BandEntry> entries = parseToolList(def_.tools);
  QWidget *host = widget();
  for (const BandEntry &e : entries) {
    const ToolDef &def = control_->defs_[e.tool];
    const ToolOverride *override = nullptr;
    // When several overrides name the same tool, the last one wins.
    for (const ToolOverride &o : def_.overrides) {
      if (o.tool == e.tool) override = &o;
    }
    auto *tool = new Tool(this, def, override);
    tools_.append(tool);
    separatorBefore_.append(e.separatorBefore);
    // The first instance of a name is the one tool() returns; later instances are reachable only
    // through instancesOf.
    if (!byName_.contains(def.name)) byName_.insert(def.name, tool);

    if (e.separatorBefore) {
      auto *sep = new QAction(host);
      sep->setSeparator(true);
      host->addAction(sep);
    }
    QAction *action = nullptr;
    switch (def.kind) {
      case ToolKind::Separator:
        action = new QAction(host);
        action->setSeparator(true);
        break;
      case ToolKind::Combo: {
        auto *wa = new QWidgetAction(host);
        // Each instance gets its own widget, while the list and text live in the shared
        // ComboState.
        auto *box = new ToolCombo;
        box->setObjectName(def.name);
        box->setEditable(def.editable);
        // Typed text is not added to the list; it reaches the state through userTyped.
        if (def.editable) box->setInsertPolicy(QComboBox::NoInsert);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        if (def.width > 0) box->setFixedWidth(def.width);
        box->onOpen = [this, tool] { control_->userOpensList(tool); };
        // activated fires only for user choices, so programmatic updates in syncCombo do not come
        // back here.
        connect(box, &QComboBox::activated, tool, [this, tool](int i) { control_->userChoseItem(tool, i); });
        if (def.editable) {
          connect(box->lineEdit(), &QLineEdit::editingFinished, tool,
                  [this, tool, box] { control_->userTyped(tool, box->currentText()); });
        }
        tool->comboWidget_ = box;
        if (toolBar_) {
          wa->setDefaultWidget(box);
        } else {
          // In a menu the combo carries its caption in front of it.
          auto *row = new QWidget;
          auto *h = new QHBoxLayout(row);
          h->setContentsMargins(6, 2, 6, 2);
          auto *caption = new QLabel(plainCaption(tool->caption_));
          tool->labelWidget_ = caption;
          h->addWidget(caption);
          h->addWidget(box, 1);
          wa->setDefaultWidget(row);
        }
        action = wa;
        break;
      }
      case ToolKind::Label:
        if (toolBar_) {
          auto *wa = new QWidgetAction(host);
          auto *label = new QLabel;
          label->setObjectName(def.name);
          label->setMargin(4);
          tool->labelWidget_ = label;
          wa->setDefaultWidget(label);
          action = wa;
        } else {
          action = new QAction(host);
        }
        break;
      case ToolKind::Button:
        action = new QAction(host);
        action->setIcon(toolIcon(def.icon));
        action->setIconVisibleInMenu(true);
        // This works for bands defined later in the table because loadTable creates every band
        // before any build.
        if (!def.subBand.isEmpty()) action->setMenu(control_->band(def.subBand)->menu_);
        break;
    }
    action->setObjectName(def.name);
    tool->action_ = action;
    // A button with a sub-band opens that menu and emits no ToolClick.
    if (def.kind == ToolKind::Button && def.subBand.isEmpty()) {
      connect(action, &QAction::triggered, tool, [this, tool] {
        tool->apply();  // the handler decides about the check mark, not the click
        Q_EMIT control_->ToolClick(tool);
      });
    } else if (def.kind == ToolKind::Label && !toolBar_) {
      connect(action, &QAction::triggered, tool, [this, tool] { Q_EMIT control_->ToolClick(tool); });
    }
    host->addAction(action);
    tool->apply();
  }
  // Runs after all actions are added, since widgetForAction finds the toolbar's buttons only then.
  rebuildToolbarStyle();
}

void Band::rebuildToolbarStyle() {
  if (!toolBar_) return;
  for (Tool *t : tools_) {
    // Combos and labels are not QToolButtons, so they are skipped.
    auto *b = qobject_cast<QToolButton *>(toolBar_->widgetForAction(t->action_));
    if (!b) continue;
    // A button without an icon stays text-only whatever textLabels_ says.
    if (t->action_->icon().isNull())
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else
      b->setToolButtonStyle(textLabels_ ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // With InstantPopup, the whole button opens the sub-band's menu.
    if (t->def_.kind == ToolKind::Button && !t->def_.subBand.isEmpty())
      b->setPopupMode(QToolButton::InstantPopup);
  }
}

void Band::setCaption(const QString &caption) {
  caption_ = caption;
  // Toolbars keep the caption as their window title; a menu bar takes no title.
  if (menu_) menu_->setTitle(caption);
  if (toolBar_) toolBar_->setWindowTitle(caption);
}

Tool *Band::tool(const QString &name) const {
  Tool *t = byName_.value(name);
  if (!t) fail(kErrNoSuchTool, QStringLiteral("Band \"%1\" has no tool \"%2\"").arg(def_.name, name));
  return t;
}

QList<Tool *> Band::instancesOf(const QString &name) const {
  QList<Tool *> out;
  for (Tool *t : tools_) {
    if (t->name() == name) out.append(t);
  }
  return out;
}

void Band::setVisible(bool visible) {
  visible_ = visible;
  if (menuBar_) menuBar_->setVisible(visible);
  if (toolBar_) toolBar_->setVisible(visible);
}

void Band::setTextLabels(bool on) {
  textLabels_ = on;
  rebuildToolbarStyle();
}

int Band::heightTwips() const {
  const QWidget *w = widget();
  return qRound(w->sizeHint().height() * twipsPerPixelY());
}

void Band::popup(const QPoint &globalPixels) {
  // Only menu-kind bands pop up; others ignore the call.
  if (menu_) menu_->popup(globalPixels);
}

void Band::popupAtPointer() { popup(QCursor::pos()); }

bool Band::isOpen() const { return menu_ && menu_->isVisible(); }

void Band::showArrangementMenu(const QPoint &globalPixels) {
  // The menu deletes itself when closed. Each toggle applies at once and relays the control out.
  auto *m = new QMenu(toolBar_);
  m->setAttribute(Qt::WA_DeleteOnClose);
  QAction *labels = m->addAction(QStringLiteral("Show Text Labels"));
  labels->setCheckable(true);
  labels->setChecked(textLabels_);
  connect(labels, &QAction::toggled, this, [this](bool on) {
    setTextLabels(on);
    control_->recalcLayout();
  });
  m->addSeparator();
  for (Tool *t : tools_) {
    if (t->kind() == ToolKind::Separator) continue;
    // Entries fall back from caption to tooltip to the tool's name.
    QString text = plainCaption(t->caption_.isEmpty() ? t->tooltip_ : t->caption_);
    if (text.trimmed().isEmpty()) text = t->name();
    QAction *a = m->addAction(text);
    a->setCheckable(true);
    a->setChecked(!t->userHidden_);
    connect(a, &QAction::toggled, t, [this, t](bool shown) {
      t->setHiddenByUser(!shown);
      control_->recalcLayout();
    });
  }
  m->addSeparator();
  // Resets this band only: all tools are shown again and text labels are turned off.
  connect(m->addAction(QStringLiteral("Reset Toolbar")), &QAction::triggered, this, [this] {
    for (Tool *t : tools_) t->setHiddenByUser(false);
    setTextLabels(false);
    control_->recalcLayout();
  });
  m->popup(globalPixels);
}

// ---------------------------------------------------------------------------------------------
// BandControl

BandControl::BandControl(QWidget *parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  // The trailing stretch keeps the bands at the top until setClientArea replaces it.
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  layout_->addStretch(1);
  ensureBundledIcons();
  installBandStyle();
}

BandControl::~BandControl() = default;

void BandControl::clear() {
  for (Band *b : order_) {
    // Deleting a band's widget removes its actions and menus; deleting the band removes its Tool
    // children.
    delete b->widget();
    delete b;
  }
  bands_.clear();
  order_.clear();
  defs_.clear();
  combos_.clear();
}

void BandControl::loadTable(const BandTable &table) {
  // Validation runs before clear, so the current bands are removed only after the new table has
  // passed it.
  validateTable(table);
  clear();
  for (const ToolDef &t : table.tools) {
    defs_.insert(t.name, t);
    if (t.kind == ToolKind::Combo) {
      auto state = std::make_shared<ComboState>();
      state->items = t.items;
      state->text = t.text;
      state->index = static_cast<int>(t.items.indexOf(t.text));
      state->editable = t.editable;
      combos_.insert(t.name, state);
    }
  }
  // Every band exists before any tool is placed, so that tools can open bands defined later.
  for (const BandDef &d : table.bands) {
    auto *b = new Band(this, d);
    bands_.insert(d.name, b);
    order_.append(b);
  }
  int row = 0;
  for (const BandKind kind : {BandKind::MenuBar, BandKind::Toolbar}) {
    for (Band *b : order_) {
      // Menu bars come first, then toolbars, each in table order, in rows above the stretch or
      // client area.
      if (b->kind() == kind) layout_->insertWidget(row++, b->widget());
    }
  }
  for (Band *b : order_) b->build();
  // Runs after every band is built, so every instance of a combo shows its initial list and text.
  for (auto it = combos_.cbegin(); it != combos_.cend(); ++it) syncCombo(it.key());
  recalcLayout();
}

Band *BandControl::band(const QString &name) const {
  Band *b = bands_.value(name);
  if (!b) fail(kErrNoSuchBand, QStringLiteral("No band \"%1\"").arg(name));
  return b;
}

Tool *BandControl::tool(const QString &band, const QString &tool) const {
  return this->band(band)->tool(tool);
}

QList<Tool *> BandControl::instances(const QString &tool) const {
  QList<Tool *> out;
  for (Band *b : order_) out += b->instancesOf(tool);
  return out;
}

// Unlike band and tool, an unknown name gives null rather than an exception.
const ToolDef *BandControl::toolDef(const QString &tool) const {
  auto it = defs_.constFind(tool);
  return it == defs_.cend() ? nullptr : &it.value();
}

// Menu-kind bands are skipped because they are not in the layout; this forces new geometry after
// visibility or label changes.
void BandControl::recalcLayout() {
  for (Band *b : order_) {
    if (isMenuKind(b->kind())) continue;
    QWidget *w = b->widget();
    w->updateGeometry();
    if (QLayout *l = w->layout()) {
      l->invalidate();
      l->activate();
    }
  }
  layout_->invalidate();
  layout_->activate();
  updateGeometry();
}

void BandControl::refresh() {
  for (Band *b : order_) b->widget()->update();
  update();
}

void BandControl::setClientArea(QWidget *client) {
  // Setting the same client again does nothing; a replaced client is removed and deleted later.
  if (client_ == client) return;
  if (client_) {
    layout_->removeWidget(client_);
    client_->deleteLater();
  }
  client_ = client;
  // The stretch at the end gives way to the client area when there is one.
  QLayoutItem *last = layout_->itemAt(layout_->count() - 1);
  // Only a trailing spacer is removed, so adding a client never drops a band.
  if (client && last && last->spacerItem()) delete layout_->takeAt(layout_->count() - 1);
  if (client) {
    client->setParent(this);
    layout_->addWidget(client, 1);
    client->show();
  } else if (!(last && last->spacerItem())) {
    layout_->addStretch(1);
  }
}

QSize BandControl::sizeHint() const {
  int w = 0;
  int h = 0;
  for (Band *b : order_) {
    // Hidden bands and menu-kind bands add nothing; heights add up and the width is the widest.
    if (isMenuKind(b->kind()) || !b->visible()) continue;
    const QSize s = b->widget()->sizeHint();
    w = std::max(w, s.width());
    h += s.height();
  }
  if (client_) {
    w = std::max(w, client_->sizeHint().width());
    h += std::max(0, client_->sizeHint().height());
  }
  return {w, h};
}

QSize BandControl::minimumSizeHint() const {
  int h = 0;
  for (Band *b : order_) {
    if (!isMenuKind(b->kind()) && b->visible()) h += b->widget()->sizeHint().height();
  }
  return {0, h};
}

void BandControl::syncCombo(const QString &name) {
  const std::shared_ptr<ComboState> st = combos_.value(name);
  if (!st) return;
  for (Tool *t : instances(name)) {
    auto *box = qobject_cast<QComboBox *>(t->comboWidget_.data());
    if (!box) continue;
    // Blocking signals keeps these updates from reaching userChoseItem or userTyped. The items are
    // replaced only when they differ.
    const QSignalBlocker block(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    if (shown != st->items) {
      box->clear();
      box->addItems(st->items);
    }
    box->setCurrentIndex(st->index);
    if (box->isEditable()) {
      const QSignalBlocker blockEdit(box->lineEdit());
      box->setEditText(st->text);
    } else {
      // A non-editable combo with no matching item shows the text as placeholder, since
      // setCurrentIndex(-1) leaves it blank.
      box->setPlaceholderText(st->index < 0 ? st->text : QString());
    }
  }
}

void BandControl::userOpensList(Tool *tool) {
  // The flag stops userChanged from sending a second ComboListOpen for the same change.
  if (const std::shared_ptr<ComboState> st = combos_.value(tool->name())) st->listOpened = true;
  Q_EMIT ComboListOpen(tool);
}

void BandControl::userChanged(Tool *tool, ComboState &st) {
  // A change made with keys or the wheel, without the list, is announced like an opened list.
  if (!st.listOpened) Q_EMIT ComboListOpen(tool);
  st.listOpened = false;
  Q_EMIT ComboChange(tool);
}

void BandControl::userChoseItem(Tool *tool, int index) {
  const std::shared_ptr<ComboState> st = combos_.value(tool->name());
  if (!st || index < 0 || index >= st->items.size()) return;
  // Choosing the already selected item reports nothing.
  if (st->index == index && st->text == st->items[index]) return;
  st->index = index;
  st->text = st->items[index];
  // Syncing updates every other instance of the same combo.
  syncCombo(tool->name());
  userChanged(tool, *st);
}

void BandControl::userTyped(Tool *tool, const QString &text) {
  const std::shared_ptr<ComboState> st = combos_.value(tool->name());
  if (!st || st->text == text) return;
  st->text = text;
  // Typed text that matches an item selects the first match, otherwise index -1.
  st->index = static_cast<int>(st->items.indexOf(text));
  syncCombo(tool->name());
  userChanged(tool, *st);
}

// ---------------------------------------------------------------------------------------------
// User arrangement

void BandControl::saveLayout(const QString &path) const {
  // Only toolbars are saved. QSaveFile writes to a temporary file and replaces the target on
  // commit, so a failed write leaves the old file and throws.
  QJsonObject bands;
  for (Band *b : order_) {
    if (b->kind() != BandKind::Toolbar) continue;
    QJsonArray hidden;
    for (Tool *t : b->tools_) {
      if (t->userHidden_) hidden.append(t->name());
    }
    bands.insert(b->name(), QJsonObject{{QStringLiteral("textLabels"), b->textLabels_},
                                        {QStringLiteral("hidden"), hidden}});
  }
  const QJsonObject root{{QStringLiteral("format"), QString::fromLatin1(kLayoutFormat)},
                         {QStringLiteral("version"), 1},
                         {QStringLiteral("bands"), bands}};
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit())
    fail(kErrLayoutFile, QStringLiteral("Cannot write the toolbar layout \"%1\": %2").arg(path, file.errorString()));
}

void BandControl::loadLayout(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    fail(kErrLayoutFile, QStringLiteral("Cannot read the toolbar layout \"%1\": %2").arg(path, file.errorString()));
  // At most 1 MiB (1,048,576 bytes) is read; a larger file is refused before parsing.
  constexpr qint64 kMaxLayoutBytes = 1 << 20;
  if (file.size() > kMaxLayoutBytes)
    fail(kErrLayoutFile, QStringLiteral("The toolbar layout \"%1\" is too large").arg(path));
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.read(kMaxLayoutBytes), &error);
  const QJsonObject root = doc.object();
  // Only format "ombrix-bands-layout", version 1 and an object under "bands" are accepted.
  if (error.error != QJsonParseError::NoError || !doc.isObject() ||
      root.value(QStringLiteral("format")).toString() != QString::fromLatin1(kLayoutFormat) ||
      root.value(QStringLiteral("version")).toInt() != 1 || !root.value(QStringLiteral("bands")).isObject())
    fail(kErrLayoutFile, QStringLiteral("\"%1\" is not a toolbar layout").arg(path));
  const QJsonObject bands = root.value(QStringLiteral("bands")).toObject();
  // Read everything first: a file that does not read completely changes nothing.
  struct Arrangement {
    Band *band;
    bool textLabels;
    QStringList hidden;
  };
  QList<Arrangement> arrangements;
  for (auto it = bands.begin(); it != bands.end(); ++it) {
    Band *b = bands_.value(it.key());
    // Names of unknown bands or non-toolbars are skipped rather than refused.
    if (!b || b->kind() != BandKind::Toolbar) continue;
    if (!it.value().isObject()) fail(kErrLayoutFile, QStringLiteral("\"%1\" is not a toolbar layout").arg(path));
    const QJsonObject o = it.value().toObject();
    // A missing textLabels reads as false, and a missing hidden array reads as empty.
    Arrangement a{b, o.value(QStringLiteral("textLabels")).toBool(), {}};
    for (const QJsonValue &v : o.value(QStringLiteral("hidden")).toArray()) a.hidden << v.toString();
    arrangements.append(a);
  }
  for (const Arrangement &a : arrangements) {
    // Every tool is set explicitly, so a tool not listed as hidden is shown again.
    for (Tool *t : a.band->tools_) t->setHiddenByUser(a.hidden.contains(t->name()));
    a.band->setTextLabels(a.textLabels);
  }
  recalcLayout();
}

void BandControl::resetLayout() {
  for (Band *b : order_) {
    for (Tool *t : b->tools_) t->setHiddenByUser(false);
    // For menu-kind bands this only stores the flag, since rebuildToolbarStyle returns without a
    // toolbar.
    b->setTextLabels(false);
  }
  recalcLayout();
}

}  // namespace ombrix::bands
