/*
 * Lists the X desktop's top-level windows over one xcb connection that XcbWindows opens lazily;
 * platformWindows hands out that instance unless a replacement was installed. windows() takes the
 * window manager's client list, or the root's children when that list is empty. It sends six
 * property requests per window before reading any reply, and turns each window's replies into a
 * WindowEntry. connect() also interns the atoms that those requests and the taskbar test compare
 * against.
 */
#include "PlatformWindows.h"

#include "TextProperty.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One X connection for the life of the program, opened on first use.
class XcbWindows final : public PlatformWindows {
public:
    ~XcbWindows() override {
        if (conn_)
            xcb_disconnect(conn_);
    }

    QList<WindowEntry> windows() override {
        QList<WindowEntry> list;
        if (!connect())
            return list;
        // The client list is tried first; when it is empty or its atom is missing, the root's
        // direct children are used instead, and clientList() records which source applied for the
        // class filter below.
        std::vector<xcb_window_t> ids = clientList();
        if (ids.empty())
            ids = rootChildren();
        if (ids.empty())
            return list;

        // Send every request first, then collect the replies: one round trip for the whole list.
        struct Pending {
            xcb_get_property_cookie_t cls, netName, name, pid, state, type;
        };
        std::vector<Pending> pending;
        pending.reserve(ids.size());
        for (const xcb_window_t w : ids)
            pending.push_back({property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256),
                               property(w, atoms_.netWmName, atoms_.utf8String, 1024),
                               property(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 1024),
                               property(w, atoms_.netWmPid, XCB_ATOM_CARDINAL, 1),
                               property(w, atoms_.netWmState, XCB_ATOM_ATOM, 64),
                               property(w, atoms_.netWmWindowType, XCB_ATOM_ATOM, 64)});
        for (size_t i = 0; i < ids.size(); ++i) {
            WindowEntry entry;
            entry.id = ids[i];
            // WM_CLASS holds two NUL-terminated strings: "xterm\0XTerm\0", with trailing NULs
            // stripped, splits into instance "xterm" and class "XTerm", and a single part leaves
            // the class empty through value(1).
            const QByteArray cls = bytesOf(pending[i].cls);
            const QList<QByteArray> parts = cls.split('\0');
            if (!parts.isEmpty())
                entry.instanceName = QString::fromLocal8Bit(parts.value(0));
            entry.className = QString::fromLocal8Bit(parts.value(1));
            const QByteArray netName = bytesOf(pending[i].netName);
            xcb_atom_t nameType = XCB_ATOM_NONE;
            const QByteArray name = bytesOf(pending[i].name, &nameType);
            // The UTF-8 _NET_WM_NAME wins when present; otherwise WM_NAME is decoded by the
            // encoding its property type names.
            entry.title = !netName.isEmpty() ? QString::fromUtf8(netName) : decodeTextProperty(name, textType(nameType));
            const std::vector<quint32> pid = cardinalsOf(pending[i].pid);
            // A window that sets no _NET_WM_PID gets 0, which windowsOfProcess never matches.
            entry.pid = pid.empty() ? 0 : pid[0];
            bool skip = false;
            for (const quint32 a : cardinalsOf(pending[i].state))
                skip = skip || a == atoms_.skipTaskbar;
            const std::vector<quint32> types = cardinalsOf(pending[i].type);
            // Only the first window type is checked, and a window with no type counts as normal; a
            // window whose first type is neither normal nor dialog stays off the taskbar.
            const bool normal = types.empty() || types[0] == atoms_.typeNormal || types[0] == atoms_.typeDialog;
            entry.onTaskbar = !skip && normal;
            // Classless windows are dropped only in the root-children fallback; client-list
            // windows stay even without WM_CLASS.
            if (cls.isEmpty() && !clientListUsed_)
                continue; // without a window manager, unclassed children are not application windows
            list.append(entry);
        }
        return list;
    }

