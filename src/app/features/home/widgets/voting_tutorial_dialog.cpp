#include "features/home/widgets/voting_tutorial_dialog.h"

#include "l10n/app_localizations.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTutorialMargin = 24;
constexpr int kTutorialWindowInset = 16;
constexpr int kTutorialIconSize = 48;
constexpr int kTutorialChoiceIconSize = 16;

enum class VotingIconKind { swords, tie, bothBad };

// The tutorial's three pictures, drawn as paths so they take any size and colour.
class VotingIcon : public QWidget {
public:
    // The widget is fixed to a square, which lets paintEvent use the width alone as the scale of
    // both axes.
    VotingIcon(VotingIconKind kind, int size, QWidget* parent) : QWidget(parent), m_kind(kind) {
        setFixedSize(size, size);
    }

    void setColor(const QColor& color) {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pictures are drawn in fractions of this side, so one drawing serves both icon sizes:
        // the swords' stroke of 0.08 is 3.84 px wide at 48 px and 1.28 px at 16 px.
        const double s = width();
        switch (m_kind) {
            case VotingIconKind::swords:
                paintSwords(painter, s);
                break;
            case VotingIconKind::tie:
                paintTie(painter, s);
                break;
            case VotingIconKind::bothBad:
                paintBothBad(painter, s);
                break;
        }
    }

private:
    void paintSwords(QPainter& painter, double s) const {
        QPen blade(m_color, s * 0.08, Qt::SolidLine, Qt::RoundCap);
        for (const bool mirrored : {false, true}) {
            painter.save();
            // The second sword is the first one mirrored. Moving the origin to the right edge and
            // flipping the x axis maps x to s - x, so the blade's tip at 0.14 s lands at 0.86 s.
            // The save and restore around each pass keep the flip out of later drawing.
            if (mirrored) {
                painter.translate(s, 0);
                painter.scale(-1, 1);
            }
            painter.setPen(blade);
            painter.drawLine(QPointF(s * 0.14, s * 0.14), QPointF(s * 0.72, s * 0.72));
            // Cross-guard, grip and pommel near the lower end.
            painter.drawLine(QPointF(s * 0.58, s * 0.80), QPointF(s * 0.80, s * 0.58));
            painter.drawLine(QPointF(s * 0.72, s * 0.72), QPointF(s * 0.84, s * 0.84));
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_color);
            painter.drawEllipse(QPointF(s * 0.87, s * 0.87), s * 0.06, s * 0.06);
            painter.restore();
        }
    }

    void paintTie(QPainter& painter, double s) const {
        painter.setPen(QPen(m_color, s * 0.09));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the ellipse's outline, so the ring reaches 0.045 s beyond this
        // rectangle. The margin of 0.08 s leaves 0.035 s free at the widget's edge, and the ring
        // is not cut off.
        painter.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
        painter.setPen(QPen(m_color, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(s * 0.32, s * 0.40), QPointF(s * 0.68, s * 0.40));
        painter.drawLine(QPointF(s * 0.32, s * 0.60), QPointF(s * 0.68, s * 0.60));
    }

    void paintBothBad(QPainter& painter, double s) const {
        // A thumb pointing down: the cuff, the closed hand and the thumb below it.
        QPainterPath hand;
        hand.addRoundedRect(QRectF(s * 0.08, s * 0.08, s * 0.2, s * 0.5), s * 0.04, s * 0.04);
        hand.addRoundedRect(QRectF(s * 0.34, s * 0.08, s * 0.58, s * 0.5), s * 0.12, s * 0.12);
        hand.addRoundedRect(QRectF(s * 0.44, s * 0.42, s * 0.2, s * 0.5), s * 0.1, s * 0.1);
        // The thumb starts at 0.42 s while the hand reaches down to 0.58 s, so the two overlap.
        // The default odd-even rule would leave a hole there; the winding rule fills it, and
        // simplified() then merges the parts into one outline.
        hand.setFillRule(Qt::WindingFill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawPath(hand.simplified());
    }

    VotingIconKind m_kind;
    QColor m_color = Qt::white;
};

// A rounded plate with an optional border, behind the picture's parts.
class VotingPlate : public QWidget {
public:
    using QWidget::QWidget;

    void setColors(const QColor& fill, const QColor& border, double radius) {
        m_fill = fill;
        m_border = border;
        m_radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An invalid colour, such as a default-made QColor, means a plate without a border.
        painter.setPen(m_border.isValid() ? QPen(m_border, 1) : QPen(Qt::NoPen));
        painter.setBrush(m_fill);
        // Half a pixel is taken off each side because the 1 px pen is centred on the outline; on
        // the widget's very edge its outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QColor m_fill;
    QColor m_border;
    double m_radius = 8;
};

}  // namespace

VotingTutorialDialog::VotingTutorialDialog(QWidget* parent)
    : ZunoModalDialog(parent), m_card(new QWidget(this)) {
    setObjectName(QStringLiteral("votingTutorialDialog"));
    m_card->setObjectName(QStringLiteral("dialogCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_card, 0, Qt::AlignCenter);
    buildTexts();
    applyTheme();
}

QCoro::Task<> VotingTutorialDialog::open(QWidget* context) {
    auto* dialog = new VotingTutorialDialog(context);
    dialog->hide();
    co_await Dialogs::show(context, dialog);
}

void VotingTutorialDialog::buildTexts() {
    // The texts come from the parent's localization scope and are read once, while the card is
    // built. applyTheme renews fonts and colours but not these strings.
    const AppLocalizations& texts = AppLocalizations::of(parentWidget());
    setWindowTitle(texts.howVotingWorks());
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(kTutorialMargin, kTutorialMargin, kTutorialMargin, kTutorialMargin);
    column->setSpacing(16);

    auto* swords = new VotingIcon(VotingIconKind::swords, kTutorialIconSize, m_card);
    swords->setObjectName(QStringLiteral("votingTutorialIcon"));
    column->addWidget(swords, 0, Qt::AlignHCenter);

    m_title = new QLabel(texts.howVotingWorks(), m_card);
    // Plain text keeps QLabel from taking a translation for rich text, so a character such as <
    // appears as written.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("votingTutorialTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);

    m_description = new QLabel(texts.votingTutorialDescription(), m_card);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setObjectName(QStringLiteral("votingTutorialDescription"));
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    column->addWidget(m_description);

    // The vote controls as a picture: the bar of four choices, and the two pills below it.
    m_votePanel = new VotingPlate(m_card);
    m_votePanel->setObjectName(QStringLiteral("votingTutorialPicture"));
    auto* panelColumn = new QVBoxLayout(m_votePanel);
    panelColumn->setContentsMargins(12, 12, 12, 12);
    panelColumn->setSpacing(12);
    m_voteBar = new VotingPlate(m_votePanel);
    auto* bar = new QHBoxLayout(m_voteBar);
    bar->setContentsMargins(6, 6, 6, 6);
    bar->setSpacing(6);
    // Wraps a label or an icon in a plate of its own, which becomes its parent, and appends the
    // plate to the bar. Calls therefore go from left to right. A label's box gets stretch 1 and an
    // icon's 0, so the two captions share the spare width while the icon boxes stay narrow.
    const auto addBox = [this, bar](QWidget* inside) {
        auto* box = new VotingPlate(m_voteBar);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(8, 6, 8, 6);
        inside->setParent(box);
        boxLayout->addWidget(inside, 0, Qt::AlignCenter);
        bar->addWidget(box, qobject_cast<QLabel*>(inside) != nullptr ? 1 : 0);
    };
    // Both captions are made before any box, so that the icons can be placed between them: entry 0
    // goes to the left end of the bar and entry 1 to the right end. applyTheme later styles them
    // through the same list.
    for (const QString& caption : {QStringLiteral("A is better"), QStringLiteral("B is better")}) {
        auto* label = new QLabel(caption);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        m_voteBoxes.append(label);
    }
    addBox(m_voteBoxes[0]);
    addBox(new VotingIcon(VotingIconKind::tie, kTutorialChoiceIconSize, nullptr));
    addBox(new VotingIcon(VotingIconKind::bothBad, kTutorialChoiceIconSize, nullptr));
    addBox(m_voteBoxes[1]);
    panelColumn->addWidget(m_voteBar);

    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addStretch();
    // A pill's fill and white text are set here and stay the same under every theme; applyTheme
    // only renews the font of its label, which it reaches through m_pillTexts.
    const auto addPill = [this, pills](VotingIconKind kind, const QString& caption, QRgb fill,
                                       const QString& name) {
        auto* pill = new VotingPlate(m_votePanel);
        pill->setObjectName(name);
        pill->setColors(QColor::fromRgba(fill), QColor(), 14);
        auto* row = new QHBoxLayout(pill);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(6);
        row->addWidget(new VotingIcon(kind, kTutorialChoiceIconSize, pill));
        auto* label = new QLabel(caption, pill);
        label->setTextFormat(Qt::PlainText);
        setLabelTextColor(label, Qt::white);
        m_pillTexts.append(label);
        row->addWidget(label);
        pills->addWidget(pill);
    };
    addPill(VotingIconKind::tie, texts.itsTie(), kTieBlue, QStringLiteral("votingTutorialTie"));
    addPill(VotingIconKind::bothBad, texts.bothAreBad(), kBothBadRed,
            QStringLiteral("votingTutorialBothBad"));
    // Together with the stretch before the pills, this keeps the pair centred in the panel.
    pills->addStretch();
    panelColumn->addLayout(pills);
    column->addWidget(m_votePanel);

    ZunoButton::Options gotIt;
    gotIt.text = texts.gotIt();
    gotIt.height = 48;
    gotIt.onPressed = [this] { finish(QStringLiteral("gotIt")); };
    // This must stay the last part made: applyTheme takes a set m_gotIt as the sign that the
    // labels, the panel and the bar exist too, and uses them without further checks.
    m_gotIt = new ZunoButton(gotIt, m_card);
    m_gotIt->setObjectName(QStringLiteral("votingTutorialGotIt"));
    column->addWidget(m_gotIt);
}

void VotingTutorialDialog::applyTheme() {
    // The kit may ask for the theme while the constructor is still making the parts.
    if (m_gotIt == nullptr) {
        return;
    }
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    // The pictures are no QObject classes of their own, so they are told apart by dynamic_cast.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* icon = dynamic_cast<VotingIcon*>(child)) {
            // The nesting tells where an icon sits. On a pill its grandparent is the panel, in a
            // box of the bar it is the bar, and for the large swords it is the dialog. An extra
            // widget between a pill and its icon would turn that icon from white to the onSurface
            // colour.
            const bool onPill = child->parentWidget()->parentWidget() == m_votePanel;
            icon->setColor(child->objectName() == u"votingTutorialIcon" ? colors.primary
                           : onPill                                     ? QColor(Qt::white)
                                                                        : colors.onSurface);
        }
    }
    m_title->setFont(ZunoContextExtension::font(this, texts.bodyLarge.withSize(20).withWeight(600)));
    setLabelTextColor(m_title, colors.onSurface);
    m_description->setFont(ZunoContextExtension::font(this, texts.bodyMedium));
    setLabelTextColor(m_description, colors.onSurfaceVariant);
    // The header declares the panel and the bar as plain QWidget pointers, since VotingPlate is
    // known only in this file. The static casts hold because buildTexts puts nothing but plates in
    // these two fields.
    static_cast<VotingPlate*>(m_votePanel)
        ->setColors(withOpacity(QColor::fromRgba(kTieBlue), 0.1), QColor(), 12);
    static_cast<VotingPlate*>(m_voteBar)->setColors(colors.surface, colors.outlineVariant, 10);
    // Only direct children are visited, which are the four boxes and the bar's layout; the cast
    // skips the layout. The labels and icons lie one level deeper and are coloured separately.
    for (QObject* child : m_voteBar->children()) {
        if (auto* box = dynamic_cast<VotingPlate*>(child)) {
            box->setColors(Qt::transparent, colors.outlineVariant, 6);
        }
    }
    const QFont small = ZunoContextExtension::font(this, texts.labelMedium.withWeight(600));
    for (QLabel* box : m_voteBoxes) {
        box->setFont(small);
        setLabelTextColor(box, colors.onSurface);
    }
    for (QLabel* pill : m_pillTexts) {
        pill->setFont(small);
    }
    update();
}

void VotingTutorialDialog::resizeEvent(QResizeEvent* event) {
    ZunoModalDialog::resizeEvent(event);
    // Keeps at least 16 px free on both sides: a dialog 300 px wide gets a card of 268 px, and
    // from 432 px on the card stays at its full 400 px.
    m_card->setFixedWidth(std::min(kMaxWidth, width() - 2 * kTutorialWindowInset));
}
