/*
 * Lets a user change their photo, name and bio and saves them through the storage and auth
 * services. A picked file is turned into a bounded JPEG and held in memory, where the avatar
 * previews it; nothing is sent until the save button is pressed. Saving uploads the photo first,
 * if one was picked, and then updates the profile with the resulting address. Both operations are
 * coroutines that can outlive the sheet, so they check a QPointer after each wait before touching
 * it.
 */
#include "features/account/widgets/edit_profile_sheet.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "core/services/auth/auth_service.h"
#include "core/services/cloud/supabase_storage_service.h"
#include "core/services/file_picker.h"
#include "data/services/backend_failure_text.h"
#include "features/account/widgets/account_icon.h"
#include "features/account/widgets/account_label_style.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/enums/message_type.h"
#include "shared/services/global_message_service.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_image.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Used both for the button's size and for its offset from the avatar's corner, so the two stay
// aligned.
constexpr int kCameraButtonSize = 32;

// The picked photo as JPEG, scaled to fit 800 × 800; empty when the file is no readable picture.
QByteArray profilePhotoJpeg(const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the file while reading. The new JPEG is written from bare
    // pixels, so a photo taken sideways would otherwise stay sideways.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    // Pictures are only ever scaled down: 4000 × 3000 becomes 800 × 600, while 600 × 400 keeps its
    // size.
    if (image.width() > EditProfileSheet::kPhotoMaxSide || image.height() > EditProfileSheet::kPhotoMaxSide) {
        image = image.scaled(EditProfileSheet::kPhotoMaxSide, EditProfileSheet::kPhotoMaxSide,
                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the image is first brought to a format without one.
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", 90);
    return bytes;
}

// The round avatar: the picked photo, else the picture at the user's address, else a person icon.
class EditProfileAvatar : public ZunoWidget {
public:
    explicit EditProfileAvatar(QWidget* parent) : ZunoWidget(parent) {
        setObjectName(QStringLiteral("editProfileAvatar"));
        setFixedSize(EditProfileSheet::kAvatarSize, EditProfileSheet::kAvatarSize);
        // The grey is only a starting colour; applyTheme() replaces it.
        m_person = new AccountIcon(AccountIcon::Kind::person, 48, Qt::gray, this);
        m_person->move((width() - 48) / 2, (height() - 48) / 2);
    }

    // Can be called repeatedly: the earlier network image is deleted first, so at most one exists.
    // Empty or undecodable bytes give a null image, which is what lets the address and then the
    // icon take over.
    void showPhoto(const QByteArray& bytes, const std::optional<QString>& url) {
        delete m_network;
        m_network = nullptr;
        m_photo = QImage::fromData(bytes);
        if (m_photo.isNull() && url && !url->isEmpty()) {
            ZunoImage::Options options;
            options.imageUrl = *url;
            // Half the side as corner radius makes the square image a circle.
            options.radius = EditProfileSheet::kAvatarSize / 2.0;
            options.borderWidth = 0;
            m_network = new ZunoImage(options, this);
            m_network->setObjectName(QStringLiteral("editProfileAvatarImage"));
            m_network->setGeometry(rect());
            // A child created after its parent is already visible stays hidden until it is shown
            // explicitly.
            m_network->show();
        }
        m_person->setVisible(m_photo.isNull() && !m_network);
        update();
    }

    bool showsPickedPhoto() const { return !m_photo.isNull(); }

protected:
    void applyTheme() override {
        m_person->setColor(ZunoContextExtension::colorScheme(this).onSurfaceVariant);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.fillPath(circle, ZunoContextExtension::colorScheme(this).surfaceVariant);
        if (!m_photo.isNull()) {
            painter.setClipPath(circle);
            // Scales the photo to cover the circle rather than fit inside it. On a 100-pixel
            // square an 800 × 600 photo becomes 133 × 100 and is drawn at x = -16.5, so both sides
            // lose the same amount to the clip.
            const QImage cover =
                m_photo.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawImage(QPointF((width() - cover.width()) / 2.0, (height() - cover.height()) / 2.0),
                              cover);
        }
    }

private:
    QImage m_photo;
    ZunoImage* m_network = nullptr;
    AccountIcon* m_person = nullptr;
};

// The small round camera button at the avatar's lower right.
class EditProfileCameraButton : public ZunoWidget {
public:
    EditProfileCameraButton(std::function<void()> onTap, QWidget* parent)
        : ZunoWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("editProfileCameraButton"));
        setFixedSize(kCameraButtonSize, kCameraButtonSize);
        setCursor(Qt::PointingHandCursor);
        // Activation through accessibility runs the same callback as a mouse click, so both must
        // keep going through m_onTap.
        AccessibleControl::describe(this, QAccessible::Button, [this] {
            if (m_onTap) {
                m_onTap();
            }
        });
        new LocalizationWatch(this,
                              [this] { setAccessibleName(AppLocalizations::of(this).changeProfilePhoto()); });
        m_icon = new AccountIcon(AccountIcon::Kind::camera, 18, Qt::white, this);
        m_icon->move((kCameraButtonSize - 18) / 2, (kCameraButtonSize - 18) / 2);
    }

protected:
    void applyTheme() override { m_icon->setColor(ZunoContextExtension::colorScheme(this).surface); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZunoContextExtension::colorScheme(this).primary);
        painter.drawEllipse(QRectF(rect()));
    }
    // Acts on release and only inside the button, so dragging off it before letting go cancels the
    // tap.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
    AccountIcon* m_icon = nullptr;
};

}  // namespace

