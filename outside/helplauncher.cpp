#include "outside/helplauncher.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QResource>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

static void initHelpPages() { Q_INIT_RESOURCE(helppages); }

namespace ombrix {

namespace {

constexpr const char *kBuiltInRoot = ":/ombrix/help";

// Each help bundle is registered once per process under a root of its own.
QString rootOfHelpFile(const QString &path) {
  static QHash<QString, QString> roots;
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty()) return {};
  if (roots.contains(canonical)) return roots.value(canonical);
  const QString mapRoot = QStringLiteral("/ombrix-helpfile-%1").arg(roots.size() + 1);
  QString root;
  if (QResource::registerResource(canonical, mapRoot) &&
      QFileInfo::exists(QStringLiteral(":") + mapRoot + QStringLiteral("/ombrix/help/index.html")))
    root = QStringLiteral(":") + mapRoot + QStringLiteral("/ombrix/help");
  roots.insert(canonical, root);
  return root;
}

}  // namespace

clsHelpLauncher::~clsHelpLauncher() { CloseHelp(); }

void clsHelpLauncher::SetHelpFile(const QString &strHelpFile) {
  mstrHelpFile = strHelpFile;
  mstrRoot = rootOfHelpFile(strHelpFile);
}

void clsHelpLauncher::SetHelpOwner(WindowHandle hwnd) {
  QWidget *w = widgetFromHandle(hwnd);
  mowner = w ? w->window() : nullptr;
}

QString clsHelpLauncher::PageRoot() const {
  return mstrRoot.isEmpty() ? QString::fromLatin1(kBuiltInRoot) : mstrRoot;
}

void clsHelpLauncher::ShowHelpContents() { ShowHelpTopic(QStringLiteral("index")); }

void clsHelpLauncher::ShowHelpTopic(const QString &strTopic) {
  initHelpPages();
  QString page = PageRoot() + u'/' + strTopic + QStringLiteral(".html");
  if (!QFileInfo::exists(page)) page = PageRoot() + QStringLiteral("/index.html");
  if (!mwndHelp) {
    auto *window = new QWidget(mowner, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("OmbrixHelp"));
    window->setWindowTitle(QStringLiteral("Ombrix Help"));
    auto *browser = new QTextBrowser(window);
    browser->setOpenExternalLinks(false);
    auto *contents = new QPushButton(QStringLiteral("Contents"), window);
    auto *back = new QPushButton(QStringLiteral("Back"), window);
    auto *forward = new QPushButton(QStringLiteral("Forward"), window);
    back->setEnabled(false);
    forward->setEnabled(false);
    QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    const QString root = PageRoot();
    QObject::connect(contents, &QPushButton::clicked, browser,
                     [browser, root] { browser->setSource(QUrl(QStringLiteral("qrc") + root + QStringLiteral("/index.html"))); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(window);
    layout->addLayout(buttons);
    layout->addWidget(browser, 1);
    window->resize(760, 580);
    mwndHelp = window;
    mbrowser = browser;
  }
  mbrowser->setSource(QUrl(QStringLiteral("qrc") + page));
  mwndHelp->show();
  mwndHelp->raise();
  mwndHelp->activateWindow();
}

void clsHelpLauncher::CloseHelp() {
  if (mwndHelp) {
    mwndHelp->close();  // deletes itself
    delete mwndHelp.data();
  }
}

}  // namespace ombrix
