/*
 * Shows saved snippets as rows to tick and reports the chosen ids when "Add context" is pressed. A
 * click on a row or its checkbox goes to toggle, which edits m_selection, and refresh then copies
 * that list back to the rows and the button, so the list is the one source of truth and the
 * checkboxes merely mirror it. Long texts are cut to fit by snippetLines, which depends on the
 * label's width and font and is therefore run again on each resize and theme change.
 */
#include "features/home/widgets/saved_messages_selector.h"

#include "data/models/saved_message.h"
#include "shared/utils/haptic_utils.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/zuno_context_extension.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr double kSnippetRowRadius = 10;

/// `text` laid out at `width`, kept to `maxLines` lines, the last one ending in "…" when text is left.
QString snippetLines(const QString& text, const QFont& font, int width, int maxLines) {
    // Before the layout has given the label a width there is nothing to wrap to, so the text
    // passes through whole until a later refit.
    if (width <= 0) {
        return text;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    qsizetype end = 0;
    // Lines are collected until the text runs out or maxLines is reached; maxLines must be at
    // least 1, since the cut below works on the last line collected.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // If the last line reaches the end, nothing was cut and the original string goes back for the
    // label to wrap itself. An empty text leaves here too, as 0 >= 0.
    if (end >= text.size()) {
        return text;
    }
    const QFontMetrics metrics(font);
    // The mark is added before eliding, so it counts towards the width: a short last line keeps
    // all its words and gains "…", while a full one gives up characters at its end to make room.
    lines.last() = metrics.elidedText(lines.last().trimmed() + QStringLiteral("…"), Qt::ElideRight, width);
    if (!lines.last().endsWith(u'…')) {
        lines.last() += u'…';
    }
    return lines.join(u'\n');
}

/// One snippet: the checkbox and the text, on a rounded border that shows the selection.
class SnippetRow : public QWidget {
public:
    SnippetRow(const SavedMessage& snippet, std::function<void()> onToggle, QWidget* parent)
        : QWidget(parent), m_content(snippet.content), m_onToggle(std::move(onToggle)) {
        setObjectName(QStringLiteral("savedMessageRow"));
        // refresh reads this id back to match the row with the selection.
        setProperty("snippetId", snippet.id);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 12, 10);
        row->setSpacing(10);
        m_check = new QCheckBox(this);
        m_check->setObjectName(QStringLiteral("savedMessageCheck"));
        m_check->setAccessibleName(snippet.content);
        // The clicked signal comes from the user, not from setChecked, so refresh can set the box
        // without calling toggle again.
        connect(m_check, &QCheckBox::clicked, this, [this] { m_onToggle(); });
        row->addWidget(m_check, 0, Qt::AlignTop);
        m_text = new QLabel(this);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setObjectName(QStringLiteral("savedMessageText"));
        m_text->setWordWrap(true);
        // The label's width comes from the row alone. If its text had a say, a long snippet could
        // widen the very space it is being fitted to.
        m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(m_text, 1);
    }

    void setSelected(bool selected) {
        m_selected = selected;
        m_check->setChecked(selected);
        update();
    }
    void refit() {
        m_text->setText(snippetLines(m_content, m_text->font(), m_text->width(),
                                     SavedMessagesSelector::kMaxContentLines));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Clicks on the text or the padding count as well as those on the checkbox, which handles
        // its own; releasing outside the row cancels.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onToggle();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        refit();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = ZunoContextExtension::colorScheme(this).primary;
        // The selected row differs by its stronger border, at 0.3 opacity against 0.1.
        border.setAlphaF(m_selected ? 0.3f : 0.1f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel of inset puts the 1 px pen, which is centred on its path, wholly inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSnippetRowRadius,
                                kSnippetRowRadius);
    }

private:
    QString m_content;
    std::function<void()> m_onToggle;
    QCheckBox* m_check = nullptr;
    QLabel* m_text = nullptr;
    bool m_selected = false;
};

}  // namespace

SavedMessagesSelector::SavedMessagesSelector(const QList<SavedMessage>& snippets, QStringList selection,
                                             int regionHeight, QWidget* parent)
    : ZunoWidget(parent), m_selection(std::move(selection)) {
    setObjectName(QStringLiteral("savedMessagesSelector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);
    if (snippets.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("No saved messages yet"), this);
        empty->setTextFormat(Qt::PlainText);
        empty->setObjectName(QStringLiteral("savedMessagesEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        m_region = empty;
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("savedMessagesList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(kRowSpacing);
        for (const SavedMessage& snippet : snippets) {
            const QString id = snippet.id;
            // The id is captured by value, as the snippet belongs to the caller and may be gone
            // when the row is clicked.
            auto* row = new SnippetRow(
                snippet, [this, id] { toggle(id); }, list);
            rows->addWidget(row);
            m_rows.append(row);
        }
        // Takes up the spare height, so a few rows stay together at the top instead of spreading
        // over the region.
        rows->addStretch(1);
        scroll->setWidget(list);
        scroll->viewport()->setAutoFillBackground(false);
        m_region = scroll;
    }
    // The empty notice and the list get the same height, so the selector is laid out alike with or
    // without snippets.
    m_region->setFixedHeight(regionHeight);
    column->addWidget(m_region);

    ZunoButton::Options add;
    add.text = QStringLiteral("Add context");
    // The selection is read at the moment of the press, not when the button is built.
    add.onPressed = [this] { Q_EMIT accepted(m_selection); };
    m_add = new ZunoButton(add, this);
    m_add->setObjectName(QStringLiteral("savedMessagesAddButton"));
    column->addWidget(m_add);
    // Ticks the rows named in the initial selection and sets the button's state, so both the rows
    // and m_add must exist by now.
    refresh();
}

void SavedMessagesSelector::toggle(const QString& id) {
    HapticUtils::lightFeedback();
    // removeOne tells whether the id was there, which decides between unticking and ticking. A
    // ticked id goes to the end: from a, b, toggling a twice gives b, then b, a.
    if (!m_selection.removeOne(id)) {
        m_selection.append(id);
    }
    refresh();
}

void SavedMessagesSelector::refresh() {
    for (QWidget* row : m_rows) {
        // m_rows holds plain QWidget pointers because SnippetRow is local to this source file; the
        // cast holds as long as nothing but SnippetRow is added to the list.
        static_cast<SnippetRow*>(row)->setSelected(
            m_selection.contains(row->property("snippetId").toString()));
    }
    m_add->setButtonEnabled(!m_selection.isEmpty());
}

void SavedMessagesSelector::applyTheme() {
    const QFont font = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyMedium);
    const QString colour = ZunoContextExtension::colorScheme(this).onSurface.name(QColor::HexArgb);
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    }
    // Rows are refitted after the fonts are set, since snippetLines measures with the label's
    // font; in the other order the cuts would match the old one.
    for (QWidget* row : m_rows) {
        static_cast<SnippetRow*>(row)->refit();
    }
    ZunoWidget::applyTheme();
}
