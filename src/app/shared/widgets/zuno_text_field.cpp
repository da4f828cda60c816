#include "shared/widgets/zuno_text_field.h"

#include "shared/widgets/zuno_focus_node.h"
#include "start/theme/zuno_context_extension.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

/// A plain text editor whose hint ends at its last whole line: a hint taller than the editor shows the
/// lines that fit instead of a line cut in half at the bottom.
class WholeLineHintEdit final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!document()->isEmpty() || placeholderText().isEmpty()) {
            QPlainTextEdit::paintEvent(event);
            return;
        }
        // With no text the hint and the cursor are all the editor paints, so the clip cuts only the hint.
        const int bottom = std::max(wholeHintLinesBottom(), cursorRect().bottom() + 1);
        QPaintEvent clipped(event->rect() & QRect(0, 0, viewport()->width(), bottom));
        QPlainTextEdit::paintEvent(&clipped);
    }

private:
    // Lays the hint out as the editor draws it (word-wrapped from the document margin, each line on a
    // whole pixel below the leading) and returns where the last line that fits whole ends.
    int wholeHintLinesBottom() const {
        const int margin = static_cast<int>(document()->documentMargin());
        const QRect area = viewport()->rect().adjusted(margin, margin, 0, 0);
        const QFont font = viewport()->font();
        QString text = placeholderText();
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, font, viewport());
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrapping);
        const qreal leading = QFontMetricsF(font, viewport()).leading();
        qreal y = area.top();
        int bottom = area.top();
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            y = std::ceil(y + leading) + line.ascent() + line.descent();
            if (y > area.top() + area.height()) {
                break;
            }
            bottom = static_cast<int>(std::ceil(y));
        }
        layout.endLayout();
        return bottom;
    }
};

/// The hint names the field for a screen reader; a long hint's first line is enough.
void nameByHint(QWidget* editor, const QString& hint) {
    editor->setAccessibleName(hint.section(u'\n', 0, 0));
}

}  // namespace

ZunoTextField::ZunoTextField(Options options, ZunoFocusNode* focusNode, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)), m_given(focusNode) {
    setAttribute(Qt::WA_TranslucentBackground);
    // As tall as its lines: a taller box would float the text and the hint in its middle.
    setSizePolicy(QSizePolicy::Preferred,
                  m_options.fillsHeight ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(m_options.contentPadding);
    m_row->setSpacing(8);
    const int lines = m_options.maxLines.value_or(1);
    QWidget* editorWidget = nullptr;
    if (lines <= 1) {
        m_line = new QLineEdit(m_options.text, this);
        m_line->setObjectName(QStringLiteral("textFieldEditor"));
        m_line->setFrame(false);
        m_line->setPlaceholderText(m_options.hintText);
        connect(m_line, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (m_options.onChanged) {
                m_options.onChanged(text);
            }
        });
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            if (m_options.onSubmitted) {
                m_options.onSubmitted();
            }
        });
        editorWidget = m_line;
    } else {
        m_lines = new WholeLineHintEdit(m_options.text, this);
        m_lines->setObjectName(QStringLiteral("textFieldEditor"));
        m_lines->setFrameShape(QFrame::NoFrame);
        m_lines->setPlaceholderText(m_options.hintText);
        m_lines->setTabChangesFocus(true);
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] {
            if (m_options.onChanged) {
                m_options.onChanged(m_lines->toPlainText());
            }
        });
        editorWidget = m_lines;
    }
    nameByHint(editorWidget, m_options.hintText);
    editorWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
    editorWidget->installEventFilter(this);
    m_row->addWidget(editorWidget, 1);
    chooseFocusNode();
    applyTheme();
}

ZunoTextField::~ZunoTextField() {
    disconnect(m_focusConnection);
}

ZunoFocusNode* ZunoTextField::effectiveFocusNode() const {
    return m_effective;
}

ZunoFocusNode* ZunoTextField::ownFocusNode() const {
    return m_own;
}

void ZunoTextField::setHintText(const QString& hintText) {
    m_options.hintText = hintText;
    if (m_line) {
        m_line->setPlaceholderText(hintText);
    } else {
        m_lines->setPlaceholderText(hintText);
    }
    nameByHint(editor(), hintText);
}

QWidget* ZunoTextField::editor() const {
    return m_line ? static_cast<QWidget*>(m_line) : static_cast<QWidget*>(m_lines);
}

QString ZunoTextField::text() const {
    return m_line ? m_line->text() : m_lines->toPlainText();
}

void ZunoTextField::setText(const QString& text) {
    if (m_line) {
        m_line->setText(text);
    } else {
        m_lines->setPlainText(text);
        // As a one-line field does, so typing goes on after the text.
        m_lines->moveCursor(QTextCursor::End);
    }
}

