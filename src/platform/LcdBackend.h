#pragma once
// The keyboard display: a monochrome 160x43 display with four soft buttons under it, reached
// through the display manager that owns the keyboard. On Linux that manager is g15daemon, which
// takes whole frames over a loopback socket and tells its foreground client the keys held; tests
// install a fake.
#include <QByteArray>
#include <QObject>
#include <QTcpSocket>

#include <functional>
#include <memory>

class LcdBackend {
public:
    static constexpr int Width = 160;
    static constexpr int Height = 43;
    static constexpr int FrameBytes = Width * Height; // one byte a pixel, row by row

    virtual ~LcdBackend() = default;

    // Connects to the display manager as `appName` and opens the first display. False when no
    // manager or no display answers; the backend is then closed.
    virtual bool open(const QByteArray& appName) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Shows one frame of FrameBytes bytes; a non-zero byte lights its pixel. `priority` is the
    // caller's urgency (managers without priorities ignore it).
    virtual void sendFrame(const QByteArray& pixels, quint32 priority) = 0;
    // Asks to show this program's page in front (or to give the front back); 0 when done.
    virtual int setForeground(bool front) = 0;

    // Called with the soft buttons held whenever they change: 1, 2, 4 and 8 for the four buttons
    // from left to right, or-ed; 0 when all are released. Called on the thread that owns the
    // backend, or on one of its own: receivers pass the call on to their thread themselves.
    std::function<void(quint32 buttons)> onSoftButtons;
};

// The backend for this machine (g15daemon's), or what a test installed.
std::unique_ptr<LcdBackend> createLcdBackend();
// True when the display manager's process runs (under any user: the daemon usually runs as root).
bool lcdManagerRunning();

// Test seam: replaces the creation and the manager check while set; returns the seam it replaced.
// An empty function falls back to the real one.
struct LcdBackendSeam {
    std::function<std::unique_ptr<LcdBackend>()> create;
    std::function<bool()> managerRunning;
};
LcdBackendSeam setLcdBackendSeam(LcdBackendSeam seam);

// g15daemon's client side. The daemon listens on 127.0.0.1:15550, greets each connection with
// "G15 daemon HELLO", takes the screen format ("GBUF": one byte a pixel) and then whole frames
// of 6,880 bytes. While the client's screen is in front it sends the key state as 32-bit
// little-endian words; the soft keys L2 to L5 are the four buttons (L1 is the daemon's own key
// for switching screens).
class G15DaemonBackend : public QObject, public LcdBackend {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 15550;
    // The daemon's key bits of the soft keys under the display.
    static constexpr quint32 KeyL1 = 1u << 22;
    static constexpr quint32 KeyL2 = 1u << 23;
    static constexpr quint32 KeyL3 = 1u << 24;
    static constexpr quint32 KeyL4 = 1u << 25;
    static constexpr quint32 KeyL5 = 1u << 26;

    // `port` on 127.0.0.1; `timeoutMs` bounds the connection and the greeting.
    explicit G15DaemonBackend(quint16 port = DefaultPort, int timeoutMs = 2000);
    ~G15DaemonBackend() override;

    bool open(const QByteArray& appName) override;
    void close() override;
    bool isOpen() const override;
    void sendFrame(const QByteArray& pixels, quint32 priority) override;
    // The daemon puts a new client's screen in front itself and has no request to ask for it.
    int setForeground(bool front) override;

    // The buttons mask of a daemon key state.
    static quint32 softButtonsOf(quint32 keyState);

private:
    void readKeys();

    quint16 port_;
    int timeoutMs_;
    QTcpSocket socket_;
    bool open_ = false;
    QByteArray pending_; // the start of a key-state word not yet complete
    quint32 lastButtons_ = 0;
};

// True when a process called `name` (its kernel name) runs under any user.
bool anyProcessNamed(const QByteArray& name);
