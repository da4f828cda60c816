/*
 * Builds a single row of icons and labels once, then only changes its texts, visibility and
 * colours. render() pulls the state and the counts from the cubit on each call. Nothing here
 * listens for changes, so ChatHistoryView::render() has to call it whenever a new state shows the
 * list. applyTheme() restyles the same widgets and therefore needs them to exist already.
 */
#include "features/favorite/widgets/chat_history_stats_line.h"

#include "features/favorite/cubit/chat_history_cubit.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>

// The cubit is kept by reference, so its owner must outlive every render() call; ChatHistoryView
// does this with its shared pointer.
ChatHistoryStatsLine::ChatHistoryStatsLine(const ChatHistoryCubit& cubit, QWidget* parent)
    : ZunoWidget(parent), m_cubit(cubit) {
    setObjectName(QStringLiteral("chatHistoryStats"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);
    m_infoIcon = ZunoSVGIcon::passive(ZunoGlyph::info, 14, this);
    row->addWidget(m_infoIcon);
    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setObjectName(QStringLiteral("statsSummary"));
    row->addWidget(m_summary);
    row->addStretch(1);
    m_lockIcon = ZunoSVGIcon::passive(ZunoGlyph::lock, 14, this);
    m_lockIcon->setObjectName(QStringLiteral("statsPrivateIcon"));
    row->addWidget(m_lockIcon);
    m_private = new QLabel(this);
    m_private->setTextFormat(Qt::PlainText);
    m_private->setObjectName(QStringLiteral("statsPrivateCount"));
    row->addWidget(m_private);
    row->addSpacing(6);
    ZunoSVGIcon::Options clip;
    clip.size = 14;
    clip.glyph = ZunoGlyph::attachment;
    m_clipIcon = new ZunoSVGIcon(clip, this);
    m_clipIcon->setObjectName(QStringLiteral("statsAttachmentIcon"));
    row->addWidget(m_clipIcon);
    m_attachments = new QLabel(this);
    m_attachments->setTextFormat(Qt::PlainText);
    m_attachments->setObjectName(QStringLiteral("statsAttachmentCount"));
    row->addWidget(m_attachments);
    render();
    applyTheme();
}

void ChatHistoryStatsLine::render() {
    const ChatHistoryState& state = m_cubit.state();
    const ChatHistoryStats stats = m_cubit.getStats();
    // With filters on, 3 matches out of 10 saved chats read "Showing 3 of 10 conversations"; the
    // first number comes from the filtered list, the second from the unfiltered total.
    if (state.hasActiveFilters()) {
        m_summary->setText(QStringLiteral("Showing %1 of %2 conversations")
                               .arg(state.filteredChatHistories.size())
                               .arg(stats.totalChats));
    } else {
        m_summary->setText(
            QStringLiteral("%1 conversations • %2 messages").arg(stats.totalChats).arg(stats.totalMessages));
    }
    // Icon and number are hidden as a pair, so a count of 0 leaves no lone lock behind.
    m_lockIcon->setVisible(stats.privateChats > 0);
    m_private->setVisible(stats.privateChats > 0);
    m_private->setText(QString::number(stats.privateChats));
    m_clipIcon->setVisible(stats.chatsWithAttachments > 0);
    m_attachments->setVisible(stats.chatsWithAttachments > 0);
    m_attachments->setText(QString::number(stats.chatsWithAttachments));
}

void ChatHistoryStatsLine::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const QFont font = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelMedium);
    // HexArgb writes the colour as #AARRGGBB, which keeps its alpha in the style sheet.
    const QString color = QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant.name(QColor::HexArgb));
    for (QLabel* label : {m_summary, m_private, m_attachments}) {
        label->setFont(font);
        label->setStyleSheet(color);
    }
    m_infoIcon->setColor(scheme.onSurfaceVariant);
    m_lockIcon->setColor(scheme.primary);
    m_clipIcon->setColor(scheme.onSurfaceVariant);
}
