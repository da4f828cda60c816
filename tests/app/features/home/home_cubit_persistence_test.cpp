#include "app/features/home/home_cubit_fixture.h"

namespace {

using HomeCubitPersistenceTest = HomeCubitFixture;

}  // namespace
