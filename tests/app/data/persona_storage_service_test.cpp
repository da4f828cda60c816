/*
 * Checks how personas turn into JSON and back, and how a service keeps the whole list as one JSON
 * text under a single key of a local box. The model tests call the JSON functions directly. The
 * storage tests go through m_service or plant raw text in the box behind its back, then look at
 * the list, the stored text and the log. Helpers further down build the damaged lists for the
 * table of unreadable cases.
 */
#include "data/local/persona_storage_service.h"

#include "core/constants/storage_constants.h"
#include "core/json/json_read_error.h"

#include "local_store_fixture.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

ContextModel sampleContext(const QString& id, ContextType type = ContextType::text) {
    return ContextModel{.id = id,
                        .name = QStringLiteral("Notes ") + id,
                        .content = QStringLiteral("content of ") + id,
                        .summary = QStringLiteral("summary of ") + id,
                        .type = type};
}

// The fixed time is 2024-05-01 10:00:30.123456 UTC. Its last three digits lie below a millisecond,
// so a conversion that kept milliseconds alone would give .123 and break the round trip.
PersonaModel samplePersona(const QString& id, const QString& name, QList<ContextModel> contexts = {}) {
    return PersonaModel{.id = id,
                        .name = name,
                        .description = QStringLiteral("Writes as ") + name,
                        .contexts = std::move(contexts),
                        .createdAt = Timestamp::fromMicrosecondsSinceEpoch(1'714'557'630'123'456)};
}

// Written by hand rather than with toJson, so the reading tests do not lean on the writer. It
// holds the four required keys and no contexts, and its time has three decimals and no zone
// suffix, a form the reader has to accept too.
QJsonObject personaJson(const QString& id) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QStringLiteral("Editor")},
                       {QStringLiteral("description"), QStringLiteral("Short and plain")},
                       {QStringLiteral("createdAt"), QStringLiteral("2024-05-01T10:20:30.123")}};
}

TEST(PersonaModelTest, CreateGivesANewUuidAndTheClockTime) {
    FakeClock clock;
    const PersonaModel first = PersonaModel::create(QStringLiteral("A"), QStringLiteral("d"), {}, clock);
    const PersonaModel second = PersonaModel::create(QStringLiteral("A"), QStringLiteral("d"), {}, clock);
    EXPECT_EQ(first.createdAt, clock.now());
    EXPECT_EQ(first.id.size(), 36);
    // A UUID as text has groups of 8-4-4-4-12 digits. With dashes at 8 and 13, index 14 is the
    // first digit of the third group, where the version stands.
    EXPECT_EQ(first.id.at(14), u'4') << "version 4";
    EXPECT_NE(first.id, second.id);
}

TEST(PersonaModelTest, RoundTripsThroughJsonWithItsContextsInOrder) {
    // The ids run 2 then 1, so a reader or writer that sorted the contexts would fail the equality
    // below.
    const PersonaModel persona = samplePersona(QStringLiteral("p1"), QStringLiteral("Editor"),
                                               {sampleContext(QStringLiteral("2"), ContextType::url),
                                                sampleContext(QStringLiteral("1"), ContextType::file)});
    const QJsonObject json = persona.toJson();
    EXPECT_EQ(json.value(QStringLiteral("createdAt")).toString(),
              QStringLiteral("2024-05-01T10:00:30.123456Z"));
    EXPECT_EQ(PersonaModel::fromJson(json), persona);
    EXPECT_NE(PersonaModel::fromJson(json), samplePersona(QStringLiteral("p1"), QStringLiteral("Editor")))
        << "contexts take part in the comparison";
}

TEST(PersonaModelTest, MissingOrNullContextsReadAsNone) {
    EXPECT_TRUE(PersonaModel::fromJson(personaJson(QStringLiteral("p"))).contexts.isEmpty());
    QJsonObject withNull = personaJson(QStringLiteral("p"));
    withNull.insert(QStringLiteral("contexts"), QJsonValue::Null);
    EXPECT_TRUE(PersonaModel::fromJson(withNull).contexts.isEmpty());
}

