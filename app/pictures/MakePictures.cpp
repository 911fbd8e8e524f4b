// Draws the tool-button pictures, their greyed copies, the logo and the
// desktop icon, and writes them as PNG files into the folder given. The PNGs
// are kept in the repository; run this again only to change the artwork:
//   cmake --build <build> --target tolvik_make_pictures
//   <build>/app/tolvik_make_pictures app/pictures
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

using TDraw = std::function<void(QPainter&)>;

QImage Draw(int width, int height, const TDraw& draw, qreal scale = 1.0) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    draw(p);
    return image;
}

// The disabled look: grey levels lightened towards the button face.
QImage Greyed(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 3 / 4);
        }
    }
    return image;
}

void OpenFolder(QPainter& p) { // 14 x 14
    p.setPen(QPen(QColor(120, 80, 0), 1));
    p.setBrush(QColor(230, 180, 40));
    p.drawPolygon(
        QPolygonF({{0.5, 2.5}, {5.5, 2.5}, {6.5, 4}, {11.5, 4}, {11.5, 12.5}, {0.5, 12.5}}));
    p.setBrush(QColor(255, 220, 90));
    p.drawPolygon(QPolygonF({{2.5, 6.5}, {13.5, 6.5}, {11.5, 12.5}, {0.5, 12.5}}));
}

void Sheet(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 10, 13));
    p.setPen(QPen(QColor(70, 110, 200), 1));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(3.5, 4.5 + 2.5 * i), QPointF(9.5 - (i == 3 ? 3 : 0), 4.5 + 2.5 * i));
}

void HandWriting(QPainter& p) { // a hand writing on a sheet
    Sheet(p);
    p.setPen(QPen(QColor(150, 100, 60), 1));
    p.setBrush(QColor(245, 200, 160)); // the hand
    p.drawEllipse(QRectF(9, 9, 6.5, 6));
    p.setPen(QPen(QColor(20, 20, 120), 1.6)); // the pen it holds
    p.drawLine(QPointF(8, 11.5), QPointF(14.5, 3));
    p.setPen(QPen(Qt::black, 1));
    p.drawPoint(QPointF(7.6, 12));
}

void HandPencil(QPainter& p) { // a hand with a pencil
    p.setPen(QPen(QColor(150, 100, 60), 1));
    p.setBrush(QColor(245, 200, 160));
    p.drawEllipse(QRectF(1, 9, 7, 6));
    p.save();
    p.translate(8, 8);
    p.rotate(-45);
    p.setPen(QPen(QColor(80, 60, 0), 0.8));
    p.setBrush(QColor(250, 200, 30));
    p.drawRect(QRectF(-2, -2, 9, 4)); // the pencil's body
    p.setBrush(QColor(240, 120, 140));
    p.drawRect(QRectF(7, -2, 2, 4)); // the eraser
    p.setBrush(QColor(235, 210, 170));
    p.drawPolygon(QPolygonF({{-2, -2}, {-6, 0}, {-2, 2}})); // the point
    p.restore();
}

void LightBulb(QPainter& p) { // a lit light bulb
    p.setPen(QPen(QColor(255, 200, 0), 1));
    p.drawLine(QPointF(8, 0.5), QPointF(8, 1.5));
    p.drawLine(QPointF(1, 6), QPointF(2.2, 6));
    p.drawLine(QPointF(13.8, 6), QPointF(15, 6));
    p.drawLine(QPointF(2.5, 1.5), QPointF(3.5, 2.5));
    p.drawLine(QPointF(13.5, 1.5), QPointF(12.5, 2.5));
    p.setPen(QPen(QColor(170, 120, 0), 1));
    p.setBrush(QColor(255, 240, 80));
    p.drawEllipse(QRectF(4, 2.5, 8, 8));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(6, 10.5, 4, 3));
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawLine(QPointF(6, 12), QPointF(10, 12));
    p.drawLine(QPointF(7, 14.5), QPointF(9, 14.5));
}

