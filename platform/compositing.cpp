/*
 * Tracks whether a compositing manager runs on X11 by asking who owns the screen's _NET_WM_CM_S
 * selection at construction and, when XFixes is present, subscribing an input-only window of its
 * own to that selection's owner changes. The native event filter picks out those notifications and
 * queues setActive, which emits changed only on a real change. Without an X11 connection, root
 * window or atom, m_active keeps its default of true. Without XFixes, the first answer stands for
 * the object's whole life.
 */
#include "platform/compositing.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace platform {

namespace {

// xcb replies are allocated with malloc and must be released with free; this deleter lets a
// unique_ptr do that on every return path.
template <typename Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

xcb_window_t rootOfScreen(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Screens are counted in setup order; a number past the last screen gives XCB_NONE, and the
    // constructor then sets up no monitoring.
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it))
        if (i == number)
            return it.data->root;
    return XCB_NONE;
}

xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name)
{
    // only_if_exists is 0, so the server creates the atom when it is missing; a failed request
    // gives a null reply and XCB_NONE.
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

}  // namespace

int x11ScreenNumber(QByteArrayView displayName)
{
    // The last colon is taken, so colons in a host part are skipped; ":0" has no dot and gives 0,
    // and ":0.x" fails toInt and gives 0 as well.
    const qsizetype colon = displayName.lastIndexOf(':');
    if (colon < 0)
        return 0;
    const QByteArrayView afterColon = displayName.sliced(colon + 1);
    const qsizetype dot = afterColon.indexOf('.');
    if (dot < 0)
        return 0;
    bool ok = false;
    const int number = afterColon.sliced(dot + 1).toInt(&ok);
    return ok && number >= 0 ? number : 0;
}

// Exists only while selection events are subscribed; the filter and the destructor test its
// presence.
struct CompositingMonitor::X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t listener = XCB_NONE;
    xcb_atom_t selection = XCB_NONE;
    uint8_t selectionNotify = 0;
};

CompositingMonitor::CompositingMonitor(QObject* parent) : QObject(parent)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const int screen = x11ScreenNumber(qgetenv("DISPLAY"));
    const xcb_window_t root = rootOfScreen(connection, screen);
    const xcb_atom_t selection = atom(connection, "_NET_WM_CM_S" + QByteArray::number(screen));
    if (root == XCB_NONE || selection == XCB_NONE)
        return;

    ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    m_active = owner && owner->owner != XCB_NONE;
    if (!xfixes || !xfixes->present)
        return;  // the state at start stands: there is no way to be told of a change

    m_x11 = std::make_unique<X11>();
    m_x11->connection = connection;
    m_x11->selection = selection;
    // XFixes event codes start at the extension's first_event, so the selection-notify code is
    // that base plus the extension's own event number.
    m_x11->selectionNotify = static_cast<uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    // A window of our own receives the selection's events, so Qt's own interest in selections
    // on the root window stays as it is.
    m_x11->listener = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_x11->listener, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The reply is waited for because XFixes takes no other requests from a client before a
    // version has been negotiated.
    ReplyPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
    xcb_xfixes_select_selection_input(connection, m_x11->listener, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(connection);
    qGuiApp->installNativeEventFilter(this);
    // A manager that took the selection between the first look and the subscription.
    ReplyPtr<xcb_get_selection_owner_reply_t> again(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    m_active = again && again->owner != XCB_NONE;
}

CompositingMonitor::~CompositingMonitor()
{
    if (!m_x11)
        return;
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    xcb_destroy_window(m_x11->connection, m_x11->listener);
    xcb_flush(m_x11->connection);
}

bool CompositingMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_x11 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks events that another client sent with SendEvent; masking
    // it out treats those events the same way.
    if ((event->response_type & 0x7f) != m_x11->selectionNotify)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->window != m_x11->listener || notify->selection != m_x11->selection)
        return false;
    // A window-destroy or client-close notice, or a set with no owner, means the manager has
    // ended.
    const bool active = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE;
    // Reacting repaints windows: not from inside the event dispatch.
    QMetaObject::invokeMethod(this, [this, active] { setActive(active); }, Qt::QueuedConnection);
    // Returning false also leaves the event to Qt's own processing.
    return false;
}

void CompositingMonitor::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT changed(active);
}

}  // namespace platform
