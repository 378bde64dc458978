// Draws the e-map's icon pictures into a folder (the build puts them into
// <program folder>/eMap/ICONS): the two state pictures of each icon type,
// the small-icon strips, the label background and the error mark, with the
// names and sizes the file store reads.
//
//   zem_emap_icons <folder>
#include "client/emap/EMapFiles.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kIcon = 48;

QColor Body(int state)
{
    return state ? QColor(214, 48, 49) : QColor(70, 130, 180);
}

// Draws one icon type into a square of side s at the painter's origin.
void DrawIcon(QPainter& p, int type, int state, int s)
{
    const QColor body = Body(state);
    const QColor dark = body.darker(160);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(dark, std::max(1, s / 24)));
    p.setBrush(body);
    const qreal c = s / 2.0;
    if (type >= 0 && type <= 7) {
        // A camera looking up, turned towards its direction: up, up-left,
        // left, down-left, down, down-right, right, up-right.
        static constexpr qreal kAngle[8] = {0, -45, -90, -135, 180, 135, 90, 45};
        p.save();
        p.translate(c, c);
        p.rotate(kAngle[type]);
        p.drawRoundedRect(QRectF(-s * 0.18, -s * 0.05, s * 0.36, s * 0.42), s * 0.05, s * 0.05);
        QPainterPath lens;
        lens.moveTo(-s * 0.12, -s * 0.05);
        lens.lineTo(-s * 0.3, -s * 0.42);
        lens.lineTo(s * 0.3, -s * 0.42);
        lens.lineTo(s * 0.12, -s * 0.05);
        lens.closeSubpath();
        p.setBrush(body.lighter(130));
        p.drawPath(lens);
        p.restore();
        return;
    }
    switch (type) {
    case 8: // dome
        p.drawChord(QRectF(s * 0.12, s * 0.2, s * 0.76, s * 0.76), 0, 180 * 16);
        p.drawRect(QRectF(s * 0.08, s * 0.52, s * 0.84, s * 0.1));
        p.setBrush(dark);
        p.drawEllipse(QPointF(c, s * 0.45), s * 0.08, s * 0.08);
        break;
    case 9: { // sound
        QPainterPath speaker;
        speaker.moveTo(s * 0.15, s * 0.38);
        speaker.lineTo(s * 0.35, s * 0.38);
        speaker.lineTo(s * 0.58, s * 0.18);
        speaker.lineTo(s * 0.58, s * 0.82);
        speaker.lineTo(s * 0.35, s * 0.62);
        speaker.lineTo(s * 0.15, s * 0.62);
        speaker.closeSubpath();
        p.drawPath(speaker);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(s * 0.5, s * 0.3, s * 0.3, s * 0.4), -60 * 16, 120 * 16);
        break;
    }
    case 10: // input
        p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
        p.setBrush(dark);
        p.drawEllipse(QPointF(c, c), s * 0.12, s * 0.12);
        break;
    case 11:
    case 12: { // output, pointing left or right
        p.drawRect(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5));
        QPainterPath arrow;
        const qreal dir = type == 11 ? -1 : 1;
        arrow.moveTo(c + dir * s * 0.25, s * 0.35);
        arrow.lineTo(c + dir * s * 0.45, c);
        arrow.lineTo(c + dir * s * 0.25, s * 0.65);
        arrow.closeSubpath();
        p.setBrush(dark);
        p.drawPath(arrow);
        break;
    }
    case 13: { // link to another plan: a folded map
        QPainterPath map;
        map.moveTo(s * 0.1, s * 0.25);
        map.lineTo(s * 0.37, s * 0.15);
        map.lineTo(s * 0.63, s * 0.25);
        map.lineTo(s * 0.9, s * 0.15);
        map.lineTo(s * 0.9, s * 0.75);
        map.lineTo(s * 0.63, s * 0.85);
        map.lineTo(s * 0.37, s * 0.75);
        map.lineTo(s * 0.1, s * 0.85);
        map.closeSubpath();
        p.drawPath(map);
        p.drawLine(QPointF(s * 0.37, s * 0.15), QPointF(s * 0.37, s * 0.75));
        p.drawLine(QPointF(s * 0.63, s * 0.25), QPointF(s * 0.63, s * 0.85));
        break;
    }
    default: // unknown
        p.setBrush(QColor(150, 150, 150));
        p.setPen(QPen(QColor(90, 90, 90), std::max(1, s / 24)));
        p.drawRoundedRect(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), s * 0.08, s * 0.08);
        break;
    }
}

bool Save(const QImage& image, const QString& folder, const std::string& name)
{
    const QString path = folder + "/" + QString::fromStdString(name);
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "zem_emap_icons: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

QImage Blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zem_emap_icons <folder>\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = true;
    for (int state = 0; state < 2; ++state) {
        for (int type = 0; type <= 14; ++type) {
            if (type == 14 && state == 1)
                continue; // one picture for unknown types
            QImage icon = Blank(kIcon, kIcon);
            QPainter p(&icon);
            DrawIcon(p, type, state, kIcon);
            p.end();
            std::string name;
            EMAP::CEMapFiles::IconFileName(name, type, state);
            ok = Save(icon, folder, name) && ok;
        }
        // The strip: cells 0..13 the small icons, cell 14 the overlay mark.
        QImage strip = Blank(15 * EMAP::CEMapFiles::kSmallIconSize, EMAP::CEMapFiles::kSmallIconSize);
        QPainter p(&strip);
        for (int type = 0; type < 14; ++type) {
            p.save();
            p.translate(type * 16, 0);
            DrawIcon(p, type, state, 16);
            p.restore();
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(214, 48, 49));
        p.drawEllipse(QRectF(14 * 16 + 9, 9, 6, 6));
        p.end();
        std::string name;
        EMAP::CEMapFiles::IconFileName(name, -1, state);
        ok = Save(strip, folder, name) && ok;
    }
    // The label under an alarmed icon holds two lines: the name from 7 and
    // the status text from 22 pixels down, 5 pixels in from the sides.
    QImage label = Blank(120, 40);
    {
        QPainter p(&label);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(255, 255, 225, 230));
        p.drawRoundedRect(QRectF(0.5, 0.5, 119, 39), 4, 4);
    }
    ok = Save(label, folder, "B_LABEL.png") && ok;
    QImage mark = Blank(16, 16);
    {
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(214, 48, 49));
        p.drawEllipse(QRectF(0, 0, 16, 16));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 2, 7));
        p.drawRect(QRectF(7, 11, 2, 2));
    }
    ok = Save(mark, folder, "B_ERROR.png") && ok;
    return ok ? 0 : 1;
}
