#include "gui/lock_key_panes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#ifdef SLM_HAVE_XKB
#include <QtGui/qguiapplication_platform.h>
// After Qt: Xlib defines macros (None, KeyPress, Bool, ...) that Qt's headers also use.
#include <X11/XKBlib.h>
#undef KeyPress
#undef KeyRelease
#endif

namespace slm {

namespace {

struct LockStates {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lock states where the platform reports them; all off elsewhere.
LockStates readLockStates()
{
    LockStates states;
#ifdef SLM_HAVE_XKB
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return states;
    // The indicators by name: their bit positions depend on the keymap.
    const auto lit = [&](const char* name) {
        const Atom atom = XInternAtom(display, name, True);
        if (atom == 0)
            return false;
        int index = -1;
        Bool on = False;
        if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr))
            return false;
        return on == True;
    };
    states.caps = lit("Caps Lock");
    states.num = lit("Num Lock");
    states.scroll = lit("Scroll Lock");
#endif
    return states;
}

QLabel* makePane(QStatusBar* bar, const char* name, const char* widest)
{
    auto* pane = new QLabel(bar);
    pane->setObjectName(name);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(widest) + 8);
    bar->addPermanentWidget(pane);
    return pane;
}

}  // namespace

LockKeyPanes::LockKeyPanes(QStatusBar* bar)
    : QObject(bar),
      m_caps(makePane(bar, "capsLockPane", "CAP")),
      m_num(makePane(bar, "numLockPane", "NUM")),
      m_scroll(makePane(bar, "scrollLockPane", "SCRL")),
      m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &LockKeyPanes::refresh);
    m_timer->start();
    qApp->installEventFilter(this);
    refresh();
}

LockKeyPanes::~LockKeyPanes()
{
    qApp->removeEventFilter(this);
}

QString LockKeyPanes::capsText() const { return m_caps->text(); }
QString LockKeyPanes::numText() const { return m_num->text(); }
QString LockKeyPanes::scrollText() const { return m_scroll->text(); }

void LockKeyPanes::refresh()
{
    const LockStates states = readLockStates();
    m_caps->setText(states.caps ? "CAP" : "");
    m_num->setText(states.num ? "NUM" : "");
    m_scroll->setText(states.scroll ? "SCRL" : "");
}

bool LockKeyPanes::eventFilter(QObject* watched, QEvent* event)
{
    // The server changes the state as the key goes down; reading it on the next turn of the
    // event loop sees the new state.
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::KeyPress
        || event->type() == QEvent::ApplicationActivate)
        QTimer::singleShot(0, this, &LockKeyPanes::refresh);
    return QObject::eventFilter(watched, event);
}

}  // namespace slm
