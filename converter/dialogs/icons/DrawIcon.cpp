// Draws the program icon files ravelin-<size>.png into the current folder:
// a Video CD with a play badge.
#include <QConicalGradient>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr qreal kCanvas = 256.0;

void DrawDisc(QPainter& p) {
    const QPointF centre(116, 116);
    const qreal radius = 108;
    QConicalGradient sheen(centre, 45);
    sheen.setColorAt(0.00, QColor(236, 240, 245));
    sheen.setColorAt(0.12, QColor(200, 230, 250));
    sheen.setColorAt(0.25, QColor(250, 250, 252));
    sheen.setColorAt(0.37, QColor(246, 214, 236));
    sheen.setColorAt(0.50, QColor(214, 220, 230));
    sheen.setColorAt(0.62, QColor(214, 246, 220));
    sheen.setColorAt(0.75, QColor(250, 250, 252));
    sheen.setColorAt(0.87, QColor(252, 236, 200));
    sheen.setColorAt(1.00, QColor(236, 240, 245));
    p.setPen(QPen(QColor(96, 104, 118), 6));
    p.setBrush(sheen);
    p.drawEllipse(centre, radius, radius);
    // The clear ring around the hole.
    p.setPen(QPen(QColor(150, 158, 170), 3));
    p.setBrush(QColor(226, 230, 236));
    p.drawEllipse(centre, 38, 38);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(centre, 15, 15);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(120, 128, 140), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 15, 15);
}

void DrawBadge(QPainter& p) {
    const QRectF badge(132, 132, 118, 118);
    QLinearGradient blue(badge.topLeft(), badge.bottomRight());
    blue.setColorAt(0.0, QColor(52, 140, 240));
    blue.setColorAt(1.0, QColor(14, 64, 150));
    p.setPen(QPen(QColor(255, 255, 255), 6));
    p.setBrush(blue);
    p.drawRoundedRect(badge, 26, 26);
    QPainterPath play;
    play.moveTo(172, 160);
    play.lineTo(224, 191);
    play.lineTo(172, 222);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(play);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    for (int size : kSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / kCanvas, size / kCanvas);
        DrawDisc(p);
        DrawBadge(p);
        p.end();
        QString name = QStringLiteral("ravelin-%1.png").arg(size);
        if (!image.save(name)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
