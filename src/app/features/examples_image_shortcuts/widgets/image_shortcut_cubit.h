#pragma once

#include "core/state/cubit.h"
#include "data/models/attachment_model.h"
#include "features/examples_image_shortcuts/widgets/image_picking.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

class FilePickerService;

/// The state holder of an image-shortcut sheet: the preset's state and the ways its pickers pick. The
/// person and illustration picks need an `errorMessage` (optional text) in `State`.
template <typename State>
class ImageShortcutCubit : public Cubit<State> {
public:
    explicit ImageShortcutCubit(std::shared_ptr<FilePickerService> picker, QObject* parent = nullptr)
        : Cubit<State>(State{}, parent), m_picker(std::move(picker)) {}

protected:
    /// Busy with the message cleared, then the chosen image, or the refusal as the message, or
    /// `failurePrefix` and the failure's text; a cancelled dialog only ends the busy flag.
    QCoro::Task<> pickPersonStyle(bool State::*busy, std::optional<AttachmentModel> State::*image,
                                  QString failurePrefix) {
        QPointer<CubitBase> self(this);
        State start = this->state();
        start.*busy = true;
        start.errorMessage.reset();
        this->emit(std::move(start));
        std::optional<QString> failure;
        try {
            const PickedImage picked = co_await pickOneImage(m_picker);
            if (!isOpen(self)) {
                co_return;
            }
            State done = this->state();
            done.*busy = false;
            if (picked.image) {
                done.*image = picked.image;
            } else if (picked.refusal) {
                done.errorMessage = picked.refusal;
            }
            this->emit(std::move(done));
            co_return;
        } catch (const std::exception& error) {
            failure = failurePrefix + QString::fromUtf8(error.what());
        }
        if (isOpen(self)) {
            State failed = this->state();
            failed.*busy = false;
            failed.errorMessage = failure;
            this->emit(std::move(failed));
        }
    }

    /// The pick of the illustration presets: busy with the message kept, then the chosen image with the
    /// empty message, or the refusal as the message, or "Error picking image: " and the failure's text.
    QCoro::Task<> pickIllustrationStyle() {
        QPointer<CubitBase> self(this);
        State start = this->state();
        start.isLoadingIllustration = true;
        this->emit(std::move(start));
        std::optional<QString> failure;
        try {
            const PickedImage picked = co_await pickOneImage(m_picker);
            if (!isOpen(self)) {
                co_return;
            }
            State done = this->state();
            done.isLoadingIllustration = false;
            if (picked.image) {
                done.illustrationImage = picked.image;
                done.errorMessage = QString();
            } else if (picked.refusal) {
                done.errorMessage = picked.refusal;
            }
            this->emit(std::move(done));
            co_return;
        } catch (const std::exception& error) {
            failure = QStringLiteral("Error picking image: ") + QString::fromUtf8(error.what());
        }
        if (isOpen(self)) {
            State failed = this->state();
            failed.isLoadingIllustration = false;
            failed.errorMessage = failure;
            this->emit(std::move(failed));
        }
    }

    /// The pick of the presets without a message in their state: busy, then the chosen image; the reason a
    /// file was not taken is the result, for the page to show. A failure of the dialog ends the busy flag
    /// and propagates.
    QCoro::Task<std::optional<QString>> pickReportingRefusal(bool State::*busy,
                                                             std::optional<AttachmentModel> State::*image) {
        QPointer<CubitBase> self(this);
        State start = this->state();
        start.*busy = true;
        this->emit(std::move(start));
        std::exception_ptr failure;
        PickedImage picked;
        try {
            picked = co_await pickOneImage(m_picker);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isOpen(self)) {
            co_return std::nullopt;
        }
        State done = this->state();
        done.*busy = false;
        if (picked.image) {
            done.*image = picked.image;
        }
        this->emit(std::move(done));
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return picked.refusal;
    }

    /// Without the picture in `image` and not busy with it.
    void clearPicked(std::optional<AttachmentModel> State::*image, bool State::*busy) {
        State next = this->state();
        (next.*image).reset();
        next.*busy = false;
        this->emit(std::move(next));
    }

    FilePickerService& picker() const { return *m_picker; }
    // A pick that returns after the sheet went away has nobody to tell.
    static bool isOpen(const QPointer<CubitBase>& self) { return self && !self->isClosed(); }

private:
    std::shared_ptr<FilePickerService> m_picker;
};
