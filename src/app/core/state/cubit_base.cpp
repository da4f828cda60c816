/*
 * Sets the closed flag that Cubit checks before it publishes a state.
 */
#include "core/state/cubit_base.h"

void CubitBase::close() {
    m_closed = true;
}
