#pragma once

#include "data/models/local/app_user.h"
#include "shared/widgets/zuno_widget.h"

#include <QByteArray>
#include <QCoroTask>

class QLabel;
class ZunoButton;
class ZunoTextField;

/// The profile editor the account page opens as a sheet: the avatar with a camera button that picks a
/// new photo, the name and the bio, and Save. A new photo is uploaded first; then the profile is
/// written through the authentication service, and on success the sheet closes with true. Failures
/// are told in a toast and leave the sheet open with what the user typed.
class EditProfileSheet : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kAvatarSize = 100;
    static constexpr int kPhotoMaxSide = 800;
    static constexpr int kSaveHeight = 52;

    explicit EditProfileSheet(AppUser user, QWidget* parent = nullptr);

    bool isSaving() const { return m_saving; }
    const QByteArray& pickedPhoto() const { return m_pickedPhoto; }

    QCoro::Task<> pickImage();
    QCoro::Task<> saveProfile();

Q_SIGNALS:
    /// The profile was written.
    void saved();

protected:
    void applyTheme() override;

private:
    void setSaving(bool saving);
    void showAvatar();
    void closeWithSuccess();

    AppUser m_user;
    bool m_saving = false;
    QByteArray m_pickedPhoto;
    QLabel* m_title = nullptr;
    QWidget* m_avatar = nullptr;
    ZunoTextField* m_name = nullptr;
    ZunoTextField* m_bio = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_bioLabel = nullptr;
    ZunoButton* m_save = nullptr;
};