TEST(PersonaModelTest, ARequiredKeyMissingOrOfAnotherKindFailsTheRead) {
    // Each round starts from fresh JSON, so exactly one key is at fault: first absent, then
    // holding the number 7 where text belongs. The contexts key is not in the list, since its
    // absence is allowed.
    for (const char* key : {"id", "name", "description", "createdAt"}) {
        QJsonObject missing = personaJson(QStringLiteral("p"));
        missing.remove(QLatin1String(key));
        EXPECT_THROW(PersonaModel::fromJson(missing), JsonReadError) << key;
        QJsonObject wrongKind = personaJson(QStringLiteral("p"));
        wrongKind.insert(QLatin1String(key), 7);
        EXPECT_THROW(PersonaModel::fromJson(wrongKind), JsonReadError) << key;
    }
    QJsonObject badDate = personaJson(QStringLiteral("p"));
    badDate.insert(QStringLiteral("createdAt"), QStringLiteral("yesterday"));
    EXPECT_THROW(PersonaModel::fromJson(badDate), JsonReadError);
}

class PersonaStorageServiceTest : public LocalStoreFixture {
protected:
    // Goes straight to the box and past the service, which lets a test plant lists that saving
    // would not produce, such as two personas sharing an id.
    void storeText(const QString& text) {
        box().put(StorageConstants::personasKey(), BoxValue::fromText(text));
    }
    QString storedText() { return box().get(StorageConstants::personasKey()).toText(); }

    static QString listText(const QJsonArray& personas) {
        return QString::fromUtf8(QJsonDocument(personas).toJson(QJsonDocument::Compact));
    }

    QStringList storedNames() {
        QStringList names;
        for (const PersonaModel& persona : m_service.getPersonas()) {
            names.append(persona.name);
        }
        return names;
    }

    PersonaStorageService m_service{m_locator};
};

TEST_F(PersonaStorageServiceTest, NothingOrAnEmptyTextStoredReadsAsNoPersonas) {
    EXPECT_TRUE(m_service.getPersonas().isEmpty());
    // No value and an empty text are both normal states: they give no personas and, unlike
    // unreadable JSON, no error line.
    storeText(QString());
    EXPECT_TRUE(m_service.getPersonas().isEmpty());
    EXPECT_TRUE(errorLines().isEmpty());
    EXPECT_EQ(StorageConstants::personasKey(), QStringLiteral("prod_personas"));
}

TEST_F(PersonaStorageServiceTest, SavingAppendsNewPersonasAndReplacesAStoredOneInPlace) {
    ASSERT_FALSE(
        failureOf(m_service.savePersona(samplePersona(QStringLiteral("a"), QStringLiteral("First")))));
    ASSERT_FALSE(
        failureOf(m_service.savePersona(samplePersona(QStringLiteral("b"), QStringLiteral("Second")))));
    ASSERT_FALSE(
        failureOf(m_service.savePersona(samplePersona(QStringLiteral("c"), QStringLiteral("Third")))));
    // The list is now a, b, c. Saving another persona with id b must overwrite index 1 and not
    // append, which gives First, Renamed, Third.
    const PersonaModel renamed =
        samplePersona(QStringLiteral("b"), QStringLiteral("Renamed"), {sampleContext(QStringLiteral("9"))});
    ASSERT_FALSE(failureOf(m_service.savePersona(renamed)));

    EXPECT_EQ(storedNames(),
              (QStringList{QStringLiteral("First"), QStringLiteral("Renamed"), QStringLiteral("Third")}));
    EXPECT_EQ(m_service.getPersonas().at(1), renamed);
    EXPECT_TRUE(storedText().startsWith(QStringLiteral("[{"))) << "one JSON list as text";

    restart();
    EXPECT_EQ(PersonaStorageService(m_locator).getPersonas().at(1), renamed) << "kept across a restart";
}

TEST_F(PersonaStorageServiceTest, DeletingDropsEveryPersonaWithTheId) {
    // Planted directly, since saving a second persona with id a would replace the first. The
    // stored ids are a, b, a, and one call has to reduce them to b.
    storeText(listText({personaJson(QStringLiteral("a")), personaJson(QStringLiteral("b")),
                        personaJson(QStringLiteral("a"))}));
    ASSERT_FALSE(failureOf(m_service.deletePersona(QStringLiteral("a"))));
    const QList<PersonaModel> remaining = m_service.getPersonas();
    ASSERT_EQ(remaining.size(), 1);
    EXPECT_EQ(remaining.front().id, QStringLiteral("b"));
    // The read above came after the deletion, so finding the deletion in the last line also shows
    // that this read logged nothing.
    EXPECT_TRUE(m_log.lines().last().endsWith(QStringLiteral("PersonaStorageService: Deleted persona a")));
}

