/*
 * Builds a column of entries from one shared table and fills in the words later. The constructor
 * lays out a badge, a title and a description for each entry but sets no text. applyTheme() gives
 * the labels their fonts and colours, connects to the localization scope and ends in
 * retranslate(), which writes the strings; the scope's change signal leads there too. m_titles and
 * m_descriptions run parallel to entries(), so an index means the same entry in all three.
 */
#include "features/home/widgets/ai_actions_preview_list.h"

#include "features/home/widgets/action_home_button_widget.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/utils/plain_tool_tip.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

/// Labels elide themselves only when told: this one keeps to one line and ends in "…" when too narrow.
class ElidedTitleLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Keeps the whole text in m_full, because refit() overwrites the label's own text with the
    // shortened form. The tooltip gives the reader what the dots cut off.
    void setFullText(const QString& text) {
        m_full = text;
        setToolTip(plainToolTip(text));
        refit();
    }

protected:
    // Eliding starts from m_full each time, not from text(), so a label that grows wider gets back
    // the words it had lost.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    void refit() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width())); }

    QString m_full;
};

const AppLocalizations& textsOf(const QWidget* context) {
    return AppLocalizations::of(context);
}

}  // namespace

// The table is built at the first call and lives until the program ends, while the language may
// change in between. That is why it holds functions instead of strings: each lookup goes through
// the widget passed in and returns the words of that moment.
const QList<AIActionsPreviewList::Entry>& AIActionsPreviewList::entries() {
    static const QList<Entry> all{
        {ZunoGlyph::globe, [](const QWidget* c) { return textsOf(c).webSearch(); },
         [](const QWidget* c) { return textsOf(c).webSearchDetail(); }},
        {ZunoGlyph::attachment, [](const QWidget* c) { return textsOf(c).attachFiles(); },
         [](const QWidget* c) { return textsOf(c).attachFilesDetail(); }},
        {ZunoGlyph::tune, [](const QWidget* c) { return textsOf(c).modelParameters(); },
         [](const QWidget* c) { return textsOf(c).modelParametersDetail(); }},
        {ZunoGlyph::sparkle, [](const QWidget* c) { return textsOf(c).quickActions(); },
         [](const QWidget* c) { return textsOf(c).quickActionsDetail(); }},
        {ZunoGlyph::arrowUp, [](const QWidget* c) { return textsOf(c).enhancePrompt(); },
         [](const QWidget* c) { return textsOf(c).enhancePromptDetail(); }},
        // This entry has no translations: it reads the same in every language.
        {ZunoGlyph::bookmark,
         [](const QWidget*) { return QStringLiteral("Add context from saved messages"); },
         [](const QWidget*) {
             return QStringLiteral(
                 "Include context from previously saved messages to enhance the conversation. You can use it "
                 "to provide more context to the model or combine multiple contexts. Use public examples of "
                 "prompts from the feature tab.");
         }},
        {ZunoGlyph::textFields, [](const QWidget* c) { return textsOf(c).addSystemMessage(); },
         [](const QWidget* c) { return textsOf(c).addSystemMessageDetail(); }},
        {ZunoGlyph::image, [](const QWidget* c) { return textsOf(c).aiImageGeneration(); },
         [](const QWidget* c) { return textsOf(c).aiImageGenerationDetail(); }},
        {ZunoGlyph::eraser, [](const QWidget* c) { return textsOf(c).showcaseClearInput(); },
         [](const QWidget* c) { return textsOf(c).clearInputDetail(); }},
        {ZunoGlyph::expand, [](const QWidget* c) { return textsOf(c).showcaseExpandInput(); },
         [](const QWidget* c) { return textsOf(c).expandInputDetail(); }},
    };
    return all;
}

AIActionsPreviewList::AIActionsPreviewList(QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("aiActionsPreviewList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kEntrySpacing);
    int index = 0;
    for (const Entry& entry : entries()) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("aiActionsPreviewEntry%1").arg(index));
        auto* entryColumn = new QVBoxLayout(box);
        entryColumn->setContentsMargins(0, 0, 0, kSpaceAfterEntry);
        entryColumn->setSpacing(6);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new ActionHomeButtonWidget(entry.glyph, box));
        auto* title = new ElidedTitleLabel(box);
        title->setTextFormat(Qt::PlainText);
        title->setObjectName(QStringLiteral("aiActionsPreviewTitle"));
        title->setMinimumWidth(1);
        // An ignored width hint and a minimum of 1 let the row squeeze the title below its text's
        // length. Otherwise a long title would widen the whole list instead of being elided.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(title, 1);
        entryColumn->addLayout(row);
        auto* description = new QLabel(box);
        description->setTextFormat(Qt::PlainText);
        description->setObjectName(QStringLiteral("aiActionsPreviewDescription"));
        description->setWordWrap(true);
        entryColumn->addWidget(description);
        column->addWidget(box);
        // Appended in the order of entries(); retranslate() pairs the labels with the entries by
        // index and relies on it.
        m_titles.append(title);
        m_descriptions.append(description);
        ++index;
    }
    // Takes up spare height, so the entries stay packed at the top.
    column->addStretch(1);
}

void AIActionsPreviewList::applyTheme() {
    // Runs at each theme change, so it connects only when the scope found differs from the one
    // held; repeated calls would otherwise pile up connections and retranslate several times for
    // one change.
    if (const LocalizationScope* scope = LocalizationScope::find(this); scope && scope != m_scope) {
        // m_scope is a QPointer and reads as null once the old scope is destroyed; Qt has then
        // dropped the connection already.
        if (m_scope) {
            disconnect(m_scope, nullptr, this, nullptr);
        }
        m_scope = scope;
        connect(scope, &LocalizationScope::localizationsChanged, this, [this] { retranslate(); });
    }
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    const QFont titleFont = ZunoContextExtension::font(this, texts.titleLarge.withWeight(800));
    const QFont descriptionFont = ZunoContextExtension::font(this, texts.bodySmall.withWeight(300));
    QColor descriptionColor = colors.onSurface;
    // The transparency reaches the style sheet only because the colour is written as HexArgb
    // below; the default name() would leave it out.
    descriptionColor.setAlphaF(0.7f);
    for (QLabel* title : m_titles) {
        title->setFont(titleFont);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(colors.primary.name(QColor::HexArgb)));
    }
    for (QLabel* description : m_descriptions) {
        description->setFont(descriptionFont);
        description->setStyleSheet(QStringLiteral("color: %1;").arg(descriptionColor.name(QColor::HexArgb)));
    }
    // Comes after the fonts are set, since eliding measures the title with the label's current
    // font.
    retranslate();
    ZunoWidget::applyTheme();
}

void AIActionsPreviewList::retranslate() {
    // Without a scope the labels stay as they are; the next applyTheme() that finds one fills
    // them.
    if (!LocalizationScope::find(this)) {
        return;
    }
    for (qsizetype i = 0; i < entries().size(); ++i) {
        // The cast holds because the constructor puts nothing but ElidedTitleLabel objects into
        // m_titles. Plain setText() here would skip the eliding.
        static_cast<ElidedTitleLabel*>(m_titles[i])->setFullText(entries()[i].title(this));
        m_descriptions[i]->setText(entries()[i].description(this));
    }
}
