#include "core/constants/storage_constants.h"
#include "core/enums/permission_status.h"
#include "core/enums/zuno_status.h"
#include "core/env/env_manager.h"
#include "core/services/permission_service.h"

#include "support/log_capture.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

// The names must be the same whether they are first read before or after init: nothing in this
// program calls init before this test.
TEST(Environment, StorageNamesComputedBeforeInitAreProdNames) {
    ASSERT_FALSE(EnvManager::instance().env().has_value());
    EXPECT_EQ(EnvManager::instance().name(), QStringLiteral("prod"));
    EXPECT_EQ(StorageConstants::commonStorage(), QStringLiteral("prod"));
    EXPECT_EQ(StorageConstants::selectedModelKey(), QStringLiteral("prod_selected_model"));
    EXPECT_EQ(StorageConstants::selectedTextModelKey(), QStringLiteral("prod_selected_text_model"));
    EXPECT_EQ(StorageConstants::selectedImageModelKey(), QStringLiteral("prod_selected_image_model"));
    EXPECT_EQ(StorageConstants::favoritesKey(), QStringLiteral("prod_favorites"));
    EXPECT_EQ(StorageConstants::personasKey(), QStringLiteral("prod_personas"));
    EXPECT_EQ(StorageConstants::featureFlagStorage(), QStringLiteral("prod_feature"));
}

TEST(Environment, InitSetsProdAndLogsIt) {
    LogCapture capture;
    QCoro::waitFor(EnvManager::instance().init());

    EXPECT_EQ(EnvManager::instance().env(), EnvKey::prod);
    EXPECT_EQ(toString(EnvKey::prod), QStringLiteral("EnvKey.prod"));
    ASSERT_EQ(capture.lines().size(), 2);
    EXPECT_TRUE(capture.lines()[0].endsWith(QStringLiteral(" | Environment: prod")));
    EXPECT_TRUE(capture.lines()[1].endsWith(QStringLiteral(" | Flavor: Not set")));
    EXPECT_EQ(StorageConstants::favoritesKey(), QStringLiteral("prod_favorites"));
}

TEST(Environment, ZunoStatusTextFormsRoundTrip) {
    for (ZunoStatus status : {ZunoStatus::initial, ZunoStatus::loading, ZunoStatus::success,
                              ZunoStatus::error, ZunoStatus::propertySaved}) {
        const QString text = toString(status);
        EXPECT_TRUE(text.startsWith(QStringLiteral("ZunoStatus."))) << text.toStdString();
        EXPECT_EQ(zunoStatusFromString(text), status);
        EXPECT_EQ(zunoStatusFromString(text.mid(11)), status);
    }
    EXPECT_EQ(toString(ZunoStatus::propertySaved), QStringLiteral("ZunoStatus.propertySaved"));
    EXPECT_FALSE(zunoStatusFromString(QStringLiteral("ZunoStatus.done")).has_value());
}

TEST(PermissionServiceTest, FileAccessIsAlwaysAvailable) {
    const PermissionService service;
    EXPECT_TRUE(QCoro::waitFor(service.hasStoragePermission()));
    EXPECT_TRUE(QCoro::waitFor(service.requestStoragePermission()));
    EXPECT_EQ(QCoro::waitFor(service.getStoragePermissionStatus()), PermissionStatus::granted);
    EXPECT_FALSE(QCoro::waitFor(service.isStoragePermissionPermanentlyDenied()));
    for (PermissionStatus status :
         {PermissionStatus::denied, PermissionStatus::granted, PermissionStatus::restricted,
          PermissionStatus::limited, PermissionStatus::permanentlyDenied, PermissionStatus::provisional}) {
        EXPECT_EQ(service.getStoragePermissionMessage(status),
                  QStringLiteral("File access is available through system file dialogs"));
    }
}

}  // namespace