// Fills the fields from the copied user, so edits stay in the widgets and m_user keeps the values
// the sheet was opened with.
EditProfileSheet::EditProfileSheet(AppUser user, QWidget* parent)
    : ZunoWidget(parent), m_user(std::move(user)) {
    setObjectName(QStringLiteral("editProfileSheet"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    m_title = new QLabel(l10n.editProfileTitle(), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("editProfileTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    auto* avatarHolder = new QWidget(this);
    avatarHolder->setFixedSize(kAvatarSize, kAvatarSize);
    auto* avatar = new EditProfileAvatar(avatarHolder);
    // Kept under a wider type, as EditProfileAvatar is local to this source file; showAvatar()
    // casts it back.
    m_avatar = avatar;
    // Created after the avatar under the same parent, so it is stacked above it, and moved so that
    // its lower right corner meets the avatar's.
    auto* camera = new EditProfileCameraButton([this] { detach(pickImage()); }, avatarHolder);
    camera->move(kAvatarSize - kCameraButtonSize, kAvatarSize - kCameraButtonSize);
    column->addWidget(avatarHolder, 0, Qt::AlignHCenter);

    m_nameLabel = new QLabel(l10n.nameLabel(), this);
    m_nameLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_nameLabel);
    ZunoTextField::Options name;
    name.text = m_user.displayName.value_or(QString());
    // Created without a parent; adding it to the column, which is installed on this sheet, makes
    // the sheet its owner.
    m_name = new ZunoTextField(name);
    m_name->setObjectName(QStringLiteral("editProfileNameField"));
    m_name->editor()->setAccessibleName(l10n.nameLabel());
    column->addWidget(m_name);
    m_bioLabel = new QLabel(l10n.bioLabel(), this);
    m_bioLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_bioLabel);
    ZunoTextField::Options bio;
    bio.text = m_user.bio.value_or(QString());
    bio.maxLines = 3;
    m_bio = new ZunoTextField(bio);
    m_bio->setObjectName(QStringLiteral("editProfileBioField"));
    m_bio->editor()->setAccessibleName(l10n.bioLabel());
    column->addWidget(m_bio);

    ZunoButton::Options save;
    save.text = l10n.saveButton();
    save.height = kSaveHeight;
    save.onPressed = [this] { detach(saveProfile()); };
    m_save = new ZunoButton(save, this);
    m_save->setObjectName(QStringLiteral("editProfileSaveButton"));
    column->addWidget(m_save);
    // Comes after m_avatar is set, since showAvatar() uses it without a null check.
    showAvatar();
}

void EditProfileSheet::showAvatar() {
    // The cast is unchecked, so m_avatar must hold nothing but an EditProfileAvatar. The picked
    // photo is passed along with the stored address and wins over it.
    static_cast<EditProfileAvatar*>(m_avatar)->showPhoto(m_pickedPhoto, m_user.photoUrl);
}

// Replaces the pending photo only after a file was chosen and converted. A cancelled picker or an
// unreadable file leaves the earlier pick and the preview as they were.
QCoro::Task<> EditProfileSheet::pickImage() {
    QPointer<EditProfileSheet> self(this);
    const QStringList paths = co_await FilePicker::pick(FilePicker::Kind::images, false);
    // The sheet may have been destroyed while the picker was open, so `self` is tested before any
    // member is used.
    if (!self || paths.isEmpty()) {
        co_return;
    }
    const QByteArray jpeg = profilePhotoJpeg(paths.first());
    if (jpeg.isEmpty()) {
        logWarning(QStringLiteral("The picked profile photo is no readable picture"));
        co_return;
    }
    m_pickedPhoto = jpeg;
    showAvatar();
}

// Runs upload, then update, then close. A failed upload stops the save before the profile is
// touched; a refused or failed update shows a message and leaves the sheet open for another try.
QCoro::Task<> EditProfileSheet::saveProfile() {
    QPointer<EditProfileSheet> self(this);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // All texts are fetched before the first wait, while the sheet surely exists. Passing "%1" as
    // the argument keeps a placeholder in the translated text, which arg() fills with the reason
    // later.
    const QString failedUpload = l10n.failedToUploadImage(QStringLiteral("%1"));
    const QString failedUpdate = l10n.failedToUpdateProfile();
    const QString otherFailure = l10n.errorMessage(QStringLiteral("%1"));
    const QString plainFailure = l10n.somethingWentWrong();
    setSaving(true);
    try {
        ServiceLocator& locator = serviceLocator();
        // The local shared pointers keep both services alive across the waits, whatever happens to
        // the sheet.
        std::shared_ptr<AuthService> auth = locator.get<AuthService>();
        std::shared_ptr<SupabaseStorageService> storage = locator.get<SupabaseStorageService>();
        // Starts from the current address, so saving without a new photo sends the old one again.
        std::optional<QString> photoUrl = m_user.photoUrl;
        if (!m_pickedPhoto.isEmpty()) {
            try {
                QCoro::Task<QString> uploading = storage->uploadProfilePhoto(m_pickedPhoto, m_user.id);
                photoUrl = co_await uploading;
            } catch (...) {
                // The failure is handed to BackendFailureText even when the sheet is gone; only
                // the toast and the button reset depend on `self`.
                const std::optional<QString> reason = BackendFailureText::shown(
                    std::current_exception(), QStringLiteral("Error uploading the profile photo"));
                if (self) {
                    GlobalMessageService::show(MessageType::error,
                                               failedUpload.arg(reason.value_or(plainFailure)));
                    setSaving(false);
                }
                co_return;
            }
            if (!self) {
                co_return;
            }
        }
        // The bio comes before the name. Both are strings, so swapping them would compile and
        // store each in the other's place.
        QCoro::Task<AuthResult> updating =
            auth->updateProfile(m_bio->text().trimmed(), m_name->text().trimmed(), photoUrl);
        const AuthResult result = co_await updating;
        if (!self) {
            co_return;
        }
        if (result.success) {
            // The button is reset before closing, and the coroutine returns right after, so no
            // member is used once the sheet may be on its way out.
            setSaving(false);
            closeWithSuccess();
            co_return;
        }
        GlobalMessageService::show(MessageType::error, result.error.value_or(failedUpdate));
    } catch (...) {
        // Also catches a failure to obtain the services, since the lookups are inside the outer
        // try.
        const std::optional<QString> reason =
            BackendFailureText::shown(std::current_exception(), QStringLiteral("Error saving the profile"));
        if (self) {
            GlobalMessageService::show(MessageType::error, reason ? otherFailure.arg(*reason) : plainFailure);
        }
    }
    // Reached after a refused update and after an exception alike, so the button becomes usable
    // again in both cases.
    if (self) {
        setSaving(false);
    }
}

// Listeners of saved() are told before the sheet closes. Without an enclosing bottom sheet the
// signal is the only sign of success, and the host has to react to it.
void EditProfileSheet::closeWithSuccess() {
    Q_EMIT saved();
    if (ZunoBottomSheet* sheet = ZunoBottomSheet::of(this)) {
        sheet->finish(true);
    }
}

// Disabling the button keeps a second save from being started by it while the first is running.
// The label is emptied while loading and looked up again afterwards, so it follows the language in
// use by then.
void EditProfileSheet::setSaving(bool saving) {
    m_saving = saving;
    m_save->setLoading(saving);
    m_save->setButtonEnabled(!saving);
    m_save->setText(saving ? QString() : AppLocalizations::of(this).saveButton());
}

// Covers only the sheet's own labels; the avatar and the camera button take their colours in their
// own applyTheme().
void EditProfileSheet::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    styleAccountLabel(m_title, this, texts.titleLarge.withWeight(QFont::Bold), colors.onSurface);
    styleAccountLabel(m_nameLabel, this, texts.labelLarge, colors.onSurfaceVariant);
    styleAccountLabel(m_bioLabel, this, texts.labelLarge, colors.onSurfaceVariant);
}
