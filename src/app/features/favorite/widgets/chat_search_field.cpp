/*
 * Wraps a frameless line edit in a box that it paints itself and passes text changes on to one
 * callback. Typing arrives through textEdited(), while the clear button goes through clear(),
 * which silences the edit and reports by itself. Both keep m_lastQuery equal to the text reported
 * last, and that is what holds back repeats.
 */
#include "features/favorite/widgets/chat_search_field.h"

#include "l10n/app_localizations.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

ChatSearchField::ChatSearchField(std::function<void(const QString&)> onSearch, const QString& initialQuery,
                                 QWidget* parent)
    : ZunoWidget(parent), m_onSearch(std::move(onSearch)), m_lastQuery(initialQuery) {
    setObjectName(QStringLiteral("chatSearchField"));
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(8);
    ZunoSVGIcon::Options search;
    search.size = 18;
    search.glyph = ZunoGlyph::search;
    m_searchIcon = new ZunoSVGIcon(search, this);
    row->addWidget(m_searchIcon);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("chatSearchEdit"));
    m_edit->setFrame(false);
    // Set before textChanged is connected, so the starting text is not reported as a search.
    m_edit->setText(initialQuery);
    row->addWidget(m_edit, 1);
    ZunoSVGIcon::Options clear;
    clear.size = 18;
    clear.glyph = ZunoGlyph::closeFilled;
    clear.cursor = Qt::PointingHandCursor;
    // The explicit this-> is needed because the local options variable has the same name as the
    // method.
    clear.onTap = [this] { this->clear(); };
    m_clear = new ZunoSVGIcon(clear, this);
    m_clear->setObjectName(QStringLiteral("chatSearchClear"));
    m_clear->setVisible(!initialQuery.isEmpty());
    row->addWidget(m_clear);
    connect(m_edit, &QLineEdit::textChanged, this, &ChatSearchField::textEdited);
    applyTheme();
}

// Reports an empty query exactly once, even if the field was empty already.
void ChatSearchField::clear() {
    m_lastQuery.clear();
    {
        // Without the blocker, textChanged would also run textEdited() during the clearing. The
        // scope ends before the callback, so the edit signals normally again by then.
        const QSignalBlocker quiet(m_edit);
        m_edit->clear();
    }
    m_clear->setVisible(false);
    if (m_onSearch) {
        m_onSearch(QString());
    }
}

void ChatSearchField::textEdited(const QString& text) {
    m_clear->setVisible(!text.isEmpty());
    // After "ca" was reported, "cat" differs and goes out; a second "cat" stops here.
    if (text == m_lastQuery) {
        return;
    }
    m_lastQuery = text;
    if (m_onSearch) {
        m_onSearch(text);
    }
}

void ChatSearchField::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    m_edit->setPlaceholderText(kitTexts(this).searchSavedChats());
    m_edit->setAccessibleName(m_edit->placeholderText());
    m_clear->setAccessibleName(kitTexts(this).clear());
    m_edit->setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyLarge));
    QColor hint = scheme.onSurfaceVariant;
    hint.setAlphaF(0.7f);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                              .arg(scheme.onSurface.name(QColor::HexArgb)));
    QPalette palette = m_edit->palette();
    // The style sheet above sets only the normal text colour, so the fainter hint goes through the
    // palette.
    palette.setColor(QPalette::PlaceholderText, hint);
    m_edit->setPalette(palette);
    m_searchIcon->setColor(scheme.onSurfaceVariant);
    m_clear->setColor(scheme.onSurfaceVariant);
    update();
}

void ChatSearchField::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the border inside the
    // widget: at a height of 48 the path runs from 0.5 to 47.5 and the stroke covers 0 to 48.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(scheme.surfaceVariant);
    painter.drawRoundedRect(box, 12, 12);
}
