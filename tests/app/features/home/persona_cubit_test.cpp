/*
 * Drives a PersonaCubit against a PersonaStorageService on the fixture's local store and checks
 * both sides: the state the cubit holds and what storage returns. Data is seeded through a
 * separate, short-lived cubit first; the cubit under test is made afterwards and shows the seeded
 * personas without further calls. Changes to personas and contexts are tasks that are awaited
 * before the checks, whereas selecting is a plain call. Closing the store's box makes later writes
 * fail, which is how the error path is reached.
 */
#include "features/home/cubit/persona_cubit.h"

#include "data/local/persona_storage_service.h"

#include "core/constants/storage_constants.h"

#include "app/data/local_store_fixture.h"
#include "support/await_task.h"
#include "support/qt_printers.h"

#include <QSignalSpy>

namespace {

// Builds each field from the id alone, so two calls with the same id give equal values; the list
// comparisons below rely on that.
ContextModel personaTestContext(const QString& id) {
    return ContextModel{.id = id,
                        .name = QStringLiteral("Source ") + id,
                        .content = QStringLiteral("text ") + id,
                        .summary = QStringLiteral("about ") + id,
                        .type = ContextType::text};
}

class PersonaCubitTest : public LocalStoreFixture {
protected:
    // Each call gives a new cubit over the same storage and clock, so a later one can see what an
    // earlier one wrote.
    std::unique_ptr<PersonaCubit> makeCubit() { return std::make_unique<PersonaCubit>(m_storage, m_clock); }

    // Adds a persona through a holder of its own and returns what was stored.
    PersonaModel stored(const QString& name, QList<ContextModel> contexts = {}) {
        // The adding cubit dies on return, so a cubit made later has to get the persona from
        // storage. last() is the new one because adding appends; with "First" stored before
        // "Second", the second call returns "Second".
        const auto adding = makeCubit();
        awaitTask(adding->addPersona(name, QStringLiteral("Writes as ") + name, std::move(contexts)));
        return m_storage->getPersonas().last();
    }

