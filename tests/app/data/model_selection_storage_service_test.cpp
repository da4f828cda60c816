/*
 * Checks how the chosen text and image model ids are saved, read back, cleared and validated
 * against a catalogue. The tests act through the service and then look straight into the fixture's
 * box, so both the answer and what stays in storage are covered. The service, the box and the
 * captured log lines belong to the fixture, and the order of calls matters because reading an
 * unusable value also changes the box.
 */
#include "data/local/model_selection_storage_service.h"

#include "core/constants/storage_constants.h"

#include "local_store_fixture.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

#include <stdexcept>

namespace {

// The id doubles as the name and the other fields keep their defaults, so two entries built from
// the same id compare equal.
OpenRouterModelModel catalogueEntry(const QString& id) {
    return OpenRouterModelModel{.id = id, .name = id};
}

class ModelSelectionStorageServiceTest : public LocalStoreFixture {
protected:
    const QString& textKey() const { return StorageConstants::selectedTextModelKey(); }
    const QString& imageKey() const { return StorageConstants::selectedImageModelKey(); }

    // The base fixture is constructed before this member, so m_locator already exists when the
    // service is built from it.
    ModelSelectionStorageService m_service{m_locator};
};

TEST_F(ModelSelectionStorageServiceTest, TextAndImageChoicesLiveUnderTheirOwnKeysAcrossARestart) {
    ASSERT_FALSE(failureOf(m_service.saveSelectedTextModel(QStringLiteral("openai/gpt-5-mini"))));
    ASSERT_FALSE(
        failureOf(m_service.saveSelectedImageModel(QStringLiteral("google/gemini-2.5-flash-image"))));
    EXPECT_EQ(box().get(textKey()).toText(), QStringLiteral("openai/gpt-5-mini"));
    restart();
    // A second service instance reads after the restart, so the ids cannot come from anything
    // m_service remembered.
    const ModelSelectionStorageService reopened(m_locator);
    EXPECT_EQ(reopened.getSavedModelId(false), QStringLiteral("openai/gpt-5-mini"));
    EXPECT_EQ(reopened.getSavedModelId(true), QStringLiteral("google/gemini-2.5-flash-image"));

    // The argument true selects the image choice; the text choice has to survive the clearing.
    ASSERT_FALSE(failureOf(m_service.clearSelectedModel(true)));
    EXPECT_EQ(m_service.getSavedModelId(true), std::nullopt);
    EXPECT_EQ(m_service.getSavedModelId(false), QStringLiteral("openai/gpt-5-mini"));
}

TEST_F(ModelSelectionStorageServiceTest, AnEmptyIdIsRefusedAndWritesNothing) {
    // With a text id already stored, a refused save that still wrote something would show as a
    // changed value. The image key starts out absent and must stay so.
    ASSERT_FALSE(failureOf(m_service.saveSelectedTextModel(QStringLiteral("kept/text"))));
    for (const bool image : {false, true}) {
        const std::exception_ptr failure = failureOf(image ? m_service.saveSelectedImageModel(QString())
                                                           : m_service.saveSelectedTextModel(QString()));
        ASSERT_TRUE(failure);
        EXPECT_EQ(exceptionText(failure), image ? QStringLiteral("Image model ID cannot be empty")
                                                : QStringLiteral("Text model ID cannot be empty"));
        EXPECT_THROW(std::rethrow_exception(failure), std::invalid_argument);
    }
    EXPECT_EQ(box().get(textKey()).toText(), QStringLiteral("kept/text"));
    EXPECT_FALSE(box().containsKey(imageKey()));
}

TEST_F(ModelSelectionStorageServiceTest, AValueOfAnotherTypeOrAnEmptyTextIsSetAsideNotLost) {
    // Both values go in past the service, which refuses to save an empty id itself.
    box().put(textKey(), BoxValue::fromInt(42));
    box().put(imageKey(), BoxValue::fromText(QString()));
    EXPECT_EQ(m_service.getSavedModelId(false), std::nullopt);
    EXPECT_EQ(m_service.getSavedModelId(true), std::nullopt);
    // Reading is what emptied the keys: an unusable value is moved aside on the first read.
    EXPECT_FALSE(box().containsKey(textKey()));
    EXPECT_FALSE(box().containsKey(imageKey()));
    const QList<Box::SetAsideValue> setAside = box().setAsideValues();
    ASSERT_EQ(setAside.size(), 2);
    EXPECT_EQ(setAside.at(0).originalKey, textKey());
    EXPECT_EQ(setAside.at(0).value->toInt(), 42);
    EXPECT_TRUE(m_log.lines().filter(QStringLiteral("Saved model data is not a string, found: ")).size() ==
                1);
    EXPECT_TRUE(
        m_log.lines().filter(QStringLiteral("Retrieved empty model ID, clearing corrupted data")).size() ==
        1);

    // A value set aside does not block its key, so the next save works as usual.
    ASSERT_FALSE(failureOf(m_service.saveSelectedTextModel(QStringLiteral("fresh/model"))));
    EXPECT_EQ(m_service.getSavedModelId(false), QStringLiteral("fresh/model"));
}

TEST_F(ModelSelectionStorageServiceTest, ValidationFindsTheSavedModelAndRemovesAnIdTheCatalogueLost) {
    const QList<OpenRouterModelModel> catalogue{catalogueEntry(QStringLiteral("a/one")),
                                                catalogueEntry(QStringLiteral("b/two"))};
    EXPECT_EQ(m_service.getValidatedSavedModel(false, catalogue), std::nullopt);
    EXPECT_TRUE(m_log.lines().filter(QStringLiteral("No saved model to validate")).size() == 1);

    ASSERT_FALSE(failureOf(m_service.saveSelectedTextModel(QStringLiteral("b/two"))));
    EXPECT_EQ(m_service.getValidatedSavedModel(false, catalogue), catalogue.at(1));

    ASSERT_FALSE(failureOf(m_service.saveSelectedTextModel(QStringLiteral("gone/model"))));
    EXPECT_EQ(m_service.getValidatedSavedModel(false, catalogue), std::nullopt);
    // A well-formed id that the catalogue no longer lists leaves its key too, but by plain
    // removal, unlike the unusable values in the test above.
    EXPECT_FALSE(box().containsKey(textKey()));
    EXPECT_TRUE(box().setAsideValues().isEmpty()) << "a stale id is removed, not kept";
}

}  // namespace
