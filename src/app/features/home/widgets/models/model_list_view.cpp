/*
 * Ties the row model, its delegate and the list together, and reports the chosen row through one
 * signal for both clicks and Return. The localized texts are pushed into the model when the view
 * is polished, re-themed or moved to another parent, followed by a new layout because row heights
 * depend on fonts and texts.
 */
#include "features/home/widgets/models/model_list_view.h"

#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_row_delegate.h"
#include "features/home/widgets/models/model_row_swipe.h"

#include "l10n/app_localizations.h"
#include "start/theme/theme_scope.h"

#include <QEvent>
#include <QKeyEvent>

#include <utility>

namespace {

// Half the 6 between rows: QListView puts its spacing around every item.
constexpr int kModelListHalfRowGap = 3;

}  // namespace

ModelListView::ModelListView(QWidget* parent) : QListView(parent), m_rows(new ModelListModel(this)) {
    setObjectName(QStringLiteral("modelListView"));
    setModel(m_rows);
    setItemDelegate(new ModelRowDelegate(m_rows, this));
    setSpacing(kModelListHalfRowGap);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A new width wraps the descriptions differently, so the rows have to be measured again on
    // resize.
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Without selection there is still a current index, which is what keyPressEvent() reads.
    setSelectionMode(QAbstractItemView::NoSelection);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { Q_EMIT rowChosen(index.row()); });
}

ModelListView::~ModelListView() {
    // The swipe filters the view's and the viewport's events and reads the view: it goes while the view is
    // still whole, before QWidget's destructor sends the events of the teardown.
    delete std::exchange(m_swipe, nullptr);
}

void ModelListView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT rowChosen(currentIndex().row());
        // Handled keys stop here, so the base class does not act on the same press again.
        return;
    }
    QListView::keyPressEvent(event);
}

// The base class still gets every event afterwards; this only adds work ahead of it. The texts go
// in before the layout is scheduled, so the rows are measured with the new ones.
bool ModelListView::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish || type == ZunoThemeChangeEvent::type() || type == QEvent::ParentChange) {
        applyTexts();
        scheduleDelayedItemsLayout();
    }
    return QListView::event(event);
}

void ModelListView::applyTexts() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_rows->setTexts({.unknownModel = texts.unknownModel(),
                      .tokens = texts.tokens(),
                      .priceInput = texts.detailPriceInput(),
                      .priceOutput = texts.detailPriceOutput()});
}