struct UnreadableCase {
    const char* name;
    QString stored;
};

class UnreadablePersonas : public PersonaStorageServiceTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

// A list the app cannot read any more is the user's work all the same: it reads as empty, and the next
// save keeps it aside in the box rather than writing over it.
TEST_P(UnreadablePersonas, ReadAsEmptyAndAreSetAsideByTheNextSave) {
    storeText(GetParam().stored);
    EXPECT_TRUE(m_service.getPersonas().isEmpty());
    ASSERT_EQ(errorLines().size(), 1);
    EXPECT_TRUE(
        errorLines().front().contains(QStringLiteral("PersonaStorageService: Error retrieving personas: ")));
    EXPECT_EQ(storedText(), GetParam().stored) << "a read changes nothing";

    // The save starts from the empty list that the unreadable text reads as, so Fresh is the sole
    // persona afterwards, while the earlier text can still be found with its original key.
    ASSERT_FALSE(
        failureOf(m_service.savePersona(samplePersona(QStringLiteral("new"), QStringLiteral("Fresh")))));
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Fresh")});
    const QList<Box::SetAsideValue> aside = box().setAsideValues();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside.front().originalKey, StorageConstants::personasKey());
    EXPECT_EQ(aside.front().value->toText(), GetParam().stored);
}

QString withContext(const QJsonObject& context) {
    QJsonObject persona = personaJson(QStringLiteral("p"));
    persona.insert(QStringLiteral("contexts"), QJsonArray{context});
    return QString::fromUtf8(QJsonDocument(QJsonArray{persona}).toJson(QJsonDocument::Compact));
}

// An undefined value means that the key is left out; a defined one replaces what sampleContext
// wrote under it. One function thus covers both a missing key and a wrong kind.
QJsonObject contextJsonWith(const QString& key, const QJsonValue& value) {
    QJsonObject context = sampleContext(QStringLiteral("1")).toJson();
    if (value.isUndefined()) {
        context.remove(key);
    } else {
        context.insert(key, value);
    }
    return context;
}

// The first persona is readable and the second lacks its name. One bad entry makes the whole list
// unreadable: the expected result is an empty list, not persona a by itself.
QString namelessPersonaList() {
    QJsonObject nameless = personaJson(QStringLiteral("b"));
    nameless.remove(QStringLiteral("name"));
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{personaJson(QStringLiteral("a")), nameless}).toJson(QJsonDocument::Compact));
}

INSTANTIATE_TEST_SUITE_P(
    Personas, UnreadablePersonas,
    ::testing::Values(
        UnreadableCase{"broken_json", QStringLiteral("[{\"id\":")},
        UnreadableCase{"not_a_list", QStringLiteral("{\"id\":\"a\"}")},
        UnreadableCase{"persona_without_a_name", namelessPersonaList()},
        UnreadableCase{"context_type_3", withContext(contextJsonWith(QStringLiteral("type"), 3))},
        UnreadableCase{"context_without_summary",
                       withContext(contextJsonWith(QStringLiteral("summary"), QJsonValue::Undefined))}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

TEST_F(PersonaStorageServiceTest, WithoutABoxReadsAreEmptyAndWritesFail) {
    // waitFor blocks until the reset has finished, so the calls below already run without the box.
    // The read falls back to an empty list, whereas the save and the deletion report failure, so a
    // caller learns that the change was not kept.
    QCoro::waitFor(m_locator.reset());
    EXPECT_TRUE(m_service.getPersonas().isEmpty());
    EXPECT_TRUE(failureOf(m_service.savePersona(samplePersona(QStringLiteral("a"), QStringLiteral("A")))));
    EXPECT_TRUE(
        errorLines().last().contains(QStringLiteral("PersonaStorageService: Error saving persona: ")));
    EXPECT_TRUE(failureOf(m_service.deletePersona(QStringLiteral("a"))));
    EXPECT_TRUE(
        errorLines().last().contains(QStringLiteral("PersonaStorageService: Error deleting persona: ")));
}

}  // namespace
