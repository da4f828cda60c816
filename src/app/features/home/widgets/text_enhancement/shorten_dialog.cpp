/*
 * Fits the shared text dialog to shortening by a chosen method. A chip's handler writes the choice
 * to m_type, and start passes it to the cubit with the text.
 */
#include "features/home/widgets/text_enhancement/shorten_dialog.h"

#include "features/home/cubit/home_cubit.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"

#include <QLabel>

ShortenDialog::ShortenDialog(std::shared_ptr<HomeCubit> home, const std::optional<QString>& initialText,
                             ApplyCallback onApply, QWidget* parent)
    : TextToolDialog(std::move(home),
                     {QStringLiteral("Shorten Text"), QStringLiteral("Paste text to shorten here..."),
                      QStringLiteral("Shorten"), QStringLiteral("Shortening...")},
                     initialText, std::move(onApply), parent) {
    setObjectName(QStringLiteral("shortenDialog"));
    // The heading starts empty because the watch below supplies its text. The names must stand in
    // the order of ShortenType's values: the pressed index is cast straight to the enum, and
    // m_type is cast to the index of the chip filled at first.
    const ChoiceGroup methods =
        addChoiceGroup(QString(),
                       {QStringLiteral("Remove Redundancy"), QStringLiteral("Simplify Structure"),
                        QStringLiteral("Shorten by 25%"), QStringLiteral("Shorten by 50%")},
                       int(m_type), [this](int index) { m_type = ShortenType(index); });
    m_chips = methods.chips;
    // The lambda captures the label alone, since the group is a local that ends with the
    // constructor.
    new LocalizationWatch(methods.label, [label = methods.label] {
        label->setText(AppLocalizations::of(label).shorteningMethod());
    });
    finishSetUp();
}

QCoro::Task<> ShortenDialog::open(QWidget* context, std::shared_ptr<HomeCubit> home,
                                  const std::optional<QString>& initialText, ApplyCallback onApply) {
    return show(context, new ShortenDialog(std::move(home), initialText, std::move(onApply)));
}

QCoro::Task<> ShortenDialog::start(const QString& text) {
    // m_type is the method last pressed, or removeRedundancy if no chip was.
    return home().performShortening(text, m_type);
}