private:
    struct Atoms {
        xcb_atom_t clientList = 0, netWmName = 0, utf8String = 0, netWmPid = 0, netWmState = 0,
                   skipTaskbar = 0, netWmWindowType = 0, typeNormal = 0, typeDialog = 0, compoundText = 0;
    };

    // How a text property of this type is encoded.
    TextPropertyType textType(xcb_atom_t type) const {
        if (type == XCB_ATOM_STRING) return TextPropertyType::String;
        // Atoms that failed to intern are 0, the same value as XCB_ATOM_NONE, so these checks keep
        // an untyped reply from matching an unknown atom.
        if (type != XCB_ATOM_NONE && type == atoms_.utf8String) return TextPropertyType::Utf8String;
        if (type != XCB_ATOM_NONE && type == atoms_.compoundText) return TextPropertyType::CompoundText;
        return TextPropertyType::Other;
    }

    bool connect() {
        // A live connection is reused; a broken one is discarded and one new connection is
        // attempted per call.
        if (conn_ && !xcb_connection_has_error(conn_))
            return true;
        if (conn_) { // the server went away: try once more with a fresh connection
            xcb_disconnect(conn_);
            conn_ = nullptr;
        }
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return false;
        int screenNumber = 0;
        // screenNumber comes from the DISPLAY value, e.g. ":0.1" gives 1, and picks which screen's
        // root is used below.
        conn_ = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(conn_)) {
            xcb_disconnect(conn_);
            conn_ = nullptr;
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.data ? it.data->root : 0;
        const char* names[] = {"_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID",
                               "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_WINDOW_TYPE",
                               "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "COMPOUND_TEXT"};
        xcb_atom_t* targets[] = {&atoms_.clientList, &atoms_.netWmName, &atoms_.utf8String,
                               &atoms_.netWmPid, &atoms_.netWmState, &atoms_.skipTaskbar,
                               &atoms_.netWmWindowType, &atoms_.typeNormal, &atoms_.typeDialog,
                               &atoms_.compoundText};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        // All intern requests go out before any reply is read, one round trip for the ten atoms.
        for (size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        for (size_t i = 0; i < std::size(names); ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(conn_, cookies[i], nullptr);
            *targets[i] = reply ? reply->atom : 0;
            std::free(reply);
        }
        // Success depends only on finding a root window, not on the atoms.
        return root_ != 0;
    }

    xcb_get_property_cookie_t property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t longs) {
        // Requests at most `longs` 32-bit units from offset 0, so 1024 limits a title to 4096
        // bytes and longer values are cut.
        return xcb_get_property(conn_, 0, w, prop, type, 0, longs);
    }

    // The bytes of a property of 8-bit items; `type` (when given) gets the property's type.
    QByteArray bytesOf(xcb_get_property_cookie_t cookie, xcb_atom_t* type = nullptr) {
        // A missing reply or one not in 8-bit format gives an empty array and leaves `type`
        // untouched.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(conn_, cookie, nullptr);
        QByteArray bytes;
        if (reply && reply->format == 8) {
            bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
            if (type) *type = reply->type;
        }
        std::free(reply);
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        return bytes;
    }

    std::vector<quint32> cardinalsOf(xcb_get_property_cookie_t cookie) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(conn_, cookie, nullptr);
        std::vector<quint32> values;
        // The value length is in bytes, so dividing by 4 gives the number of 32-bit items.
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    std::vector<xcb_window_t> clientList() {
        // Reset on every call so a flag from an earlier call cannot keep classless root children.
        clientListUsed_ = false;
        if (!atoms_.clientList)
            return {};
        std::vector<quint32> ids = cardinalsOf(property(root_, atoms_.clientList, XCB_ATOM_WINDOW, 4096));
        // Set only for a non-empty list, so an empty client list is treated like no window
        // manager.
        clientListUsed_ = !ids.empty();
        return {ids.begin(), ids.end()};
    }

    std::vector<xcb_window_t> rootChildren() {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
        std::vector<xcb_window_t> ids;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            ids.assign(children, children + xcb_query_tree_children_length(tree));
        }
        std::free(tree);
        return ids;
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    Atoms atoms_;
    bool clientListUsed_ = false;
};

PlatformWindows*& installed() {
    static PlatformWindows* current = nullptr;
    return current;
}

} // namespace

PlatformWindows& platformWindows() {
    static XcbWindows x11;
    PlatformWindows* current = installed();
    return current ? *current : x11;
}

PlatformWindows* setPlatformWindows(PlatformWindows* replacement) {
    PlatformWindows* previous = installed();
    installed() = replacement;
    return previous;
}

// The returned pointer points into `windows` and is valid only while that list lives unmodified;
// the earliest window matching either part wins.
const WindowEntry* findWindowByClass(const QList<WindowEntry>& windows, const QString& windowClass) {
    for (const WindowEntry& w : windows)
        if (w.className.compare(windowClass, Qt::CaseInsensitive) == 0 ||
            w.instanceName.compare(windowClass, Qt::CaseInsensitive) == 0)
            return &w;
    return nullptr;
}

QList<WindowEntry> windowsOfProcess(const QList<WindowEntry>& windows, quint32 pid, bool taskbarOnly) {
    QList<WindowEntry> result;
    for (const WindowEntry& w : windows)
        if (w.pid == pid && pid != 0 && (!taskbarOnly || w.onTaskbar))
            result.append(w);
    return result;
}
