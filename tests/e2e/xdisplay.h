// A private X server for one test: Xvfb on a display number it chooses itself, with the two
// tools a user's hand and eye stand in for: xdotool clicks and ImageMagick screenshots.
#pragma once

#include <QImage>
#include <QPointF>
#include <QProcess>
#include <QSize>
#include <QString>

class XDisplay {
public:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    // Starts the server with one screen of `size` (and `options` of Xvfb's own, e.g. -wr for a
    // white root) and waits until it takes connections; raises std::runtime_error with the
    // server's own words when it does not come up.
    explicit XDisplay(QSize size = QSize(kWidth, kHeight), const QStringList& options = {});
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N", for DISPLAY.
    const QString& name() const { return m_name; }
    // The whole screen as the user sees it.
    QImage screenshot() const;
    // Moves the pointer to a screen point and clicks the first button there.
    void click(QPointF at) const;
    // Gives the window with this exact title a new size, as a window manager would.
    void resizeWindow(const QString& title, QSize size) const;

private:
    // Runs an X client on this display to its end and returns its standard output.
    QByteArray runClient(const QString& program, const QStringList& arguments) const;

    QProcess m_server;
    QString m_name;
};
