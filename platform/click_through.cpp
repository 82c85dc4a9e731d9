#include "platform/click_through.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

constexpr std::uint8_t kInputShape = 2;  // XCB_SHAPE_SK_INPUT

bool setX11InputShape(QWidget& window, bool empty)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return false;
    // The version must be asked for before the server takes the extension's requests.
    free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 2, 0), nullptr));
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (empty) {
        const xcb_xfixes_region_t region = xcb_generate_id(connection);
        xcb_xfixes_create_region(connection, region, 0, nullptr);
        xcb_xfixes_set_window_shape_region(connection, id, kInputShape, 0, 0, region);
        xcb_xfixes_destroy_region(connection, region);
    } else {
        // No region: the window's own rectangle takes input again.
        xcb_xfixes_set_window_shape_region(connection, id, kInputShape, 0, 0, XCB_NONE);
    }
    xcb_flush(connection);
    return true;
}

}  // namespace

void setClickThrough(QWidget& window, bool through)
{
    if (setX11InputShape(window, through))
        return;
    if (window.testAttribute(Qt::WA_TransparentForMouseEvents) == through
        && window.windowFlags().testFlag(Qt::WindowTransparentForInput) == through)
        return;
    window.setAttribute(Qt::WA_TransparentForMouseEvents, through);
    // Changing the flags of a shown window hides it; it is shown again as it was.
    const bool shown = window.isVisible();
    window.setWindowFlag(Qt::WindowTransparentForInput, through);
    if (shown)
        window.show();
}

}  // namespace platform