void ZunoTextField::setFocusNode(ZunoFocusNode* focusNode) {
    if (m_given == focusNode) {
        return;
    }
    m_given = focusNode;
    chooseFocusNode();
}

void ZunoTextField::setDisabled(bool disabled) {
    if (m_options.disabled == disabled) {
        return;
    }
    m_options.disabled = disabled;
    chooseFocusNode();
}

void ZunoTextField::chooseFocusNode() {
    disconnect(m_focusConnection);
    if (m_effective) {
        m_effective->attach(nullptr);
    }
    QWidget* field = editor();
    if (m_options.disabled) {
        m_effective = nullptr;
        field->setFocusPolicy(Qt::NoFocus);
        if (field->hasFocus()) {
            field->clearFocus();
        }
        setHasFocus(false);
        return;
    }
    field->setFocusPolicy(Qt::StrongFocus);
    if (m_given) {
        m_effective = m_given;
        delete m_own;
        m_own = nullptr;
    } else {
        if (!m_own) {
            m_own = new ZunoFocusNode(this);
        }
        m_effective = m_own;
    }
    m_effective->attach(field);
    m_focusConnection = connect(m_effective, &ZunoFocusNode::focusChanged, this, &ZunoTextField::setHasFocus);
    setHasFocus(field->hasFocus());
}

void ZunoTextField::setHasFocus(bool hasFocus) {
    if (hasFocus == m_hasFocus && (m_prefix || !m_options.prefixBuilder) &&
        (m_suffix || !m_options.suffixBuilder)) {
        return;
    }
    m_hasFocus = hasFocus;
    rebuildAffixes();
    update();
}

void ZunoTextField::rebuildAffixes() {
    // Later: the focus change that rebuilds them may come from a press on one of them.
    for (QWidget* affix : {m_prefix.data(), m_suffix.data()}) {
        if (affix != nullptr) {
            // Through its proxy it would count as focused, and hiding it would take the focus away.
            affix->setFocusProxy(nullptr);
            affix->hide();
            m_row->removeWidget(affix);
            affix->deleteLater();
        }
    }
    if (m_options.prefixBuilder) {
        if ((m_prefix = m_options.prefixBuilder(m_hasFocus))) {
            m_row->insertWidget(0, m_prefix);
        }
    }
    if (m_options.suffixBuilder) {
        if ((m_suffix = m_options.suffixBuilder(m_hasFocus))) {
            m_row->addWidget(m_suffix);
        }
    }
    // A press on an affix leaves the focus where it is, as a focused field is already behind the
    // affix: otherwise the dialog or page above would take it, the change would rebuild the affixes,
    // and the press's release would never reach the pressed one (a clear mark would do nothing).
    for (QWidget* affix : {m_prefix.data(), m_suffix.data()}) {
        if (affix != nullptr) {
            affix->setFocusProxy(editor());
        }
    }
}

void ZunoTextField::tap() {
    if (m_options.disabled || !m_effective) {
        window()->setFocus(Qt::MouseFocusReason);
        return;
    }
    m_effective->requestFocus();
}

void ZunoTextField::mousePressEvent(QMouseEvent* event) {
    tap();
    event->accept();
}

bool ZunoTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor() && event->type() == QEvent::MouseButtonPress && m_options.disabled) {
        tap();
        return true;
    }
    return ZunoWidget::eventFilter(watched, event);
}

void ZunoTextField::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const ZunoTextStyle style = m_options.textStyle.value_or(
        ZunoContextExtension::primaryTextTheme(this).bodyLarge.withColor(scheme.onPrimary));
    const QFont font = ZunoContextExtension::font(this, style);
    QWidget* field = editor();
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, style.color);
    palette.setColor(QPalette::PlaceholderText, scheme.surfaceTint);
    palette.setColor(QPalette::Highlight, ZunoContextExtension::theme(this).selectionColor);
    field->setPalette(palette);
    field->setAutoFillBackground(false);
    if (m_lines) {
        m_lines->viewport()->setAutoFillBackground(false);
        if (m_options.fillsHeight) {
            m_lines->setMinimumHeight(1);
        } else {
            const int lines = m_options.maxLines.value_or(1);
            m_lines->setFixedHeight(QFontMetrics(font).lineSpacing() * lines + 8);
        }
    }
    update();
}

void ZunoTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(m_options.fillColor.value_or(scheme.inverseSurface));
    if (m_hasFocus) {
        painter.setPen(
            QPen(m_options.focusedBorderColor.value_or(scheme.secondary), m_options.focusedBorderWidth));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.drawRoundedRect(box, m_options.borderRadius, m_options.borderRadius);
}
