/*
 * Gives HandleTriple the compiler's default construction, move and destruction here, where both
 * handle classes are complete.
 */
#include "ui/panels/HandleTriple.h"

HandleTriple::HandleTriple() = default;
HandleTriple::HandleTriple (HandleTriple&&) noexcept = default;
HandleTriple& HandleTriple::operator= (HandleTriple&&) noexcept = default;
HandleTriple::~HandleTriple() = default;