void BookQuestion(QPainter& p) { // an open book with a question mark
    p.setPen(QPen(QColor(40, 60, 120), 1));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{0.5, 3.5}, {7.5, 4.5}, {7.5, 14.5}, {0.5, 13.5}}));
    p.drawPolygon(QPolygonF({{15.5, 3.5}, {8.5, 4.5}, {8.5, 14.5}, {15.5, 13.5}}));
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(200, 0, 0));
    p.drawText(QRectF(8, 3, 8, 11), Qt::AlignCenter, QStringLiteral("?"));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(2, 7 + 2.2 * i), QPointF(6, 7.5 + 2.2 * i));
}

void ListArrow(QPainter& p) { // a list with an arrow pointing right
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 1.5, 9, 13));
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(2.5, 4.5 + 2.5 * i), QPointF(7.5, 4.5 + 2.5 * i));
    p.setPen(QPen(QColor(0, 120, 0), 1));
    p.setBrush(QColor(40, 180, 40));
    p.drawPolygon(
        QPolygonF({{6, 6.5}, {11, 6.5}, {11, 4}, {15.5, 8}, {11, 12}, {11, 9.5}, {6, 9.5}}));
}

// A 40-pin DIP chip with a programming plug, on a blue tile.
void Logo(QPainter& p) { // 100 x 100
    QLinearGradient tile(0, 0, 100, 100);
    tile.setColorAt(0, QColor(40, 90, 200));
    tile.setColorAt(1, QColor(10, 40, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 14, 14);
    p.setBrush(QColor(200, 200, 210));
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(20, 22 + 7 * i, 8, 3));
        p.drawRect(QRectF(72, 22 + 7 * i, 8, 3));
    }
    p.setBrush(QColor(35, 35, 40));
    p.drawRoundedRect(QRectF(27, 16, 46, 64), 3, 3);
    p.setBrush(QColor(70, 70, 80));
    p.drawEllipse(QRectF(45, 12, 10, 8)); // the notch
    p.setBrush(QColor(35, 35, 40));
    p.drawRect(QRectF(44, 10, 12, 6));
    QFont font;
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 210, 40));
    p.drawText(QRectF(27, 26, 46, 28), Qt::AlignCenter, QStringLiteral("T"));
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(QColor(220, 220, 230));
    p.drawText(QRectF(27, 52, 46, 14), Qt::AlignCenter, QStringLiteral("877A"));
    // The ICSP plug: five lines leaving the chip's foot.
    p.setPen(QPen(QColor(255, 210, 40), 2));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(38 + 6 * i, 80), QPointF(38 + 6 * i, 86));
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 88, 100, 12), Qt::AlignCenter, QStringLiteral("TOLVIK"));
}

bool Save(const QImage& image, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    struct TPicture {
        const char* Name;
        TDraw Drawing;
    };
    const TPicture buttons[] = {{"program", HandWriting},
                                {"erase", HandPencil},
                                {"reset", LightBulb},
                                {"about", BookQuestion},
                                {"exit", ListArrow}};
    // Each tool-button picture at its own size and drawn again at twice
    // that (name@2x.png) for screens scaled by two: sharp at both.
    bool ok = true;
    for (const int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
        ok = Save(Draw(14 * scale, 14 * scale, OpenFolder, scale), folder,
                  QStringLiteral("open") + suffix) &&
             ok;
        for (const TPicture& b : buttons) {
            const QImage image = Draw(16 * scale, 16 * scale, b.Drawing, scale);
            ok = Save(image, folder, QString::fromLatin1(b.Name) + suffix) && ok;
            ok = Save(Greyed(image), folder,
                      QString::fromLatin1(b.Name) + QStringLiteral("-grey") + suffix) &&
                 ok;
        }
    }
    ok = Save(Draw(100, 100, Logo), folder, QStringLiteral("logo.png")) && ok;
    ok = Save(Draw(128, 128, Logo, 1.28), folder, QStringLiteral("tolvik.png")) && ok;
    return ok ? 0 : 1;
}
