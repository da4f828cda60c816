/*
 * Turns a logo's asset path into a letter on a coloured plate. The path is first reduced to a logo
 * name, which is looked up in a fixed table; a name that is not there gets a mark computed from
 * its text. Painting asks for the mark on each call, so the table is the only thing kept between
 * calls.
 */
#include "shared/widgets/provider_logo_mark.h"

#include "data/services/logo/logo_fuzzy_matcher_service.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace ProviderLogoMark {

namespace {

// The table is built on the first call and then shared. Its keys have to match the names that
// logoNameOf returns exactly, or the lookup falls through to the computed mark. The colours are
// plain RGB values, which QColor makes opaque.
const QHash<QString, Mark>& marks() {
    static const QHash<QString, Mark> table = {
        {QStringLiteral("alibaba"), {QStringLiteral("A"), QColor(0xFF6A00)}},
        {QStringLiteral("anthropic"), {QStringLiteral("A"), QColor(0xC96442)}},
        {QStringLiteral("anyscale"), {QStringLiteral("A"), QColor(0x2C5BE0)}},
        {QStringLiteral("aws"), {QStringLiteral("A"), QColor(0xF29100)}},
        {QStringLiteral("baidu"), {QStringLiteral("B"), QColor(0x2932E1)}},
        {QStringLiteral("bytedance"), {QStringLiteral("B"), QColor(0x325AB4)}},
        {QStringLiteral("cohere"), {QStringLiteral("C"), QColor(0x39594D)}},
        {QStringLiteral("databricks"), {QStringLiteral("D"), QColor(0xE8412C)}},
        {QStringLiteral("deepinfra"), {QStringLiteral("D"), QColor(0x5147E5)}},
        {QStringLiteral("deepseek"), {QStringLiteral("D"), QColor(0x4D6BFE)}},
        {QStringLiteral("default"), {QStringLiteral("?"), QColor(0x6B7280)}},
        {QStringLiteral("fireworks"), {QStringLiteral("F"), QColor(0x6720FF)}},
        {QStringLiteral("google"), {QStringLiteral("G"), QColor(0x3B7CEA)}},
        {QStringLiteral("groq"), {QStringLiteral("G"), QColor(0xF05537)}},
        {QStringLiteral("huggingface"), {QStringLiteral("H"), QColor(0xE5A50A)}},
        {QStringLiteral("meta-llama"), {QStringLiteral("M"), QColor(0x0866FF)}},
        {QStringLiteral("microsoft"), {QStringLiteral("M"), QColor(0x00A4EF)}},
        {QStringLiteral("minimax"), {QStringLiteral("M"), QColor(0xE2167E)}},
        {QStringLiteral("mistralai"), {QStringLiteral("M"), QColor(0xFA520F)}},
        {QStringLiteral("moonshot"), {QStringLiteral("K"), QColor(0x1E1E2E)}},
        {QStringLiteral("nvidia"), {QStringLiteral("N"), QColor(0x76B900)}},
        {QStringLiteral("openai"), {QStringLiteral("O"), QColor(0x10A37F)}},
        {QStringLiteral("perplexity"), {QStringLiteral("P"), QColor(0x1F8A8A)}},
        {QStringLiteral("replicate"), {QStringLiteral("R"), QColor(0x3D3D3D)}},
        {QStringLiteral("sambanova"), {QStringLiteral("S"), QColor(0xEE7624)}},
        {QStringLiteral("stability"), {QStringLiteral("S"), QColor(0x8B5CF6)}},
        {QStringLiteral("tencent"), {QStringLiteral("T"), QColor(0x0052D9)}},
        {QStringLiteral("together"), {QStringLiteral("T"), QColor(0x0F6FFF)}},
        {QStringLiteral("x-ai"), {QStringLiteral("X"), QColor(0x2B2B2B)}},
        {QStringLiteral("yi"), {QStringLiteral("Yi"), QColor(0x00A870)}},
        {QStringLiteral("zhipu"), {QStringLiteral("Z"), QColor(0x3859FF)}},
    };
    return table;
}

}  // namespace

Mark markFor(const QString& assetPath) {
    const QString name = LogoFuzzyMatcherService::logoNameOf(assetPath);
    const auto known = marks().constFind(name);
    if (known != marks().constEnd()) {
        return *known;
    }
    const QString initial = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    // Only the hue depends on the name: a hash of 1000 gives 1000 % 360 = 280. Saturation and
    // value are fixed, and two names may share a hue.
    return {initial, QColor::fromHsv(int(qHash(name) % 360), 150, 190)};
}

void paint(QPainter& painter, const QString& assetPath, const QRectF& box, qreal radius) {
    const Mark mark = markFor(assetPath);
    // The render hint, font and pen set below are undone by the restore at the end, so the
    // caller's painter comes back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, mark.color);
    QFont font = painter.font();
    font.setBold(true);
    // A monogram of two letters gets a smaller font so that it fits the width: in a box 16 high
    // one letter is 10 pixels and "Yi" is 8. The lower bound of 1 is for tiny boxes, as a font
    // takes no pixel size of zero.
    font.setPixelSize(std::max(1, int(box.height() * (mark.monogram.size() > 1 ? 0.5 : 0.66))));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, mark.monogram);
    painter.restore();
}

}  // namespace ProviderLogoMark
