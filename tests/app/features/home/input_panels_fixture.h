#pragma once

// The chat engine of the home fixture (local gateway, local backend, real box store, fake clock) in a
// themed window, with the shared attachment holder, for the input bar's panels and previews.

#include "app/features/home/home_cubit_fixture.h"

#include "core/services/file_picker.h"
#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "data/services/file_picker_service.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "shared/services/dialogs.h"

#include "app/shared/kit_harness.h"
#include "support/click_shown.h"
#include "support/settle_events.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTest>

/// A model of the catalogue as the gateway lists it: text in and out, or text and image out.
inline QJsonObject panelCatalogueModel(const QString& id, bool image = false) {
    if (image) {
        return LocalGateway::model(id, id, {QStringLiteral("text"), QStringLiteral("image")},
                                   {QStringLiteral("image"), QStringLiteral("text")});
    }
    return LocalGateway::model(id, id);
}

/// The rectangle of `widget` in its window's coordinates.
inline QRect rectInWindow(const QWidget* widget) {
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

class InputPanelsFixture : public HomeCubitFixture {
protected:
    InputPanelsFixture() {
        FilePicker::clearHistory();
        Dialogs::clearHistory();
    }
    ~InputPanelsFixture() override {
        window.reset();
        settleEvents();
        FilePicker::clearHistory();
        Dialogs::clearHistory();
    }

    /// Loads a catalogue of the default text model, two more text models and one image model.
    void loadCatalogue() {
        gateway.setModels({panelCatalogueModel(QString::fromLatin1(HomeCubit::kDefaultModelId)),
                           panelCatalogueModel(QStringLiteral("openai/gpt-4o")),
                           panelCatalogueModel(QStringLiteral("anthropic/claude-sonnet-4")),
                           panelCatalogueModel(QStringLiteral("google/gemini-2.5-flash-image"), true)});
        awaitTask(cubit->init());
    }

    OpenRouterModelModel modelWithId(const QString& id) const {
        for (const OpenRouterModelModel& model : cubit->state().models) {
            if (model.id == id) {
                return model;
            }
        }
        ADD_FAILURE() << "no model " << id.toStdString();
        return {};
    }

    /// A window `width` wide in the dark theme, with a row at its bottom (or top) holding `anchor` after
    /// `leadingSpace`.
    void makeWindow(int width, QWidget* anchor, bool anchorAtBottom = true, int leadingSpace = 160) {
        window = std::make_unique<KitHarness>(QSize(width, 600));
        auto* row = new QHBoxLayout;
        row->addSpacing(leadingSpace);
        row->addWidget(anchor);
        row->addStretch();
        if (anchorAtBottom) {
            window->layout->addStretch();
        }
        window->layout->addLayout(row);
        if (!anchorAtBottom) {
            window->layout->addStretch();
        }
        window->root->show();
        settleEvents();
    }

    /// Moves the pointer off every control, so no hover highlight shows in a screenshot.
    void movePointerAway() {
        QTest::mouseMove(window->root.get(), QPoint(window->root->width() - 1, window->root->height() - 1));
        settleEvents();
    }

    /// Runs the transitions on the fake clock to their end.
    void finishTransitions() {
        settleEvents();
        clock.advance(std::chrono::milliseconds(400));
        settleEvents();
    }

    std::unique_ptr<KitHarness> window;
    std::shared_ptr<FileAttachmentCubit> attachments = std::make_shared<FileAttachmentCubit>(
        std::make_shared<FilePickerService>(), std::make_shared<FileValidationService>(),
        std::make_shared<PermissionService>(), &clock);
};
