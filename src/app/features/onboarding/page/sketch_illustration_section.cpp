/*
 * Reads a line drawing from a JSON asset and draws it progressively, as if by a pen. The
 * constructor loads the strokes and their summed length, the first showing starts m_drawing, and
 * its values trigger repaints. Each paint turns the current value into a length of line and spends
 * it on the strokes in order.
 */
#include "features/onboarding/page/sketch_illustration_section.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QPainter>

#include <algorithm>

namespace {

// The drawing's length when the asset does not give one.
constexpr std::chrono::milliseconds kDefaultDuration{2400};

}  // namespace

// Loading belongs here: the asset's duration counts only for a run not yet started, and showEvent
// needs m_triggered.
SketchIllustrationSection::SketchIllustrationSection(Clock& clock, const QString& asset, QWidget* parent)
    : QWidget(parent), m_drawing(clock, kDefaultDuration, [this](double) { update(); }) {
    setObjectName(QStringLiteral("sketchIllustrationSection"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    load(asset);
}

void SketchIllustrationSection::load(const QString& asset) {
    QFile file(asset);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject artboard = root.value(QStringLiteral("artboard")).toObject();
    m_artboard = QSizeF(artboard.value(QStringLiteral("width")).toDouble(),
                        artboard.value(QStringLiteral("height")).toDouble());
    // Unreadable JSON ends here too, as it yields an empty object and so a size of 0 by 0. Strokes
    // thus exist only with a real artboard, by whose sides paintEvent divides.
    if (m_artboard.isEmpty()) {
        return;
    }
    for (const QJsonValue& value : root.value(QStringLiteral("strokes")).toArray()) {
        const QJsonObject object = value.toObject();
        Stroke stroke;
        stroke.color = QColor(object.value(QStringLiteral("color")).toString());
        stroke.width = object.value(QStringLiteral("width")).toDouble(1);
        for (const QJsonValue& point : object.value(QStringLiteral("points")).toArray()) {
            stroke.points << QPointF(point.toArray().at(0).toDouble(), point.toArray().at(1).toDouble());
        }
        // A single point has no segment to draw, and paintEvent relies on a first point.
        if (stroke.points.size() < 2) {
            continue;
        }
        for (int i = 1; i < stroke.points.size(); ++i) {
            stroke.length += QLineF(stroke.points[i - 1], stroke.points[i]).length();
        }
        m_totalLength += stroke.length;
        m_strokes.append(stroke);
    }
    for (const QJsonValue& value : root.value(QStringLiteral("stateMachines")).toArray()) {
        const QJsonObject machine = value.toObject();
        if (machine.value(QStringLiteral("name")).toString() != QLatin1String(kStateMachine)) {
            continue;
        }
        for (const QJsonValue& input : machine.value(QStringLiteral("inputs")).toArray()) {
            if (input.toObject().value(QStringLiteral("name")).toString() == QLatin1String(kTrigger)) {
                m_triggered = true;
            }
        }
        const int duration = machine.value(QStringLiteral("durationMs")).toInt();
        // A missing duration reads as 0 and keeps the default.
        if (duration > 0) {
            m_drawing.setDuration(std::chrono::milliseconds(duration));
        }
    }
}

void SketchIllustrationSection::showEvent(QShowEvent* event) {
    // The target is tested, not the value, so hiding and showing again during the run does not
    // restart it.
    QWidget::showEvent(event);
    // Once: a later showing keeps the finished drawing.
    if (m_triggered && m_drawing.target() == 0) {
        m_drawing.animateTo(1);
    }
}

void SketchIllustrationSection::paintEvent(QPaintEvent*) {
    if (m_strokes.isEmpty() || m_drawing.value() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaled to the height, unless that would cut the drawing's sides.
    const double scale = std::min(height() / m_artboard.height(), width() / m_artboard.width());
    painter.translate((width() - m_artboard.width() * scale) / 2, height() - m_artboard.height() * scale);
    painter.scale(scale, scale);
    // With strokes of 60 and 40 and a value of 0.75, 75 is left: the first is drawn whole, the
    // second for 15.
    double left = m_totalLength * m_drawing.value();
    for (const Stroke& stroke : m_strokes) {
        if (left <= 0) {
            break;
        }
        painter.setPen(QPen(stroke.color, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF drawn{stroke.points.first()};
        for (int i = 1; i < stroke.points.size() && left > 0; ++i) {
            const QLineF segment(stroke.points[i - 1], stroke.points[i]);
            // A segment of length 0 takes the first branch, so the division never meets it.
            drawn << (segment.length() <= left ? segment.p2() : segment.pointAt(left / segment.length()));
            left -= segment.length();
        }
        painter.drawPolyline(drawn);
    }
}