    // Built from the base fixture's m_locator, which exists by then because base classes are
    // constructed before members.
    std::shared_ptr<PersonaStorageService> m_storage = std::make_shared<PersonaStorageService>(m_locator);
};

TEST_F(PersonaCubitTest, AFirstStartWithNothingStoredEndsInSuccessWithNoPersonas) {
    const auto cubit = makeCubit();
    // Compares the whole state: every field but the status must still have its default value, so a
    // stray selection or error message would fail here too.
    EXPECT_EQ(cubit->state(), (PersonaState{.status = ZunoStatus::success}));
}

TEST_F(PersonaCubitTest, StartsWithTheStoredPersonasInTheirOrder) {
    const PersonaModel first = stored(QStringLiteral("First"));
    const PersonaModel second = stored(QStringLiteral("Second"));
    const auto cubit = makeCubit();
    EXPECT_EQ(cubit->state().personas, (QList<PersonaModel>{first, second}));
    EXPECT_FALSE(cubit->state().selectedPersona) << "the selection is not stored";
}

TEST_F(PersonaCubitTest, AddingStoresAppendsAndSelectsTheNewPersona) {
    const PersonaModel existing = stored(QStringLiteral("Existing"));
    const auto cubit = makeCubit();
    awaitTask(cubit->addPersona(QStringLiteral("Editor"), QStringLiteral("Plain words"),
                                {personaTestContext(QStringLiteral("1"))}));

    ASSERT_EQ(cubit->state().personas.size(), 2);
    const PersonaModel added = cubit->state().personas.last();
    EXPECT_EQ(added.name, QStringLiteral("Editor"));
    EXPECT_EQ(added.description, QStringLiteral("Plain words"));
    // Nothing moves the clock between adding and this check, so the times can be compared exactly.
    EXPECT_EQ(added.createdAt, m_clock.now());
    EXPECT_EQ(cubit->state().selectedPersona, added);
    EXPECT_EQ(m_storage->getPersonas(), (QList<PersonaModel>{existing, added}));
}

TEST_F(PersonaCubitTest, UpdatingKeepsThePlaceAndReplacesTheSelectionOfThatId) {
    const PersonaModel first = stored(QStringLiteral("First"));
    const PersonaModel second = stored(QStringLiteral("Second"));
    const auto cubit = makeCubit();
    cubit->selectPersona(first);

    // The selection holds a persona value, not an index, so a rename has to reach both the list
    // and the selection. Index 0 must hold the renamed persona, not the end of the list.
    PersonaModel renamed = first;
    renamed.name = QStringLiteral("Renamed");
    awaitTask(cubit->updatePersona(renamed));
    EXPECT_EQ(cubit->state().personas, (QList<PersonaModel>{renamed, second}));
    EXPECT_EQ(cubit->state().selectedPersona, renamed);

    // The selected persona is still the first one, so updating the second must change the list
    // entry alone.
    PersonaModel other = second;
    other.description = QStringLiteral("Changed");
    awaitTask(cubit->updatePersona(other));
    EXPECT_EQ(cubit->state().selectedPersona, renamed) << "another persona's update keeps the selection";
}

TEST_F(PersonaCubitTest, ReSavingAnUnchangedPersonaPublishesNothing) {
    const PersonaModel persona = stored(QStringLiteral("Same"));
    const auto cubit = makeCubit();
    cubit->selectPersona(persona);
    // The spy is attached after the first selection, so that change is not counted and the
    // expected number is 0.
    QSignalSpy published(cubit.get(), &CubitBase::stateChanged);
    awaitTask(cubit->updatePersona(persona));
    cubit->selectPersona(persona);
    EXPECT_EQ(published.count(), 0);
}

TEST_F(PersonaCubitTest, DeletingTheSelectedPersonaEmptiesTheSelection) {
    const PersonaModel first = stored(QStringLiteral("First"));
    const PersonaModel second = stored(QStringLiteral("Second"));
    const auto cubit = makeCubit();
    cubit->selectPersona(second);

    awaitTask(cubit->deletePersona(second.id));
    EXPECT_EQ(cubit->state().personas, QList<PersonaModel>{first});
    EXPECT_FALSE(cubit->state().selectedPersona);
    EXPECT_EQ(m_storage->getPersonas(), QList<PersonaModel>{first});

    // A persona is selected before the unknown id is deleted, so a delete that emptied the
    // selection without comparing ids would show up.
    cubit->selectPersona(first);
    awaitTask(cubit->deletePersona(QStringLiteral("unknown")));
    EXPECT_EQ(cubit->state().selectedPersona, first);
}

TEST_F(PersonaCubitTest, ContextsAreAddedAtTheEndAndRemovedByIdWithEveryDuplicate) {
    const PersonaModel persona = stored(QStringLiteral("Writer"), {personaTestContext(QStringLiteral("1"))});
    const auto cubit = makeCubit();
    cubit->selectPersona(persona);

    // The contexts go from [1] to [1, 2, 2]. Removing id "2" must then take both copies and leave
    // [1], in the state and in storage alike.
    awaitTask(cubit->addContextToPersona(persona.id, personaTestContext(QStringLiteral("2"))));
    awaitTask(cubit->addContextToPersona(persona.id, personaTestContext(QStringLiteral("2"))));
    ASSERT_EQ(cubit->state().selectedPersona->contexts.size(), 3) << "no check for duplicates";
    EXPECT_EQ(m_storage->getPersonas().front().contexts.last().id, QStringLiteral("2"));

    awaitTask(cubit->removeContextFromPersona(persona.id, QStringLiteral("2")));
    EXPECT_EQ(cubit->state().selectedPersona->contexts,
              QList<ContextModel>{personaTestContext(QStringLiteral("1"))});
    EXPECT_EQ(m_storage->getPersonas().front().contexts, cubit->state().selectedPersona->contexts);
}

TEST_F(PersonaCubitTest, ContextChangesForAnUnknownPersonaChangeAndPublishNothing) {
    stored(QStringLiteral("Writer"));
    const auto cubit = makeCubit();
    // The stored text itself is kept for comparison, so a change of content shows even if it would
    // read back as equal personas.
    const QString before = box().get(StorageConstants::personasKey()).toText();
    QSignalSpy published(cubit.get(), &CubitBase::stateChanged);
    awaitTask(cubit->addContextToPersona(QStringLiteral("nobody"), personaTestContext(QStringLiteral("1"))));
    awaitTask(cubit->removeContextFromPersona(QStringLiteral("nobody"), QStringLiteral("1")));
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(box().get(StorageConstants::personasKey()).toText(), before);
}

TEST_F(PersonaCubitTest, AFailedWriteIsPublishedAsAnErrorAndKeepsTheRest) {
    const PersonaModel persona = stored(QStringLiteral("Writer"));
    const auto cubit = makeCubit();
    cubit->selectPersona(persona);
    // Copied after selecting and before the box is closed, so it holds the last good personas and
    // selection to compare with after the failures.
    const PersonaState before = cubit->state();
    box().close();

    awaitTask(cubit->addPersona(QStringLiteral("Lost"), QStringLiteral("d"), {}));
    EXPECT_EQ(cubit->state().status, ZunoStatus::error);
    // Stops the test when there is no message, because the next line dereferences the optional.
    ASSERT_TRUE(cubit->state().errorMessage);
    EXPECT_FALSE(cubit->state().errorMessage->isEmpty());
    EXPECT_EQ(cubit->state().personas, before.personas);
    EXPECT_EQ(cubit->state().selectedPersona, before.selectedPersona);

    // Deleting the selected persona must not drop it from the list when the write fails; otherwise
    // the screen and the store would disagree.
    awaitTask(cubit->deletePersona(persona.id));
    EXPECT_EQ(cubit->state().personas, before.personas);
    awaitTask(cubit->updatePersona(persona));
    EXPECT_EQ(cubit->state().personas, before.personas);
    EXPECT_EQ(cubit->state().status, ZunoStatus::error);
}

}  // namespace
