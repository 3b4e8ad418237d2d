// The least a Qt program can hold and spend to show a full-screen picture that changes once a
// second: a bare window of the screen's size with a raster backing store, painted black once and
// then repainting one label with the time every second, only where the label is. xserver_bench
// runs it beside the real program, on an X server of its own of the same size, so the two are
// measured alike.
//   baseline_window            (DISPLAY: an X server)
#include <QBackingStore>
#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

class BareWindow final : public QWindow {
public:
    BareWindow() : m_store(this) {
        setSurfaceType(QSurface::RasterSurface);
        setFlags(Qt::Window | Qt::FramelessWindowHint);
        m_font.setPixelSize(48);
        m_font.setBold(true);
        m_timer.setInterval(1000);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { paint(m_label); });
        m_timer.start();
    }

protected:
    void exposeEvent(QExposeEvent*) override {
        if (isExposed())
            paint(QRect(QPoint(), size()));
    }
    void resizeEvent(QResizeEvent*) override { m_store.resize(size()); }

private:
    void paint(const QRect& area) {
        if (!isExposed())
            return;
        m_store.beginPaint(area);
        {
            QPainter p(m_store.paintDevice());
            p.fillRect(area, Qt::black);
            p.setFont(m_font);
            p.setPen(Qt::white);
            p.drawText(m_label, Qt::AlignCenter,
                       QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        }
        m_store.endPaint();
        m_store.flush(area);
    }

    QBackingStore m_store;
    QFont m_font;
    QTimer m_timer;
    const QRect m_label{100, 100, 300, 80};
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    BareWindow window;
    window.setGeometry(window.screen()->geometry());
    window.showFullScreen();
    return app.exec();
}
