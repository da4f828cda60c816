#include "core/state/cubit.h"

#include "support/log_capture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct CounterState {
    int value = 0;
    bool operator==(const CounterState&) const = default;
};

class CounterCubit : public Cubit<CounterState> {
public:
    CounterCubit() : Cubit(CounterState{}) {}
    void set(int value) { emit(CounterState{value}); }
    void safeSet(int value) { safeEmit(CounterState{value}); }
};

TEST(Cubit, PublishesNewStatesAndSkipsRepeats) {
    CounterCubit cubit;
    QSignalSpy changes(&cubit, &CubitBase::stateChanged);

    cubit.set(0);  // the first publish counts even when it equals the initial state
    cubit.set(1);
    cubit.set(1);
    cubit.safeSet(2);

    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(cubit.state().value, 2);
}

TEST(Cubit, StatesAfterCloseAreDropped) {
    CounterCubit cubit;
    QSignalSpy changes(&cubit, &CubitBase::stateChanged);
    cubit.close();
    ASSERT_TRUE(cubit.isClosed());

    LogCapture capture;
    cubit.safeSet(5);
    EXPECT_TRUE(capture.lines().isEmpty()) << "safeEmit drops without a word";
    cubit.set(6);
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(
        capture.lines().first().startsWith(QStringLiteral("[W] quillox: tests/app/core/cubit_test.cpp | ")));

    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(cubit.state().value, 0);
}

}  // namespace
